/*
 * Shows the one stored lamp type as two choices, light type and work mode, and joins them again on
 * OK. The day/night list depends on both: the user may set it only for infrared with white lamp in
 * infrared mode, otherwise it is forced to scene brightness and locked. The two change slots keep
 * this rule while the user edits, and initForm blocks them while it loads.
 */
#include "frm_lamp.h"

#include "lamp_type.h"
#include "param_template.h"
#include "ui_frm_lamp.h"

namespace
{
// Positions of the infrared work-mode list and of the day/night list.
constexpr int kInfraredMode = 0;
constexpr int kSceneBrightness = 1;
} // namespace

FrmLamp::FrmLamp(QWidget *parent) : ParamPage(parent), ui(new Ui::FrmLampClass)
{
    ui->setupUi(this);
    // setupUi has already connected the on_ slots by name, so they are live when the lists are
    // filled.
    initForm();
}

FrmLamp::~FrmLamp()
{
    delete ui;
}

void FrmLamp::fillLists()
{
    // Filling moves the lists' positions; the editing rules must not run on that.
    const QSignalBlocker blockLightType(ui->comboBoxDualLightType);
    const QSignalBlocker blockIRMode(ui->comBoxIRMode);

    ui->comboBoxDualLightType->clear();
    ui->comboBoxDualLightType->addItems({tr("InfraredLamp+WhiteLamp"), tr("DualWhiteLamp")});
    ui->comBoxIRMode->clear();
    ui->comBoxIRMode->addItems({tr("InfraredMode"), tr("ColorLightMode"), tr("SmartMode")});
    ui->comboBoxDualMode->clear();
    ui->comboBoxDualMode->addItems({tr("LightingMode"), tr("AlarmMode"), tr("SmartMode")});
    ui->comBoxDayNightSwitch->clear();
    ui->comBoxDayNightSwitch->addItems({tr("Photoresistor"), tr("SceneBrightness")});
}

// Shows the mode list that belongs to the light type. A value that is neither type, such as -1 for
// no selection, hides both.
void FrmLamp::showWorkModeOf(int lightType)
{
    const bool infrared = lightType == LAMP_LIGHT_INFRARED_WHITE;
    const bool dualWhite = lightType == LAMP_LIGHT_DUAL_WHITE;
    ui->labIRMode->setVisible(infrared);
    ui->comBoxIRMode->setVisible(infrared);
    ui->labelDualMode->setVisible(dualWhite);
    ui->comboBoxDualMode->setVisible(dualWhite);
}

void FrmLamp::forceSceneBrightness()
{
    ui->comBoxDayNightSwitch->setCurrentIndex(kSceneBrightness);
    ui->comBoxDayNightSwitch->setEnabled(false);
}

void FrmLamp::initForm()
{
    setContextForm(ui->widget);
    fillLists();

    const KLampPara &lamp = paramTemplate().lamp;
    const LampChoice choice = lampChoiceFromType(lamp.lampType);
    {
        // The stored day/night choice is shown as stored; the rules force it only on the user's changes.
        const QSignalBlocker blockLightType(ui->comboBoxDualLightType);
        const QSignalBlocker blockIRMode(ui->comBoxIRMode);
        ui->comboBoxDualLightType->setCurrentIndex(choice.lightType);
        // The other mode list stays on its first entry. With dual white stored, a later switch to
        // infrared thus starts in infrared mode and unlocks the day/night list.
        if (choice.lightType == LAMP_LIGHT_DUAL_WHITE) {
            ui->comboBoxDualMode->setCurrentIndex(choice.workMode);
        } else {
            ui->comBoxIRMode->setCurrentIndex(choice.workMode);
        }
    }
    // The blocked signals did not reach the slot that does this.
    showWorkModeOf(choice.lightType);
    ui->comBoxDayNightSwitch->setEnabled(lamp.lampType == 0);
    ui->comBoxDayNightSwitch->setCurrentIndex(lamp.dayNightSwitch);

    showLockDefault(ui->ckLockDefaultParam, lamp.lockDefault);
}

void FrmLamp::on_comboBoxDualLightType_currentIndexChanged(int index)
{
    showWorkModeOf(index);
    if (index != LAMP_LIGHT_INFRARED_WHITE) {
        forceSceneBrightness();
    } else {
        // Only the lock is lifted: a position forced to scene brightness before stays until the
        // user changes it.
        ui->comBoxDayNightSwitch->setEnabled(ui->comBoxIRMode->currentIndex() == kInfraredMode);
    }
}

void FrmLamp::on_comBoxIRMode_currentIndexChanged(int index)
{
    if (index != kInfraredMode) {
        forceSceneBrightness();
    } else {
        ui->comBoxDayNightSwitch->setEnabled(true);
    }
}

void FrmLamp::on_btnOK_clicked()
{
    KLampPara lamp;
    // The hidden mode list is passed too; hiding does not change its position.
    lamp.lampType = lampTypeFromChoice(ui->comboBoxDualLightType->currentIndex(), ui->comBoxIRMode->currentIndex(),
                                       ui->comboBoxDualMode->currentIndex());
    lamp.dayNightSwitch = ui->comBoxDayNightSwitch->currentIndex();
    lamp.lockDefault = lockDefaultOf(ui->ckLockDefaultParam);
    paramTemplate().lamp = lamp;
    showSaveSuccess();
}
