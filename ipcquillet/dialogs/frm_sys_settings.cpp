/*
 * Copies settings from SetupConfig into the widgets when the dialog is built and back again on OK.
 * Most values are simply stored; a changed update-check switch also schedules a static handler on
 * the event loop. That handler gets the client from the installed provider and calls it by method
 * name, so it does not depend on this dialog still existing.
 */
#include "frm_sys_settings.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include "Logger.h"
#include "setup_config.h"
#include "ui_frm_sys_settings.h"

LOG_CATEGORY("main")

namespace
{
FrmSysSettings::UpdateClientProvider &updateClientProvider()
{
    // Created on first use and shared by the setter and the handler; it stays empty until a
    // provider is installed.
    static FrmSysSettings::UpdateClientProvider provider;
    return provider;
}
} // namespace

void FrmSysSettings::setUpdateClientProvider(UpdateClientProvider provider)
{
    updateClientProvider() = std::move(provider);
}

FrmSysSettings::FrmSysSettings(QWidget *parent) : QDialog(parent), ui(new Ui::FrmSysSettingsClass)
{
    ui->setupUi(this);
    initForm();
}

FrmSysSettings::~FrmSysSettings()
{
    delete ui;
}

void FrmSysSettings::initForm()
{
    ui->cbAutoSearch->setChecked(SetupConfig::autoSearch != 0);
    ui->cbEnableBC->setChecked(SetupConfig::enableBCSearch != 0);
    ui->cbHardwareAcc->setChecked(SetupConfig::hardwareAcceleration != 0);
    ui->cbAutoCheckUpgrade->setChecked(SetupConfig::autoCheckUpgrade != 0);
    ui->cbSyncSysTime->setChecked(SetupConfig::syncSystemTime != 0);

    ui->sbReconInterval->setValue(SetupConfig::reconnectInterval);
    // An index outside the list leaves the combo box with no selection, which on_btnOK_clicked
    // checks for.
    ui->combStreamChannel->setCurrentIndex(SetupConfig::stream);

    // The hardware acceleration box is hidden but still loaded and stored, so OK keeps its
    // setting, reduced to 0 or 1.
    ui->label_3->setVisible(false);
    ui->cbHardwareAcc->setVisible(false);
    ui->label_7->setVisible(false);
}

void FrmSysSettings::on_btnOK_clicked()
{
    SetupConfig::autoSearch = ui->cbAutoSearch->isChecked() ? 1 : 0;
    SetupConfig::enableBCSearch = ui->cbEnableBC->isChecked() ? 1 : 0;
    SetupConfig::hardwareAcceleration = ui->cbHardwareAcc->isChecked() ? 1 : 0;
    // A hand-edited value outside the list selects nothing; it is kept
    // rather than replaced by "no item" (-1).
    if (ui->combStreamChannel->currentIndex() >= 0) {
        SetupConfig::stream = ui->combStreamChannel->currentIndex();
    }
    SetupConfig::reconnectInterval = ui->sbReconInterval->value();

    const bool autoCheck = ui->cbAutoCheckUpgrade->isChecked();
    // Compares as on or off, so a stored 2 with the box checked is no change: nothing is scheduled
    // and the 2 stays.
    if (autoCheck != (SetupConfig::autoCheckUpgrade != 0)) {
        SetupConfig::autoCheckUpgrade = autoCheck ? 1 : 0;
        // After OK has returned and the shell has closed; the handler reads
        // the member when it runs.
        QTimer::singleShot(0, qApp, &FrmSysSettings::applyAutoCheckUpgrade);
    }

    SetupConfig::syncSystemTime = ui->cbSyncSysTime->isChecked() ? 1 : 0;
    accept();
}

void FrmSysSettings::on_btnCancel_clicked()
{
    reject();
}

void FrmSysSettings::applyAutoCheckUpgrade()
{
    // Chosen from the setting at run time; if the switch was changed twice before this runs, the
    // last value counts.
    const char *method = SetupConfig::autoCheckUpgrade != 0 ? "startAutoCheck" : "stopAutoCheck";
    // Calling an empty std::function throws, so the provider is tested before it is called; it may
    // also return null.
    QObject *client = updateClientProvider() ? updateClientProvider()() : nullptr;
    if (!client) {
        LOG_WARNING("(frmss) no update client for %s", method);
        return;
    }
    // Queued, so the method runs later from the event loop of the client's thread.
    QMetaObject::invokeMethod(client, method, Qt::QueuedConnection);
}
