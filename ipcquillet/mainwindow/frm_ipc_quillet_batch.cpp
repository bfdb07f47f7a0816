// The batch functions of the main window: which devices a button takes,
// what it checks before anything is sent, and what it sends on the hub.
#include "frm_ipc_quillet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "Logger.h"
#include "account_settings.h"
#include "address_plan.h"
#include "device_password_cache.h"
#include "device_registry.h"
#include "device_table_view.h"
#include "frm_ipc_quillet_form.h"
#include "command_args.h"
#include "import_file_para.h"
#include "ipc_setup_worker.h"
#include "main_window_prompts.h"
#include "param_template.h"
#include "param_template_defaults.h"
#include "param_template_file.h"
#include "quihelper.h"
#include "frm_other_settings.h"
#include "search_worker_calls.h"
#include "setup_config.h"

LOG_CATEGORY("main")

namespace
{
// Time in milliseconds that a manual search keeps the window blocked; the window's first search at
// start uses the same value.
constexpr int kSearchSettleMs = 3500;
// The three file types that onCheckFileResult tells apart; they must agree with the numbers that
// the check results carry.
constexpr int kFileConfig = 0;
constexpr int kFileCustom = 1;
constexpr int kFileFirmware = 2;

// Looks the text up in the "QObject" translation context. tr() in this class would search under
// FrmIpcQuillet and miss texts translated under the other context.
QString qobjectText(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

MainWindowPrompts &prompts()
{
    return MainWindowPrompts::current();
}

// The command is deduced from the argument type, so a command cannot be sent with the arguments of
// another one.
template <auto Command> void send(const CommandArgs<Command> &args)
{
    emitCommand(IPCEvent::Instance(), args);
}

// One command per device, built by `make` from the serial number.
template <typename Make> void sendEach(const QStringList &serialNumbers, Make make)
{
    // An empty list sends nothing. Callers rely on this and pass the result of
    // checkedConnectedOrWarn without testing it.
    for (const QString &sn : serialNumbers)
        send(make(sn));
}
} // namespace

// Returns true when the caller has to stop; the user has then already been told.
bool FrmIpcQuillet::refuseEmpty(const QStringList &serialNumbers)
{
    if (!serialNumbers.isEmpty())
        return false;
    prompts().warning(tr("Alert"), tr("Please select device!"));
    return true;
}

// Stops at the first device that fails, so the user sees at most one warning however many are
// offline. An empty list passes, which is why callers check refuseEmpty first.
bool FrmIpcQuillet::checkIpcsIsConnectedOrWarn(const QStringList &serialNumbers)
{
    for (const QString &sn : serialNumbers) {
        const DevicePtr device = DeviceRegistry::find(sn);
        // A device may be checked in the table and yet be missing from the registry. That refuses
        // the whole batch with a log line only, without a message box.
        if (device.isNull()) {
            LOG_WARNING("(frmiqc) dev %s is null", qUtf8Printable(sn));
            return false;
        }
        // Every state other than connected counts as offline here, so a device that is upgrading
        // is refused as well.
        if (DeviceRegistry::deviceStatus(device) != ChannelConnected) {
            prompts().warning(tr("Alert"), tr("Device Offline!"));
            return false;
        }
    }
    return true;
}

// Weaker than the connected check: only a running upgrade refuses, and offline devices pass.
// Applying network settings uses this one, so a camera without a session can still be given an
// address.
bool FrmIpcQuillet::checkIpcsIsNotUpgradeOrWarn(const QStringList &serialNumbers)
{
    for (const QString &sn : serialNumbers) {
        const DevicePtr device = DeviceRegistry::find(sn);
        if (device.isNull()) {
            LOG_WARNING("(frmiqc) dev %s is null", qUtf8Printable(sn));
            return false;
        }
        if (DeviceRegistry::deviceStatus(device) == ChannelUpgrading) {
            prompts().warning(tr("Alert"), tr("Device Upgrading!"));
            return false;
        }
    }
    return true;
}

// All or nothing: if one of five checked devices is offline, the result is empty and none of the
// five gets a command.
QStringList FrmIpcQuillet::checkedConnectedOrWarn()
{
    const QStringList serialNumbers = table->checkedSerialNumbers();
    if (refuseEmpty(serialNumbers) || !checkIpcsIsConnectedOrWarn(serialNumbers))
        return {};
    return serialNumbers;
}

void FrmIpcQuillet::on_btnSyncTime_clicked()
{
    sendEach(checkedConnectedOrWarn(), [](const QString &sn) { return CommandArgs<CMD_SYNC_TIME>(sn); });
}

void FrmIpcQuillet::on_btnReboot_clicked()
{
    sendEach(checkedConnectedOrWarn(), [](const QString &sn) { return CommandArgs<CMD_REBOOT>(sn); });
}

void FrmIpcQuillet::on_btnSimpleRecovery_clicked()
{
    sendEach(checkedConnectedOrWarn(), [](const QString &sn) { return CommandArgs<CMD_SIMPLE_RECOVERY>(sn); });
}

void FrmIpcQuillet::on_btnFullRecovery_clicked()
{
    sendEach(checkedConnectedOrWarn(), [](const QString &sn) { return CommandArgs<CMD_FULL_RECOVERY>(sn); });
}

void FrmIpcQuillet::on_btnClear_clicked()
{
    // Read once before the loop, so every device of the batch gets the same choice.
    const int reset = ui->cbResetAfterImport->isChecked() ? 1 : 0;
    sendEach(checkedConnectedOrWarn(), [reset](const QString &sn) { return CommandArgs<CMD_CLEAR_CUSTOM>(sn, reset); });
}

// Checks from cheap to costly and stops at the first failure: nothing to check when the item is
// not ticked, then the parameters, then the workbook. The workbook matters only in batch mode.
bool FrmIpcQuillet::checkGB28181Parameters()
{
    const ParamTemplate &params = paramTemplate();
    if (!params.isChecked(OTHER_CMD_SET_GB28181))
        return true;
    if (!isGB28181ParamValid()) {
        prompts().error(tr("Alert"), tr("Invalid GB28181 Parameter!"));
        return false;
    }
    if (params.batchGB28181) {
        const QString fileName = QUIHelper::getFileNameWithExtension(params.gb28181Excel);
        if (!QFileInfo::exists(params.gb28181Excel)) {
            prompts().error(tr("Alert"), tr("%1 does not exist!").arg(fileName));
            return false;
        }
        // Asked only after the file is known to exist, so a missing workbook gets its own message.
        if (QUIHelper::isFileOpened(params.gb28181Excel)) {
            prompts().error(tr("Alert"), tr("%1 is opened by another program, please close it!").arg(fileName));
            return false;
        }
    }
    return true;
}

void FrmIpcQuillet::on_btnApplyOthers_clicked()
{
    // The GB28181 workbook is the setup worker's: it starts each batch from
    // the file on disk itself, so a batch still running keeps its rows.
    if (!checkGB28181Parameters())
        return;
    // Each command carries its own copy of the template, so the worker never
    // reads a record the user is editing, and the number of its batch.
    const ParamTemplate snapshot = paramTemplate();
    // Taken once, outside the loop, so all devices of this click share one batch number. Drawing
    // it inside the lambda would make every device a batch of its own.
    const quint64 batch = IPCSetupWorker::newOthersBatch();
    sendEach(checkedConnectedOrWarn(),
             [&](const QString &sn) { return CommandArgs<CMD_SET_OTHERS>(sn, snapshot, batch); });
}

void FrmIpcQuillet::on_btnApplyIpAddr_clicked()
{
    const QStringList serialNumbers = table->checkedSerialNumbers();
    if (refuseEmpty(serialNumbers) || !checkIpcsIsNotUpgradeOrWarn(serialNumbers))
        return;
    // A reference to the live template, not a copy; planAddresses below copies its values into the
    // records before anything is sent.
    const KNetPara &plan = paramTemplate().network;
    // Two cameras given one address would both answer at it, and the table
    // would show sessions to the wrong cameras: a plan too small sends nothing.
    if (!addressPlanFits(plan, serialNumbers.size())) {
        // A static start at .250 has room for 5 (.250 to .254), so with 6 devices checked this
        // warning appears and no command goes out.
        prompts().warning(tr("Alert"),
                          tr("Not enough addresses: the plan from %1 has room for %2 device(s), %3 device(s) checked!")
                              .arg(QUIHelper::ipv4IntToString(plan.ip))
                              .arg(addressPlanRoom(plan))
                              .arg(serialNumbers.size()));
        return;
    }
    // The list is not empty and the plan fits, so there is exactly one record per serial number
    // and at(i) below stays in range. The order of the checked rows decides who gets which
    // address.
    const QVector<KNetPara> records = planAddresses(plan, serialNumbers.size());
    for (int i = 0; i < serialNumbers.size(); ++i)
        send(CommandArgs<CMD_SET_NET>(serialNumbers.at(i), records.at(i)));
}

// Fills the record from its arguments alone, without reading the form, so the file checks can pass
// a path that has not been accepted yet.
ImportFilePara FrmIpcQuillet::importFilePara(int reset, bool config, bool custom, const QString &configPath,
                                             const QString &customPath) const
{
    ImportFilePara para;
    para.reset = reset;
    para.config = config;
    para.custom = custom;
    para.configFile = configPath;
    para.customFile = customPath;
    return para;
}

void FrmIpcQuillet::on_btnImport_clicked()
{
    const QStringList serialNumbers = table->checkedSerialNumbers();
    if (refuseEmpty(serialNumbers) || !checkIpcsIsConnectedOrWarn(serialNumbers))
        return;
    // Set before the command goes out, because onImportDone counts it down once per result.
    // Upgrade and import share this counter, and blocking the window keeps a second batch from
    // overwriting it.
    pendingCount = serialNumbers.size();
    setWindowBusy(false);
    // The flags say which files count; both stored paths are passed along even when a box is not
    // ticked.
    send(CommandArgs<CMD_IMPORT_FILE>(
        serialNumbers, importFilePara(ui->cbResetAfterImport->isChecked() ? 1 : 0, ui->cbConfigFile->isChecked(),
                                      ui->cbCustomFile->isChecked(), configFile, customFile)));
}

void FrmIpcQuillet::on_btnUpgradeFile_clicked()
{
    const QStringList serialNumbers = table->checkedSerialNumbers();
    if (refuseEmpty(serialNumbers) || !checkIpcsIsConnectedOrWarn(serialNumbers))
        return;
    pendingCount = serialNumbers.size();
    setWindowBusy(false);
    // Sends one command for the whole list, unlike sendEach. The path is the last one that passed
    // the firmware check, not the text in the field.
    send(CommandArgs<CMD_LOCAL_UPGRADE_FILE>(serialNumbers, ui->cbResetAfterUpgrade->isChecked() ? 1 : 0, upgradeFile));
}

// The result itself is ignored: a failed device counts as finished too, otherwise one failure
// would leave the window blocked.
void FrmIpcQuillet::onUpgradeDone(bool)
{
    --pendingCount;
    // With 3 devices the counter goes 2, 1, 0 and the third result frees the window. A result
    // arriving after an abort takes it to -1, which the comparison also covers; the next batch
    // assigns the counter anew, so nothing carries over.
    if (pendingCount <= 0) {
        setWindowBusy(true);
        // Sent only after the last device has finished, since the devices of a batch share one
        // firmware file.
        send(CommandArgs<CMD_CLEAR_FIRMWARE_CACHE>());
    }
}

// Ends the whole batch at once, however many results are still outstanding.
void FrmIpcQuillet::onUpgradeAbort()
{
    pendingCount = 0;
    setWindowBusy(true);
    send(CommandArgs<CMD_CLEAR_FIRMWARE_CACHE>());
}

// Counts like onUpgradeDone, but an import has no firmware cache to clear at its end.
void FrmIpcQuillet::onImportDone(bool)
{
    --pendingCount;
    if (pendingCount <= 0)
        setWindowBusy(true);
}

void FrmIpcQuillet::onImportAbort()
{
    pendingCount = 0;
    setWindowBusy(true);
}

void FrmIpcQuillet::on_combUpgradeMode_currentIndexChanged(int index)
{
    // Index 0 is the local upgrade, which needs a file before its button works; with any other
    // index the button is enabled without one.
    const bool local = index == 0;
    ui->label_UpgradeFile->setEnabled(local);
    ui->lineEditUpgradeFile->setEnabled(local);
    ui->btnScanUpgradeFile->setEnabled(local);
    ui->btnUpgradeFile->setEnabled(local ? !ui->lineEditUpgradeFile->text().isEmpty() : true);
}

void FrmIpcQuillet::on_btnScanUpgradeFile_clicked()
{
    // The dialog starts from the last accepted firmware path. The chosen path is only sent for
    // checking here; onCheckFileResult stores it if the check succeeds.
    const QString path =
        prompts().openFileName(this, tr("open file"), QUIHelper::folderName(SetupConfig::upgradeFilePath),
                               QStringLiteral("Upgrade File (*.rom)"));
    if (!path.isEmpty())
        send(CommandArgs<CMD_CHECK_UPGRADE_FILE>(path));
}

void FrmIpcQuillet::on_btnScanConfig_clicked()
{
    const QString path =
        prompts().openFileName(this, tr("open file"), QUIHelper::folderName(SetupConfig::configFilePath),
                               QStringLiteral("Config File (*.config)"));
    if (path.isEmpty())
        return;
    const bool custom = ui->cbCustomFile->isChecked();
    // The other file's path goes along only if its box is ticked, so the check sees either the new
    // file alone or the pair that would be imported together.
    send(CommandArgs<CMD_CHECK_IMPORT_FILE>(
        importFilePara(0, ui->cbConfigFile->isChecked(), custom, path, custom ? customFile : QString())));
}

void FrmIpcQuillet::on_btnScanCustom_clicked()
{
    const QString path =
        prompts().openFileName(this, tr("open file"), QUIHelper::folderName(SetupConfig::customFilePath),
                               QStringLiteral("Custom File (*.custom)"));
    if (path.isEmpty())
        return;
    // Mirror image of the config scan: the new custom path is checked together with the stored
    // config path if that box is ticked.
    const bool config = ui->cbConfigFile->isChecked();
    send(CommandArgs<CMD_CHECK_IMPORT_FILE>(
        importFilePara(0, config, ui->cbCustomFile->isChecked(), config ? configFile : QString(), path)));
}

void FrmIpcQuillet::on_cbConfigFile_clicked(bool)
{
    // Ticking the second box forms a new pair, so the two stored files are checked together again.
    if (ui->cbConfigFile->isChecked() && ui->cbCustomFile->isChecked())
        send(CommandArgs<CMD_CHECK_IMPORT_FILE>(importFilePara(0, true, true, configFile, customFile)));
    // Does not wait for the check's answer. If the pair turns out not to match,
    // onFileModelNotMatched switches the button off afterwards.
    updateImportEnabled();
}

void FrmIpcQuillet::on_cbCustomFile_clicked(bool checked)
{
    // The other handler reads both boxes itself, so it does not matter which of them was clicked.
    on_cbConfigFile_clicked(checked);
}

void FrmIpcQuillet::onCheckFileResult(int fileType, const QString &path, bool ok)
{
    if (fileType == kFileFirmware) {
        if (ok) {
            // The member is what the upgrade sends, the SetupConfig path is where the next file
            // dialog starts, and the field is only the display; all three have to change together.
            upgradeFile = path;
            SetupConfig::upgradeFilePath = path;
            ui->lineEditUpgradeFile->setText(path);
            ui->btnUpgradeFile->setEnabled(true);
        } else {
            prompts().warning(tr("Alert"), tr("FileInvalid"));
            // The earlier path stays in the member and in the field, but the button remains off
            // until a file passes.
            ui->btnUpgradeFile->setEnabled(false);
        }
        return;
    }
    // Results of an unknown type change nothing.
    if (fileType != kFileConfig && fileType != kFileCustom)
        return;
    if (ok) {
        if (fileType == kFileConfig) {
            configFile = path;
            SetupConfig::configFilePath = path;
            ui->lineEditConfigFile->setText(path);
        } else {
            customFile = path;
            SetupConfig::customFilePath = path;
            ui->lineEditCustomFile->setText(path);
        }
    } else {
        // A rejected file does not replace the accepted one, so updateImportEnabled below may
        // still allow an import with the earlier path.
        prompts().warning(tr("Alert"), tr("FileInvalid"));
    }
    updateImportEnabled();
}

void FrmIpcQuillet::updateImportEnabled()
{
    const bool config = ui->cbConfigFile->isChecked();
    const bool custom = ui->cbCustomFile->isChecked();
    // A box that is not ticked needs no file and counts as ready. With both ticked and only the
    // config path filled in, customReady is false and the import stays off.
    const bool configReady = !config || !ui->lineEditConfigFile->text().isEmpty();
    const bool customReady = !custom || !ui->lineEditCustomFile->text().isEmpty();
    ui->btnImport->setEnabled((config || custom) && configReady && customReady);
}

void FrmIpcQuillet::onFileModelNotMatched()
{
    // Holds only until the next updateImportEnabled, which a click on either box or a new check
    // result brings about.
    ui->btnImport->setEnabled(false);
    prompts().warning(tr("Alert"), tr("ConfigAndCustomNotMatch"));
}

void FrmIpcQuillet::onCmdResult(const QString &sn, const QString &text, bool popup)
{
    // A popup text is shown without its serial number; any other text goes into the row of the
    // device it belongs to.
    if (popup)
        prompts().tip(tr("Alert"), text);
    else
        table->setRowMessage(sn, text);
}

void FrmIpcQuillet::on_btnDevLogin_clicked()
{
    const QStringList serialNumbers = table->checkedSerialNumbers();
    // Needs only a selection: devices without a connection are accepted, since this command
    // changes the login they connect with.
    if (refuseEmpty(serialNumbers))
        return;
    if (prompts().showForm(MainWindowPrompts::Form::DevLogin, this) != QDialog::Accepted)
        return;
    // Read after the form was accepted, not before, so an account changed while it was open is the
    // one that gets sent.
    const QPair<QString, QString> account = AccountSettings::defaultAccount();
    for (const QString &sn : serialNumbers) {
        send(CommandArgs<CMD_RESET_CONN_PARAM>(sn, account.first, account.second));
        // Keeps the password cache in step with the login just sent for this device.
        storeDevicePassword(sn, account.second);
    }
}

void FrmIpcQuillet::on_btnImportSettings_clicked()
{
    const QString path = prompts().openFileName(this, tr("File"), QString(), QStringLiteral("Parameter File (*.ini)"));
    if (path.isEmpty())
        return;
    if (!loadParamTemplate(path)) {
        prompts().error(tr("Alert"), tr("Import Settings Fail!"));
        return;
    }
    prompts().info(qobjectText("Confirm"), qobjectText("Import Settings Success!"));
    // The loaded template may tick other items than before, so the apply button has to be judged
    // again.
    updateApplyOthersEnabled();
}

void FrmIpcQuillet::on_btnExportSettings_clicked()
{
    const QString path =
        prompts().saveFileName(nullptr, tr("File"), QString(), QStringLiteral("Parameter File (*.ini)"));
    if (path.isEmpty())
        return;
    if (saveParamTemplate(path)) {
        prompts().info(qobjectText("Confirm"), qobjectText("Export Settings Success!"));
    } else {
        LOG_ERROR("(frmiqc) export settings to %s failed", qUtf8Printable(path));
        prompts().error(tr("Alert"), tr("Export Settings Fail!"));
    }
}

void FrmIpcQuillet::on_btnSearchDevices_clicked()
{
    // Blocked before the table is emptied, so nobody can start a batch on rows that are about to
    // vanish. onSearchFinished undoes the block, the animation and the stopped updates.
    setWindowBusy(false);
    showLoadingMovie();
    table->clear();
    // The hook may be unset; then no search is started, but the wait below still runs and frees
    // the window.
    if (SearchWorkerCalls::searchOnce())
        SearchWorkerCalls::searchOnce()();
    table->stopUpdate();
    // Fires after 3500 ms whether or not devices have answered. Without it the window would stay
    // blocked.
    QTimer::singleShot(kSearchSettleMs, this, &FrmIpcQuillet::onSearchFinished);
}

void FrmIpcQuillet::onSearchFinished()
{
    table->startUpdate();
    QUIHelper::hideLoadingMovie();
    setWindowBusy(true);
}

void FrmIpcQuillet::onIpcRebootedOrReseted(const QString &sn)
{
    // Without automatic search nothing would bring the row back by itself, so it is left in the
    // table.
    if (!SetupConfig::autoSearch.load())
        return;
    // The row is removed first and the search worker told afterwards, so that the device can be
    // listed afresh.
    table->removeDevice(sn);
    if (SearchWorkerCalls::ipcRebootedOrReseted())
        SearchWorkerCalls::ipcRebootedOrReseted()(sn);
}

void FrmIpcQuillet::updateApplyOthersEnabled()
{
    ui->btnApplyOthers->setEnabled(FrmOtherSettings::anyItemChecked());
}

void FrmIpcQuillet::on_btnImageTest_clicked()
{
    table->startImageTest();
}

void FrmIpcQuillet::on_btnIpAdress_clicked()
{
    prompts().showForm(MainWindowPrompts::Form::IpAddress, this);
}

void FrmIpcQuillet::on_btnOthers_clicked()
{
    prompts().showForm(MainWindowPrompts::Form::OtherSettings, this);
    // The form may have changed which items are ticked, so the button is updated however the form
    // was closed.
    updateApplyOthersEnabled();
}

void FrmIpcQuillet::on_btnMenuSettings_clicked()
{
    prompts().showForm(MainWindowPrompts::Form::SysSettings, this);
}

void FrmIpcQuillet::on_btnMenuLogin_clicked()
{
    prompts().showForm(MainWindowPrompts::Form::UserLogin, this);
}
