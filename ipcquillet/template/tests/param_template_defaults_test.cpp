/*
 * Checks the default values of the parameter template and the rules that decide whether its
 * GB28181 settings can be sent. The reset tests start from changed or fresh records and compare
 * the result field by field, for a caller's own record and for the program-wide one. The rule
 * tests take a reset template, add a server address so that it passes, apply one case's change and
 * compare the answer. Tests that touch program-wide state save it first and put it back, so that
 * later tests in the same process see it unchanged.
 */
#include <gtest/gtest.h>

#include <functional>

#include "account_settings.h"
#include "fixed_text_field.h"
#include "param_template_defaults.h"
#include "setup_config.h"

namespace
{
ParamTemplate resetTemplate()
{
    ParamTemplate t;
    // The reset fills a video quality record along with the template; callers of this helper need
    // just the template, so the record is dropped.
    KVideoQualityHigh quality;
    resetParamTemplate(t, quality);
    return t;
}

TEST(ParamTemplateDefaults, ResetSetsEveryRecord)
{
    ParamTemplate t;
    // These values differ from the defaults on purpose. Some must be overwritten by the reset (the
    // check mark, the batch flag, the user id, the model) and some must survive it (enable, the
    // server address, the workbook path), so both directions are tested with one call.
    t.checkedItems.insert(OTHER_CMD_SET_OSD, true);
    t.batchGB28181 = true;
    t.gb28181.enable = 1;
    t.gb28181.sipServerAddr = QStringLiteral("198.18.0.5");
    t.gb28181Excel = QStringLiteral("/tmp/ids.xlsx");
    t.gb28181.sipUserId = QStringLiteral("changed");
    writeFixedTextField(t.system.deviceModel, QStringLiteral("old model"));
    KVideoQualityHigh quality;
    resetParamTemplate(t, quality);

    EXPECT_EQ(t.network.mode, 1);
    EXPECT_EQ(t.network.dhcp, 4);
    // Addresses hold the first octet in the top byte: 0xC0, 0xA8, 0x00, 0x64 are 192, 168, 0, 100.
    // In the DNS value below, each 0x72 is 114.
    EXPECT_EQ(t.network.ip, 0xC0A80064u);
    EXPECT_EQ(t.network.netmask, 0xFFFFFF00u);
    EXPECT_EQ(t.network.gateway, 0xC0A80001u);
    EXPECT_EQ(t.network.dns, 0x72727272u);
    EXPECT_EQ(t.network.lockDefault, 0);
    EXPECT_EQ(t.qwt.enable, 0);
    EXPECT_EQ(t.qwt.ipAdaptive, 4);
    EXPECT_EQ(t.audio.enable, 1);
    EXPECT_EQ(t.audio.inputVolume, 60);
    EXPECT_EQ(t.audio.outputVolume, 60);
    EXPECT_EQ(t.video.encoder, 1);
    EXPECT_EQ(t.osd.timeFormat, 1);
    EXPECT_EQ(t.osd.textPosition, 1);
    EXPECT_EQ(readFixedTextField(t.osd.text), QStringLiteral("KIPC"));
    EXPECT_EQ(t.lamp.lampType, 2);
    EXPECT_EQ(t.lamp.dayNightSwitch, 1);
    EXPECT_EQ(t.system.timeZone, 27);
    EXPECT_TRUE(readFixedTextField(t.system.deviceModel).isEmpty());
    // An empty read proves no more than a zero first byte. Index 5 held the second 'o' of "old
    // model", so this shows that the reset also clears the bytes behind the terminator.
    EXPECT_EQ(t.system.deviceModel[5], '\0');
    EXPECT_EQ(readFixedTextField(t.account.name), QStringLiteral("admin"));
    EXPECT_EQ(readFixedTextField(t.account.password), AccountSettings::defaultDevicePassword());
    // The network record is left out here because its lock flag resets to 0, as checked above,
    // while these records reset to 1.
    for (int lock : {t.qwt.lockDefault, t.audio.lockDefault, t.video.lockDefault, t.osd.lockDefault,
                     t.image.lockDefault, t.lamp.lockDefault, t.system.lockDefault, t.maintenance.lockDefault,
                     t.account.lockDefault, t.gb28181.lockDefault}) {
        EXPECT_EQ(lock, 1);
    }
    EXPECT_EQ(t.gb28181.sipUserId, QStringLiteral("34020000001110000001"));
    EXPECT_EQ(t.gb28181.sipUserPwd, AccountSettings::defaultGb28181Password());
    EXPECT_EQ(t.gb28181.registerExpires, 3600);
    EXPECT_FALSE(t.batchGB28181);
    EXPECT_EQ(t.checkedItems.size(), kOthersSetupCmdCount);
    for (int item = 0; item < kOthersSetupCmdCount; ++item) {
        // The fallback is true, so an item that the reset left out of the hash would fail here
        // instead of passing as unchecked. With the size check above, the hash must hold exactly
        // the items from 0 to kOthersSetupCmdCount - 1, each false.
        EXPECT_FALSE(t.checkedItems.value(item, true)) << item;
    }
    // What the GB28181 page owns survives the reset.
    EXPECT_EQ(t.gb28181.enable, 1);
    EXPECT_EQ(t.gb28181.sipServerAddr, QStringLiteral("198.18.0.5"));
    EXPECT_EQ(t.gb28181Excel, QStringLiteral("/tmp/ids.xlsx"));

    // Compared with the live setting and not with a fixed number, because the reset copies the
    // stream chosen at start.
    EXPECT_EQ(quality.stream, SetupConfig::startStream.load());
    EXPECT_EQ(quality.noSave, 1);
    EXPECT_EQ(quality.frameRate, 25);
    EXPECT_EQ(quality.bitRate, 3072);
}

TEST(ParamTemplateDefaults, VideoQualityFollowsTheStreamChosenAtStart)
{
    // startStream is shared by the whole process, so its value is kept and restored at the end.
    // The EXPECT check between them does not leave the function on failure, so the restore still
    // runs.
    const int saved = SetupConfig::startStream.load();
    SetupConfig::startStream = 1;
    ParamTemplate t;
    KVideoQualityHigh quality;
    resetParamTemplate(t, quality);
    EXPECT_EQ(quality.stream, 1);
    SetupConfig::startStream = saved;
}

TEST(ParamTemplateDefaults, ProgramWideRecordsStartAsTheProgramExpects)
{
    // This is a reference to the program-wide record, so these checks read its present state. They
    // come before the program-wide reset below, since they are about the starting values.
    const KVideoQualityHigh &quality = videoQualityHighPara();
    EXPECT_EQ(quality.stream, 0);
    EXPECT_EQ(quality.noSave, 1);
    EXPECT_EQ(quality.frameRate, 25);
    EXPECT_EQ(quality.bitRate, 3072);

    // A full copy, not a reference: the reset and the address change below would otherwise alter
    // the saved state too, and the last assignment would restore nothing.
    const ParamTemplate saved = paramTemplate();
    resetParamTemplate();
    EXPECT_EQ(paramTemplate().network.dhcp, 4);
    // The server address has no default, so a fresh template cannot be sent.
    EXPECT_FALSE(isGB28181ParamValid());
    paramTemplate().gb28181.sipServerAddr = QStringLiteral("198.18.0.1");
    EXPECT_TRUE(isGB28181ParamValid());
    paramTemplate() = saved;
}

// One rule check: the change is applied to a template that is already valid, so a false answer can
// come from that change alone.
struct GbCase {
    const char *name;
    std::function<void(ParamTemplate &)> change;
    bool valid;
};

class GB28181Check : public ::testing::TestWithParam<GbCase>
{
};

TEST_P(GB28181Check, AnswersByTheRules)
{
    ParamTemplate t = resetTemplate();
    // Has to precede the change. The reset gives no server address, so without this line each case
    // would be invalid, and set after the change it would undo the "noServerAddr" case.
    t.gb28181.sipServerAddr = QStringLiteral("198.18.0.1");
    GetParam().change(t);
    EXPECT_EQ(isGB28181ParamValid(t), GetParam().valid);
}

// Leaves the template as prepared, which gives the baseline: if this case fails, the defaults
// themselves break a rule and the other answers say little.
void noChange(ParamTemplate &) {}

// Limits are tested on both sides where a rule could be off by one. A local port passes at 1024
// and 65535 and fails at 1023 and 65536; the register interval passes at 30 and 600 and fails at
// 29 and 601. The expiry fails at 3599, while its default of 3600 passes in the first case. When a
// limit changes, the cases around it have to move with it.
INSTANTIATE_TEST_SUITE_P(
    Rules, GB28181Check,
    ::testing::Values(
        GbCase{"defaultsWithServer", noChange, true},
        GbCase{"disabledIsCheckedAlike", [](ParamTemplate &t) { t.gb28181.enable = 0; }, true},
        GbCase{"noServerAddr", [](ParamTemplate &t) { t.gb28181.sipServerAddr.clear(); }, false},
        GbCase{"localPort1024", [](ParamTemplate &t) { t.gb28181.sipLocalPort = 1024; }, true},
        GbCase{"localPort65535", [](ParamTemplate &t) { t.gb28181.sipLocalPort = 65535; }, true},
        GbCase{"localPort1023", [](ParamTemplate &t) { t.gb28181.sipLocalPort = 1023; }, false},
        GbCase{"localPort65536", [](ParamTemplate &t) { t.gb28181.sipLocalPort = 65536; }, false},
        GbCase{"localPortNegative", [](ParamTemplate &t) { t.gb28181.sipLocalPort = -5060; }, false},
        GbCase{"noServerId", [](ParamTemplate &t) { t.gb28181.sipServerId.clear(); }, false},
        GbCase{"noServerDomain", [](ParamTemplate &t) { t.gb28181.sipServerDomain.clear(); }, false},
        GbCase{"serverPort1023", [](ParamTemplate &t) { t.gb28181.sipServerPort = 1023; }, false},
        GbCase{"serverPort65535", [](ParamTemplate &t) { t.gb28181.sipServerPort = 65535; }, true},
        GbCase{"expires3599", [](ParamTemplate &t) { t.gb28181.registerExpires = 3599; }, false},
        GbCase{"expires604800", [](ParamTemplate &t) { t.gb28181.registerExpires = 604800; }, true},
        GbCase{"expires604801", [](ParamTemplate &t) { t.gb28181.registerExpires = 604801; }, false},
        GbCase{"interval29", [](ParamTemplate &t) { t.gb28181.registerInterval = 29; }, false},
        GbCase{"interval30", [](ParamTemplate &t) { t.gb28181.registerInterval = 30; }, true},
        GbCase{"interval600", [](ParamTemplate &t) { t.gb28181.registerInterval = 600; }, true},
        GbCase{"interval601", [](ParamTemplate &t) { t.gb28181.registerInterval = 601; }, false},
        GbCase{"heartbeat4", [](ParamTemplate &t) { t.gb28181.heartbeatInterval = 4; }, false},
        GbCase{"heartbeat300", [](ParamTemplate &t) { t.gb28181.heartbeatInterval = 300; }, true},
        GbCase{"heartbeat301", [](ParamTemplate &t) { t.gb28181.heartbeatInterval = 301; }, false},
        GbCase{"timeout2", [](ParamTemplate &t) { t.gb28181.heartbeatTimeout = 2; }, false},
        GbCase{"timeout10", [](ParamTemplate &t) { t.gb28181.heartbeatTimeout = 10; }, true},
        GbCase{"timeout11", [](ParamTemplate &t) { t.gb28181.heartbeatTimeout = 11; }, false},
        GbCase{"noUserName", [](ParamTemplate &t) { t.gb28181.sipUserName.clear(); }, false},
        GbCase{"noUserId", [](ParamTemplate &t) { t.gb28181.sipUserId.clear(); }, false},
        GbCase{"noUserPwd", [](ParamTemplate &t) { t.gb28181.sipUserPwd.clear(); }, false},
        GbCase{"noChannelId", [](ParamTemplate &t) { t.gb28181.videoChn1Id.clear(); }, false},
        GbCase{"batchWithoutWorkbook", [](ParamTemplate &t) { t.batchGB28181 = true; }, false},
        GbCase{"batchWithWorkbookNeedsNoIdentity",
               [](ParamTemplate &t) {
                   // In batch mode the user name, id, password and channel id may be empty once a
                   // workbook path is set. The test creates no workbook, so the answer depends on
                   // the path text and not on the file.
                   t.batchGB28181 = true;
                   t.gb28181Excel = QStringLiteral("/tmp/ids.xlsx");
                   t.gb28181.sipUserName.clear();
                   t.gb28181.sipUserId.clear();
                   t.gb28181.sipUserPwd.clear();
                   t.gb28181.videoChn1Id.clear();
               },
               true},
        GbCase{"batchStillChecksPorts",
               [](ParamTemplate &t) {
                   t.batchGB28181 = true;
                   t.gb28181Excel = QStringLiteral("/tmp/ids.xlsx");
                   // 80 is below the lower limit of 1024. The workbook path is set, so the port is
                   // the one reason left for refusal.
                   t.gb28181.sipServerPort = 80;
               },
               false}),
    [](const ::testing::TestParamInfo<GbCase> &info) { return std::string(info.param.name); });
} // namespace
