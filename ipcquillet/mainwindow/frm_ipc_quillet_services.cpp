// The application-level services of the main window: the answer to the
// update client's version notice, the language switch with its restart, the
// question after a packet-capture failure, the compatibility notice, About,
// and the hand-off of label data to the label designer.
#include "frm_ipc_quillet.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>

#include "Logger.h"
#include "app_values.h"
#include "app_version_compare.h"
#include "device_registry.h"
#include "device_table_view.h"
#include "main_window_prompts.h"
#include "setup_config.h"
#include "update_client_hooks.h"

LOG_CATEGORY("main")

namespace
{
// Shared by all calls in the process and a plain bool, so it relies on the GUI thread. It stops a
// notice that arrives while a prompt is still open from opening another.
bool versionCheckRunning = false;

// Clears the re-entrancy flag on every way out.
struct VersionCheckGuard {
    ~VersionCheckGuard() { versionCheckRunning = false; }
};

// These texts are filed under the context "QObject"; the class's own tr() would look in a
// different context and miss them.
QString qobjectText(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

// A field that is completely filled may lack a terminating zero, so the length is capped at size.
// In a 4-byte field, "AB" followed by zeros gives 2 characters and "ABCD" gives 4, without reading
// past the end.
QString fixedField(const char *field, size_t size)
{
    return QString::fromUtf8(field, static_cast<int>(qstrnlen(field, static_cast<uint>(size))));
}
} // namespace

// active selects how much is reported: with true, failure and "no update" are shown too; with
// false, only a newer version leads to a prompt.
void FrmIpcQuillet::onReceiveLastestAppVersion(const QString &version, bool active)
{
    LOG_INFO("(frmiqc) %s detected by active %d", qUtf8Printable(version), active ? 1 : 0);
    if (versionCheckRunning)
        return;
    // Set after the early return and before the guard exists, so a rejected nested call can't
    // clear the flag of the call still running.
    versionCheckRunning = true;
    VersionCheckGuard guard;
    MainWindowPrompts &prompts = MainWindowPrompts::current();
    // An empty version stands for a failed check.
    if (version.isEmpty()) {
        if (active)
            prompts.tip(tr("Check for Updates"), tr("Check for updates fail!"));
        return;
    }
    if (!isNewerAppVersion(version, appVersionText)) {
        if (active)
            prompts.tip(tr("Check for Updates"), tr("This is the lastest version."));
        return;
    }
    // Removes one level of override cursor so the question appears with the normal pointer; Qt
    // ignores the call if none is set.
    if (!active)
        QGuiApplication::restoreOverrideCursor();
    // The hook is optional: the first call fetches it for the test, the second fetches and runs
    // it. The automatic check is stopped before the question and not restarted here, even after
    // No.
    if (UpdateClientHooks::stopAutoCheck())
        UpdateClientHooks::stopAutoCheck()();
    if (prompts.question(QStringLiteral("IPCQuillet"),
                         tr("A new version has been detected. Do you want to upgrade ?")) == QMessageBox::Yes)
        prompts.showForm(MainWindowPrompts::Form::Upgrade, nullptr);
}

// exit() only tells the event loop to end, so callers continue after this returns. Starting the
// program again is left to whoever evaluates the exit code.
void FrmIpcQuillet::restartWith773()
{
    close();
    QCoreApplication::exit(kRestartExitCode);
}

void FrmIpcQuillet::changeLanguage(int index)
{
    if (index != 0 && index != 1)
        return;
    // The comparison comes first, so choosing the current language asks nothing.
    if (index != SetupConfig::language &&
        MainWindowPrompts::current().question(
            qobjectText("Confirm"),
            qobjectText("Modifying language requires restarting the application. Do you want to continue?")) ==
            QMessageBox::Yes) {
        SetupConfig::language = index;
        restartWith773();
    }
    // Reached on every valid choice. After No, the menu click may have moved the check mark
    // already, and this sets it back to the language in force.
    checkLanguageAction();
}

void FrmIpcQuillet::checkLanguageAction()
{
    // Any value other than 1 counts as 0, so a stored 5 would check the first action. The size
    // test covers a list that isn't filled yet.
    const int index = SetupConfig::language == 1 ? 1 : 0;
    if (index < languageActions.size())
        languageActions.at(index)->setChecked(true);
}

void FrmIpcQuillet::onNpcapStartupException()
{
    // With broadcast search already on there is nothing left to offer.
    if (SetupConfig::enableBCSearch.load())
        return;
    if (MainWindowPrompts::current().question(
            qobjectText("Confirm"), qobjectText("Search service exception. Whether to enable broadcast search?")) ==
        QMessageBox::Yes) {
        SetupConfig::enableBCSearch = 1;
        restartWith773();
    }
}

void FrmIpcQuillet::onMismatchFwToolVersion()
{
    MainWindowPrompts::current().showForm(MainWindowPrompts::Form::Mismatch, this);
}

int FrmIpcQuillet::showAboutDialog()
{
    return MainWindowPrompts::current().showForm(MainWindowPrompts::Form::About, this);
}

// found must not be null, as it is written on every path. For an unknown serial number the result
// is the default data with isDefault still true.
LabelPrintData FrmIpcQuillet::labelDataOf(const QString &sn, bool *found) const
{
    LabelPrintData data;
    const DevicePtr device = DeviceRegistry::find(sn);
    *found = !device.isNull();
    if (!device)
        return data;
    const KDevSrchUserData record = device->getUserData();
    const QString qr = fixedField(record.P2PQRCode, sizeof(record.P2PQRCode));
    // The cloud ID stands in when the QR field is empty. If both are empty, qrText is empty too
    // and not the default "QR Code".
    data.qrText = qr.isEmpty() ? fixedField(record.CloudID, sizeof(record.CloudID)) : qr;
    data.serialNumber = sn;
    data.mac = fixedField(record.MAC, sizeof(record.MAC));
    data.isDefault = false;
    return data;
}

void FrmIpcQuillet::on_btnLabelPrint_clicked()
{
    const QStringList serialNumbers = table->checkedVisibleSerialNumbers();
    if (serialNumbers.isEmpty()) {
        MainWindowPrompts::current().warning(tr("Alert"), tr("Please select device!"));
        return;
    }
    // One label per click: with three devices checked, only the first is printed.
    const QString sn = serialNumbers.first();
    if (sn.isEmpty()) {
        LOG_ERROR("(frmiqc) sn is empty");
        return;
    }
    bool found = false;
    const LabelPrintData data = labelDataOf(sn, &found);
    if (!found)
        return;
    // Set before the designer is tested, so the row shows the message even without one.
    table->setRowMessage(sn, tr("Label Print..."));
    if (printerDialog) {
        printerDialog->setLabelData(data);
        printerDialog->print();
    }
}

void FrmIpcQuillet::on_btnMenuPrinter_clicked()
{
    if (!printerDialog) {
        LOG_WARNING("(frmiqc) the label designer is not part of this build");
        return;
    }
    const QStringList serialNumbers = table->checkedSerialNumbers();
    if (serialNumbers.isEmpty()) {
        // Nothing checked: default data replaces whatever device was loaded before.
        printerDialog->setLabelData(LabelPrintData());
    } else {
        bool found = false;
        const LabelPrintData data = labelDataOf(serialNumbers.first(), &found);
        // If the device is no longer registered, the designer keeps its previous data and still
        // opens.
        if (found)
            printerDialog->setLabelData(data);
    }
    printerDialog->showDialog();
}
