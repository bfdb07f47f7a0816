// The PTZ panel: every control sends the command, speed and value of its row
// (presets 1 to 256, speed 128), with the serial number given last (empty
// before the first preview), and the pad's centre sends no stop.
#include <functional>

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "dev_ptz_para.h"
#include "frm_ipc_ptz.h"
#include "frm_ipc_ptz_form.h"
#include "gauge_cloud4.h"
#include "preview_test_support.h"

namespace
{

// The three numbers of one PTZ command. Equality lets whole vectors be compared, so a missing,
// extra or reordered command fails the test.
struct PtzSent {
    int cmd;
    int speed;
    int value;
    bool operator==(const PtzSent &other) const
    {
        return cmd == other.cmd && speed == other.speed && value == other.value;
    }
};

// GoogleTest finds this by argument lookup in the type's namespace and prints a failure as (11,
// 128, 0) instead of raw bytes.
void PrintTo(const PtzSent &sent, std::ostream *os)
{
    *os << "(" << sent.cmd << ", " << sent.speed << ", " << sent.value << ")";
}

// One row of the table test: act works the controls, and expected is the complete list of commands
// in order. An empty list means that nothing may be sent.
struct PtzCase {
    const char *name;
    std::function<void(FrmIpcPtzForm *)> act;
    std::vector<PtzSent> expected;
};

class PtzPanelTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The recording hub is set before any control is used, so the commands of the tests end up
        // in recorder.sent.
        panel.setCommandHub(&recorder.hub);
        panel.resize(185, 443);
        panel.show();
    }
    // Turns the recorded commands into comparable triples and checks on the way that each is a PTZ
    // command for the given serial number. The checks are EXPECT because an ASSERT cannot be used
    // in a function that returns a value.
    std::vector<PtzSent> sentPtz(const QString &sn) const
    {
        std::vector<PtzSent> result;
        for (const SentCommand &command : recorder.sent) {
            EXPECT_EQ(command.cmd, CMD_PTZ_CONTROL);
            EXPECT_EQ(command.arg1.toString(), sn);
            const DevPtzPara para = qvariant_cast<DevPtzPara>(command.arg2);
            result.push_back({para.cmd, para.speed, para.value});
        }
        return result;
    }
    // Declared before the panel so that it is destroyed after it: the panel holds a pointer to the
    // recorder's hub.
    CommandRecorder recorder;
    FrmIpcPtz panel;
};

// Press and release are separate so that a test can look at what was sent while the button is
// still down.
void press(QPushButton *button)
{
    QTest::mousePress(button, Qt::LeftButton);
}

void release(QPushButton *button)
{
    QTest::mouseRelease(button, Qt::LeftButton);
}

TEST_F(PtzPanelTest, EveryControlSendsItsCommandSpeedAndValue)
{
    // Pad rows emit the pad's signals directly and so skip its hit test. The zone numbers do not
    // follow the command numbers: zone 0 sends 2, zone 1 sends 3, zone 2 sends 1, zone 3 sends 4
    // and zone 4 sends 15. Movement, focus and zoom rows end with command 0, the stop sent on
    // release.
    const std::vector<PtzCase> cases = {
        {"pad top",
         [](FrmIpcPtzForm *ui) {
             emit ui->gaugeCloud->mousePressed(2, "top");
             emit ui->gaugeCloud->mouseReleased(2, "top");
         },
         {{1, 128, 0}, {0, 128, 0}}},
        {"pad bottom",
         [](FrmIpcPtzForm *ui) {
             emit ui->gaugeCloud->mousePressed(0, "b");
             emit ui->gaugeCloud->mouseReleased(0, "b");
         },
         {{2, 128, 0}, {0, 128, 0}}},
        {"pad left",
         [](FrmIpcPtzForm *ui) {
             emit ui->gaugeCloud->mousePressed(1, "l");
             emit ui->gaugeCloud->mouseReleased(1, "l");
         },
         {{3, 128, 0}, {0, 128, 0}}},
        {"pad right",
         [](FrmIpcPtzForm *ui) {
             emit ui->gaugeCloud->mousePressed(3, "r");
             emit ui->gaugeCloud->mouseReleased(3, "r");
         },
         {{4, 128, 0}, {0, 128, 0}}},
        {"pad centre", [](FrmIpcPtzForm *ui) { emit ui->gaugeCloud->mousePressed(4, "c"); }, {{15, 128, 0}}},
        {"pad zone outside 0..4",
         [](FrmIpcPtzForm *ui) {
             // 5 and -1 lie just past the two ends of the valid zones; neither the press nor the
             // release may send anything.
             emit ui->gaugeCloud->mousePressed(5, "x");
             emit ui->gaugeCloud->mouseReleased(-1, "x");
         },
         {}},
        {"focus backward",
         [](FrmIpcPtzForm *ui) {
             press(ui->btnPtzFocusOut);
             release(ui->btnPtzFocusOut);
         },
         {{9, 128, 0}, {0, 128, 0}}},
        {"focus forward",
         [](FrmIpcPtzForm *ui) {
             press(ui->btnPtzFocusIn);
             release(ui->btnPtzFocusIn);
         },
         {{10, 128, 0}, {0, 128, 0}}},
        {"zoom in",
         [](FrmIpcPtzForm *ui) {
             press(ui->btnPtzZoomIn);
             release(ui->btnPtzZoomIn);
         },
         {{11, 128, 0}, {0, 128, 0}}},
        {"zoom out",
         [](FrmIpcPtzForm *ui) {
             press(ui->btnPtzZoomOut);
             release(ui->btnPtzZoomOut);
         },
         {{12, 128, 0}, {0, 128, 0}}},
        {"focus lock click, no stop",
         [](FrmIpcPtzForm *ui) { QTest::mouseClick(ui->btnPtzFocusLock, Qt::LeftButton); },
         {{14, 128, 0}}},
        {"add the first preset",
         [](FrmIpcPtzForm *ui) {
             ui->comboPresetPos->setCurrentIndex(0);
             QTest::mouseClick(ui->btnAddPresetPos, Qt::LeftButton);
         },
         {{16, 128, 1}}},
        {"delete preset 42",
         [](FrmIpcPtzForm *ui) {
             // The preset value is one more than the list index: index 0 sends 1, 41 sends 42 and
             // 255 sends 256.
             ui->comboPresetPos->setCurrentIndex(41);
             QTest::mouseClick(ui->btnDelPresetPos, Qt::LeftButton);
         },
         {{17, 128, 42}}},
        {"execute preset 256",
         [](FrmIpcPtzForm *ui) {
             ui->comboPresetPos->setCurrentIndex(255);
             QTest::mouseClick(ui->btnCallPresetPos, Qt::LeftButton);
         },
         {{18, 128, 256}}},
    };
    panel.setSerialNumber(QStringLiteral("SN-PTZ"));
    for (const PtzCase &c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one panel and one recorder, so the list is emptied to keep the commands
        // of the previous row out of the comparison.
        recorder.sent.clear();
        c.act(panel.form());
        EXPECT_EQ(sentPtz(QStringLiteral("SN-PTZ")), c.expected);
    }
}

