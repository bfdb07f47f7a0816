// The pages in Chinese: texts of the designer forms (context <Class>Class)
// and texts set by the page's code (context <Class>) both come from the
// program's catalogue.
#include "page_test_fixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTranslator>

#include "frm_audio.h"
#include "frm_full_netcom.h"
#include "frm_image.h"
#include "frm_lamp.h"
#include "frm_osd.h"
#include "frm_system_maintenance.h"
#include "frm_video.h"

namespace
{

// Adds the Chinese catalogue to the base fixture, so pages built in a test body take their texts
// from it.
class ChinesePages : public PageTest
{
  protected:
    void SetUp() override
    {
        // The base goes first: a failed load returns from here at once, and TearDown still runs
        // and finds the template and the answerer set up.
        PageTest::SetUp();
        ASSERT_TRUE(translator_.load(QStringLiteral(":/language/zh_CN.qm")));
        QCoreApplication::installTranslator(&translator_);
    }
    void TearDown() override
    {
        // After a failed load the translator was never installed, and this call then just returns
        // false.
        QCoreApplication::removeTranslator(&translator_);
        PageTest::TearDown();
    }

    // A member rather than a local of SetUp, because the application keeps only a pointer to it
    // while the test body runs.
    QTranslator translator_;
};

// A missing label gives an empty string, so the text comparison fails instead of a null pointer
// being used.
QString labelText(QWidget *page, const char *name)
{
    const QLabel *label = page->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

TEST_F(ChinesePages, FormAndCodeTextsAreTranslated)
{
    // Each page is built after the translator is installed, since the texts are looked up during
    // construction.
    FrmFullNetcom netcom;
    EXPECT_EQ(labelText(&netcom, "label"), QStringLiteral("全网通"));
    EXPECT_EQ(child<QComboBox>(&netcom, "comboIPAdaptive")->itemText(4), QStringLiteral("开启6小时"));
    EXPECT_EQ(child<QAbstractButton>(&netcom, "btnOK")->text(), QStringLiteral("确认"));
    EXPECT_EQ(child<QAbstractButton>(&netcom, "ckLockDefaultParam")->text(), QStringLiteral("锁定为默认参数"));
    clickOk(&netcom);
    // Compared directly, because expectSaveSuccessShown expects the English title and text.
    EXPECT_EQ(shownBoxes_, QStringList{QStringLiteral("确认|保存成功")});

    FrmAudio audio;
    EXPECT_EQ(labelText(&audio, "labAudioOutputVol"), QStringLiteral("音频输出音量"));
    FrmImage image;
    EXPECT_EQ(labelText(&image, "labVideoStandard"), QStringLiteral("视频制式"));
    // NTSC, like 720P below, reads the same in both languages, so this checks that the entry keeps
    // its place in the translated list.
    EXPECT_EQ(child<QComboBox>(&image, "comBoxVideoStandard")->itemText(1), QStringLiteral("NTSC"));

    FrmVideo video;
    EXPECT_EQ(child<QComboBox>(&video, "comBoxMainResolution")->itemText(0), QStringLiteral("程序默认"));
    EXPECT_EQ(child<QComboBox>(&video, "comBoxMainResolution")->itemText(1), QStringLiteral("720P"));

    FrmOSD osd;
    EXPECT_EQ(child<QGroupBox>(&osd, "grBoxChannelName")->title(), QStringLiteral("通道名称"));
    EXPECT_EQ(child<QComboBox>(&osd, "comBoxTimePosition")->itemText(3), QStringLiteral("右下"));

    FrmLamp lamp;
    EXPECT_EQ(child<QComboBox>(&lamp, "comboBoxDualLightType")->itemText(0), QStringLiteral("红外灯+白光灯"));
    EXPECT_EQ(child<QComboBox>(&lamp, "comBoxDayNightSwitch")->itemText(1), QStringLiteral("环境光检测"));
    EXPECT_EQ(labelText(&lamp, "labelDualMode"), QStringLiteral("工作模式"));

    FrmSystemMaintenance maintenance;
    EXPECT_EQ(child<QComboBox>(&maintenance, "comBoxAutoRebootDay")->itemText(7), QStringLiteral("每天"));
    EXPECT_EQ(labelText(&maintenance, "labDeviceModel"), QStringLiteral("自动重启时间"));
}
} // namespace
