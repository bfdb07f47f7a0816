#pragma once
// FrmIpcQuillet: the program's one main window. A frameless window with the
// device table in its centre, a foldable lower panel for firmware upgrade
// and file import, a foldable right-hand panel of batch functions and the QR
// picture of the last clicked device. It turns the user's clicks into
// commands on the command hub, shows the results the workers send back and
// answers the application-level notices (version, language, packet capture,
// compatibility, labels).
//
// GUI thread only; workers reach it through queued signals, it reaches them
// through the hub's signals and queued calls.
#include <QImage>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include "ipc_event.h"
#include "label_designer.h"

class DeviceTableView;
class FramelessWidget;
class QAction;
class QMenu;
class QToolButton;
class SessionPowerWatch;
struct FrmIpcQuilletForm;
struct ImportFilePara;

class FrmIpcQuillet : public QWidget
{
    Q_OBJECT

  public:
    explicit FrmIpcQuillet(QWidget *parent = nullptr);
    ~FrmIpcQuillet() override;

    // Enables or disables the whole window and switches the title icons.
    void setWindowBusy(bool enabled);
    // The loading animation over the table area.
    void showLoadingMovie();

    // The window's parts, for the program's tests.
    DeviceTableView *deviceTable() const { return table; }
    FrmIpcQuilletForm *form() const { return ui; }
    SessionPowerWatch *sessionWatch() const { return powerWatch; }
    int pendingBatchCount() const { return pendingCount; }
    // The last state given to setWindowBusy (process-wide).
    static bool windowBusyState();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

  public slots:
    void initForm();
    void initSignalSlots();
    void initMenus();
    void on_btnMenuSettings_clicked();
    void on_btnMenuPrinter_clicked();
    void on_btnMenuMin_clicked();
    void on_btnMenuMax_clicked();
    void on_btnMenuClose_clicked();
    void on_btnMenuLogin_clicked();
    void on_btnDevLogin_clicked();
    void onTableViewCheckedRowsChanged(int count);
    void onTableViewTotalRowsChanged(int count);
    void on_tbtnHorFold_clicked();
    void on_tbtnVerFold_clicked();
    void on_btnSearchDevices_clicked();
    void on_btnIpAdress_clicked();
    void on_btnOthers_clicked();
    void on_btnApplyIpAddr_clicked();
    void on_btnApplyOthers_clicked();
    void on_btnSyncTime_clicked();
    void on_btnReboot_clicked();
    void on_btnSimpleRecovery_clicked();
    void on_btnFullRecovery_clicked();
    void on_btnImageTest_clicked();
    void on_btnLabelPrint_clicked();
    void on_btnImportSettings_clicked();
    void on_btnExportSettings_clicked();
    void on_combUpgradeMode_currentIndexChanged(int index);
    void on_btnScanUpgradeFile_clicked();
    void on_btnUpgradeFile_clicked();
    void on_btnScanConfig_clicked();
    void on_btnScanCustom_clicked();
    void on_btnClear_clicked();
    void on_btnImport_clicked();
    void on_cbConfigFile_clicked(bool checked);
    void on_cbCustomFile_clicked(bool checked);
    void onCheckFileResult(int fileType, const QString &path, bool ok);
    void onReceiveLastestAppVersion(const QString &version, bool active);
    void onMismatchFwToolVersion();
    void onP2PQRCodeChanged(const QImage &image);
    void onIpcRebootedOrReseted(const QString &sn);

    // Worker results and batch ends.
    void onCmdResult(const QString &sn, const QString &text, bool popup);
    void onFileModelNotMatched();
    void onUpgradeDone(bool result);
    void onUpgradeAbort();
    void onImportDone(bool result);
    void onImportAbort();
    void onFilterTextChanged(const QString &text);
    void onSearchFinished();

    // Services.
    void changeLanguage(int index);
    void checkLanguageAction();
    void onNpcapStartupException();
    int showAboutDialog();

    // Power and session events.
    void onSystemSuspending();
    void onSystemResumed();
    void onSessionLocked();

  private:
    // Batch helpers.
    bool checkIpcsIsConnectedOrWarn(const QStringList &serialNumbers);
    bool checkIpcsIsNotUpgradeOrWarn(const QStringList &serialNumbers);
    bool refuseEmpty(const QStringList &serialNumbers);
    // The checked devices, or none after a warning when nothing is checked
    // or one of them is not connected.
    QStringList checkedConnectedOrWarn();
    bool checkGB28181Parameters();
    void updateApplyOthersEnabled();
    void updateImportEnabled();
    ImportFilePara importFilePara(int reset, bool config, bool custom, const QString &configPath,
                                  const QString &customPath) const;
    void toggleMaximized();
    // The closing state: the window disabled but for its close button, the
    // title saying how many devices are still taking a transfer.
    void showClosing(int unfinished);
    void setTitleIcons(const QString &folder);
    LabelPrintData labelDataOf(const QString &sn, bool *found) const;
    void restartWith773();

    FrmIpcQuilletForm *ui = nullptr;
    DeviceTableView *table = nullptr;
    FramelessWidget *framelessMover = nullptr;
    int pendingCount = 0;
    QString upgradeFile;
    QString configFile;
    QString customFile;
    LabelDesigner *printerDialog = nullptr;
    QToolButton *filterClearButton = nullptr;
    QMenu *moreMenu = nullptr;
    QVector<QAction *> languageActions;
    QVector<QAction *> helpActions;
    SessionPowerWatch *powerWatch = nullptr;
};