TEST_F(PtzPanelTest, AHeldButtonSendsOnceUntilReleased)
{
    panel.setSerialNumber(QStringLiteral("SN-PTZ"));
    press(panel.form()->btnPtzZoomIn);
    // Holding the button for 300 ms must add nothing to the single command of the press.
    QTest::qWait(300);
    EXPECT_EQ(sentPtz(QStringLiteral("SN-PTZ")), (std::vector<PtzSent>{{11, 128, 0}}));
    release(panel.form()->btnPtzZoomIn);
    // The recorder was not cleared, so the list still begins with the press, and the release adds
    // exactly one stop.
    EXPECT_EQ(sentPtz(QStringLiteral("SN-PTZ")), (std::vector<PtzSent>{{11, 128, 0}, {0, 128, 0}}));
}

TEST_F(PtzPanelTest, PresetListRunsFromOneTo256)
{
    QComboBox *combo = panel.form()->comboPresetPos;
    // The count is asserted first, because itemText returns an empty string for an index outside
    // the list.
    ASSERT_EQ(combo->count(), 256);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("1"));
    EXPECT_EQ(combo->itemText(9), QStringLiteral("10"));
    EXPECT_EQ(combo->itemText(255), QStringLiteral("256"));
}

// No serial number is set here. The command still goes out, with an empty first argument and its
// PTZ data in the second.
TEST_F(PtzPanelTest, BeforeTheFirstPreviewCommandsCarryAnEmptySerialNumber)
{
    QTest::mouseClick(panel.form()->btnPtzFocusLock, Qt::LeftButton);
    ASSERT_EQ(recorder.sent.size(), 1u);
    EXPECT_TRUE(recorder.sent[0].arg1.toString().isEmpty());
    EXPECT_FALSE(recorder.sent[0].arg2.isNull());
}

// Goes through real mouse events, unlike the pad rows of the table test, so the pad's own zone
// detection is covered too.
TEST_F(PtzPanelTest, ThePadsCentreSendsHomeOnceAndNoStop)
{
    panel.setSerialNumber(QStringLiteral("SN-PAD"));
    GaugeCloud4 *pad = panel.form()->gaugeCloud;
    // The zone is found while painting, so the panel has to be on screen before the pointer moves.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const QPoint centre = pad->rect().center();
    // The pad finds the zone when it repaints at the pointer's last position.
    QTest::mouseMove(pad, centre);
    QTest::mousePress(pad, Qt::LeftButton, Qt::NoModifier, centre);
    // The command may come only with a later repaint, so the test waits for it before releasing
    // the button.
    ASSERT_TRUE(waitUntil([&]() { return !recorder.sent.empty(); }, 5000));
    QTest::mouseRelease(pad, Qt::LeftButton, Qt::NoModifier, centre);
    // Leaves time for a late stop command to arrive; without the wait the check could pass too
    // early.
    QTest::qWait(100);
    EXPECT_EQ(sentPtz(QStringLiteral("SN-PAD")), (std::vector<PtzSent>{{15, 128, 0}}));
}

TEST_F(PtzPanelTest, CloseButtonHidesThePanel)
{
    ASSERT_TRUE(panel.isVisible());
    QTest::mouseClick(panel.form()->btnMenuClose, Qt::LeftButton);
    EXPECT_FALSE(panel.isVisible());
    // Closing the panel is purely a matter of display and sends no command to the camera.
    EXPECT_TRUE(recorder.sent.empty());
}

} // namespace
