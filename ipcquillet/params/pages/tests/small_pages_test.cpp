// The Full Netcom, Audio and Image pages: each field shown and stored, the
// audio volume pairs, bounds and input switch, list values outside the lists,
// and the disabled lock box.
#include "page_test_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include "frm_audio.h"
#include "frm_full_netcom.h"
#include "frm_image.h"

namespace
{

using FullNetcomPage = PageTest;
using AudioPage = PageTest;
using ImagePage = PageTest;

// Starts from the defaults (switch off, period at index 4, lock flag 1) and changes the switch and
// the period, so both stored values must differ from what was loaded.
TEST_F(FullNetcomPage, ShowsTheRecordAndStoresTheControls)
{
    FrmFullNetcom page;
    // The dynamic property that ParamPage::setContextForm puts on the container.
    EXPECT_EQ(child<QWidget>(&page, "widget")->property("form").toString(), QStringLiteral("context"));
    EXPECT_FALSE(child<QCheckBox>(&page, "ckFullNetcom")->isChecked());
    QComboBox *period = child<QComboBox>(&page, "comboIPAdaptive");
    ASSERT_EQ(period->count(), 8);
    EXPECT_EQ(period->itemText(7), QStringLiteral("Enable 10 minutes after startup"));
    EXPECT_EQ(period->currentIndex(), 4);

    child<QCheckBox>(&page, "ckFullNetcom")->setChecked(true);
    period->setCurrentIndex(7);
    EXPECT_EQ(stored().qwt.enable, 0) << "nothing is stored before OK";
    clickOk(&page);
    expectSaveSuccessShown();
    EXPECT_EQ(stored().qwt.enable, 1);
    EXPECT_EQ(stored().qwt.ipAdaptive, 7);
    // The lock flag was not touched, yet OK writes it too, from the disabled box, so it has to
    // come back as 1.
    EXPECT_EQ(stored().qwt.lockDefault, 1);
}

// The list has eight entries, 0 to 7, so 9 leaves the combo box without a selection and its index
// is -1. OK stores that index as it stands: 9 becomes -1 rather than being kept or set to a
// default.
TEST_F(FullNetcomPage, APeriodOutsideTheListSelectsNothingAndIsStoredAsMinusOne)
{
    stored().qwt.ipAdaptive = 9;
    FrmFullNetcom page;
    EXPECT_EQ(child<QComboBox>(&page, "comboIPAdaptive")->currentIndex(), -1);
    clickOk(&page);
    EXPECT_EQ(stored().qwt.ipAdaptive, -1);
}

// Opening the page and pressing OK is enough to change a record that is out of range: 150 is shown
// as 100 and stored as 100, -5 as 0. The bounds 0 and 100 and the inner value 37 must pass
// unchanged.
TEST_F(AudioPage, VolumesOutsideTheRangeAreShownAndStoredAtTheBound)
{
    struct VolumeCase {
        int stored;
        int shown;
    };
    for (const VolumeCase &c :
         {VolumeCase{150, 100}, VolumeCase{-5, 0}, VolumeCase{0, 0}, VolumeCase{100, 100}, VolumeCase{37, 37}}) {
        SCOPED_TRACE(c.stored);
        stored().audio.inputVolume = c.stored;
        stored().audio.outputVolume = c.stored;
        FrmAudio page;
        EXPECT_EQ(child<QSlider>(&page, "hsliderAudioInputVol")->value(), c.shown);
        EXPECT_EQ(child<QSpinBox>(&page, "sbAudioInputVol")->value(), c.shown);
        EXPECT_EQ(child<QSlider>(&page, "hsliderAudioOutputVol")->value(), c.shown);
        EXPECT_EQ(child<QSpinBox>(&page, "sbAudioOutputVol")->value(), c.shown);
        clickOk(&page);
        // This also empties the list of boxes, so each round of the loop can again expect exactly
        // one.
        expectSaveSuccessShown();
        EXPECT_EQ(stored().audio.inputVolume, c.shown);
        EXPECT_EQ(stored().audio.outputVolume, c.shown);
    }
}

// The output pair is driven from its spin box and the input pair from its slider, so each
// direction of the link is tried once.
TEST_F(AudioPage, SliderAndSpinBoxFollowEachOther)
{
    FrmAudio page;
    QSpinBox *outputBox = child<QSpinBox>(&page, "sbAudioOutputVol");
    QSlider *outputSlider = child<QSlider>(&page, "hsliderAudioOutputVol");
    outputBox->setFocus();
    // With the old value selected, the typed digits replace it instead of being inserted into it.
    outputBox->selectAll();
    QTest::keyClicks(outputBox, QStringLiteral("35"));
    // No Enter and no change of focus comes before this, so the slider has to follow while the
    // user is still typing.
    EXPECT_EQ(outputSlider->value(), 35);

    QSlider *inputSlider = child<QSlider>(&page, "hsliderAudioInputVol");
    inputSlider->setValue(80);
    EXPECT_EQ(child<QSpinBox>(&page, "sbAudioInputVol")->value(), 80);

    clickOk(&page);
    EXPECT_EQ(stored().audio.outputVolume, 35);
    EXPECT_EQ(stored().audio.inputVolume, 80);
}

// Switching audio input off only disables the volume controls. The value stays visible, and OK
// writes it back, so 42 survives a save made while input is off.
TEST_F(AudioPage, InputVolumeIsEnabledOnlyWithAudioInputAndKeptWhileOff)
{
    stored().audio.enable = 0;
    stored().audio.inputVolume = 42;
    FrmAudio page;
    QCheckBox *input = child<QCheckBox>(&page, "ckAudioInputEnable");
    QSlider *slider = child<QSlider>(&page, "hsliderAudioInputVol");
    QSpinBox *box = child<QSpinBox>(&page, "sbAudioInputVol");
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(box->value(), 42);
    // The caption of the input volume and the whole output side do not depend on the switch.
    EXPECT_TRUE(child<QWidget>(&page, "labAudioInputVol")->isEnabled());
    EXPECT_TRUE(child<QSlider>(&page, "hsliderAudioOutputVol")->isEnabled());

    clickOk(&page);
    EXPECT_EQ(stored().audio.enable, 0);
    EXPECT_EQ(stored().audio.inputVolume, 42);

    // The box starts unchecked, so the first click turns input on and the second turns it off
    // again, and the controls must follow at once without OK.
    input->click();
    EXPECT_TRUE(slider->isEnabled());
    EXPECT_TRUE(box->isEnabled());
    input->click();
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_FALSE(box->isEnabled());
}

// All three values are reversed on the page (flip 1 to 0, mirror 0 to 1, ntsc 1 to 0), so a
// control that OK did not store would show up as its old value.
TEST_F(ImagePage, ShowsTheRecordAndStoresTheControls)
{
    stored().image.flip = 1;
    stored().image.mirror = 0;
    stored().image.ntsc = 1;
    FrmImage page;
    QComboBox *standard = child<QComboBox>(&page, "comBoxVideoStandard");
    ASSERT_EQ(standard->count(), 2);
    EXPECT_EQ(standard->itemText(0), QStringLiteral("PAL"));
    EXPECT_EQ(standard->itemText(1), QStringLiteral("NTSC"));
    // The stored number is used as the list position: ntsc 1 selects entry 1, "NTSC".
    EXPECT_EQ(standard->currentIndex(), 1);
    EXPECT_TRUE(child<QCheckBox>(&page, "ckFlip")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(&page, "ckMirror")->isChecked());

    child<QCheckBox>(&page, "ckFlip")->setChecked(false);
    child<QCheckBox>(&page, "ckMirror")->setChecked(true);
    standard->setCurrentIndex(0);
    clickOk(&page);
    expectSaveSuccessShown();
    EXPECT_EQ(stored().image.flip, 0);
    EXPECT_EQ(stored().image.mirror, 1);
    EXPECT_EQ(stored().image.ntsc, 0);
}

// With two entries, 0 and 1, the value 2 selects nothing, and OK stores the resulting index -1.
TEST_F(ImagePage, AStandardOutsideTheListSelectsNothingAndIsStoredAsMinusOne)
{
    stored().image.ntsc = 2;
    FrmImage page;
    EXPECT_EQ(child<QComboBox>(&page, "comBoxVideoStandard")->currentIndex(), -1);
    clickOk(&page);
    EXPECT_EQ(stored().image.ntsc, -1);
}

TEST_F(PageTest, LockBoxOfFullNetcomAudioAndImageShowsTheFlagDisabled)
{
    // The helper gets the flag by reference into the shared record, so what it writes is what each
    // new page loads. It sets the flag to 7 after the page is built, so finding 0 or 1 again
    // proves that OK wrote the box's state.
    expectLockBoxFollowsTheRecord<FrmFullNetcom>(stored().qwt.lockDefault);
    expectLockBoxFollowsTheRecord<FrmAudio>(stored().audio.lockDefault);
    expectLockBoxFollowsTheRecord<FrmImage>(stored().image.lockDefault);
}

TEST_F(PageTest, UnconfirmedEditsAreNotStored)
{
    // A copy, because stored() refers to the live record and would compare it with itself.
    const ParamTemplate before = stored();
    {
        // The pages live in an inner scope, so they are destroyed before the checks and a write
        // made on closing would be noticed as well.
        FrmFullNetcom netcom;
        child<QComboBox>(&netcom, "comboIPAdaptive")->setCurrentIndex(1);
        FrmAudio audio;
        child<QSpinBox>(&audio, "sbAudioOutputVol")->setValue(5);
        FrmImage image;
        child<QCheckBox>(&image, "ckMirror")->setChecked(true);
    }
    EXPECT_EQ(stored().qwt.ipAdaptive, before.qwt.ipAdaptive);
    EXPECT_EQ(stored().audio.outputVolume, before.audio.outputVolume);
    EXPECT_EQ(stored().image.mirror, before.image.mirror);
    EXPECT_TRUE(shownBoxes_.isEmpty());
}
} // namespace
