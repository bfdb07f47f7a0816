// PTZ moves and preset commands: which request each (type, x, y, z) sends and
// what it carries.
#include <cmath>
#include <limits>

#include "ops_test_support.h"

using namespace ops_test;

namespace
{

// Drives ptzControl and ptzPreset against a fake camera and checks the single request that each
// accepted call sends. Both tests walk a table whose rows hold the arguments, the expected action
// and the text fragments the body must or must not contain. Received requests are cleared before
// each row, so the counts belong to that row alone. The two calls treat unknown types differently:
// ptzControl sends a Stop, while ptzPreset returns false and sends nothing.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Plain substring search: attribute order and number formatting must match exactly, but a fragment
// may end before further attributes.
bool has(const std::string &body, const std::string &text)
{
    return body.find(text) != std::string::npos;
}

} // namespace

TEST_F(OpsFixture, PtzControlChoosesItsRequestByTypeAndAxes)
{
    struct Case {
        int type;
        double x, y, z;
        std::string action;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // Type 1 carries all three axes. Types 2 and 3 carry one element: zoom when x and y are both
    // 0, otherwise pan and tilt with z dropped, so (2, 0.1, 0, 0.5) loses its 0.5. The comparison
    // with 0 has no tolerance: 1e-05 counts as movement, and so does NaN. Any other type becomes a
    // Stop that ignores the axes.
    const Case cases[] = {
        {1,
         0.1,
         -0.2,
         0.3,
         "AbsoluteMove",
         {"<PanTilt x=\"0.1\" y=\"-0.2\"", "<Zoom x=\"0.3\"", "PositionGenericSpace"},
         {}},
        {2, 0, 0, 0.5, "RelativeMove", {"<Zoom x=\"0.5\""}, {"<PanTilt"}},
        {2, 0.1, 0, 0.5, "RelativeMove", {"<PanTilt x=\"0.1\" y=\"0\""}, {"<Zoom"}},
        {2, kNaN, 0, 0.5, "RelativeMove", {"<PanTilt x=\"nan\" y=\"0\""}, {"<Zoom"}},
        {3, 0, 0, -1, "ContinuousMove", {"<Zoom x=\"-1\""}, {"<PanTilt"}},
        {3, 0, 1e-05, 0, "ContinuousMove", {"<PanTilt x=\"0\" y=\"1e-05\""}, {"<Zoom"}},
        {3, 0, kNaN, 0, "ContinuousMove", {"<PanTilt x=\"0\" y=\"nan\""}, {"<Zoom"}},
        {3, 0, 0, kNaN, "ContinuousMove", {"<Zoom x=\"nan\""}, {"<PanTilt"}},
        {0, 1, 1, 1, "Stop", {"<PanTilt>true</PanTilt>", "<Zoom>false</Zoom>"}, {"x=\""}},
        {4, 1, 1, 1, "Stop", {"<PanTilt>true</PanTilt>"}, {}},
        {255, 0, 0, 0, "Stop", {"<PanTilt>true</PanTilt>"}, {}},
    };
    discoverServices();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " x " << c.x << " y " << c.y << " z " << c.z);
        server.clearReceived();
        exchanges().clear();
        EXPECT_TRUE(device->ptzControl(uchar(c.type), QStringLiteral("Profile_1"), c.x, c.y, c.z));
        const auto received = server.received();
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].action, c.action);
        EXPECT_TRUE(has(received[0].body, "<ProfileToken>Profile_1</ProfileToken>"));
        for (const std::string &text : c.present)
            EXPECT_TRUE(has(received[0].body, text)) << text;
        for (const std::string &text : c.absent)
            EXPECT_FALSE(has(received[0].body, text)) << text;
        // The exchange record is process-wide, hence the clear at the top of the loop; one entry
        // means one call was started.
        ASSERT_EQ(exchanges().size(), 1u);
        EXPECT_EQ(exchanges()[0].timeoutMs, 1500);
    }
}

TEST_F(OpsFixture, PtzPresetSendsItsCommandAndRefusesUnknownTypes)
{
    struct Case {
        int type;
        QString token, name;
        std::string action;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // An empty token leaves the PresetToken element out of SetPreset, while "4" is sent to address
    // an existing preset. The & and <5> values show that names and tokens are XML-escaped.
    const Case cases[] = {
        {0, QStringLiteral("3"), QString(), "GotoPreset", {"<PresetToken>3</PresetToken>"}, {}},
        {1,
         QString(),
         QStringLiteral("door&gate"),
         "SetPreset",
         {"<PresetName>door&amp;gate</PresetName>"},
         {"PresetToken"}},
        {1,
         QStringLiteral("4"),
         QStringLiteral("yard"),
         "SetPreset",
         {"<PresetToken>4</PresetToken>", "<PresetName>yard</PresetName>"},
         {}},
        {2, QStringLiteral("<5>"), QString(), "RemovePreset", {"<PresetToken>&lt;5&gt;</PresetToken>"}, {}},
        {3, QString(), QString(), "GotoHomePosition", {}, {"Preset"}},
        {4, QString(), QString(), "SetHomePosition", {}, {"Preset"}},
    };
    discoverServices();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        server.clearReceived();
        EXPECT_TRUE(device->ptzPreset(uchar(c.type), QStringLiteral("Profile_1"), c.token, c.name));
        const auto received = server.received();
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].action, c.action);
        for (const std::string &text : c.present)
            EXPECT_TRUE(has(received[0].body, text)) << text;
        for (const std::string &text : c.absent)
            EXPECT_FALSE(has(received[0].body, text)) << text;
    }
    server.clearReceived();
    // 5 is the first value past the last known type and 255 the largest a uchar holds.
    for (int type : {5, 6, 200, 255})
        EXPECT_FALSE(device->ptzPreset(uchar(type), QStringLiteral("Profile_1"), QStringLiteral("1"), QString()));
    EXPECT_EQ(server.receivedCount(), 0u);
}
