#pragma once
// The widgets of the main window and their layout: title row, device table
// area with its header and the foldable lower panel (firmware upgrade, file
// import), the foldable right-hand panel of batch functions and the QR
// picture. The object names are the style sheet's and the slots' keys.
// GUI thread only.
#include <QtGlobal>

class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

struct FrmIpcQuilletForm {
    QWidget *widgetMain = nullptr;
    QWidget *titleBar = nullptr;
    QLabel *label_icon = nullptr;
    QLabel *label_title = nullptr;
    QWidget *widget_menu = nullptr;
    QPushButton *btnMenuPrinter = nullptr;
    QPushButton *btnMenuSettings = nullptr;
    QPushButton *btnMenuLogin = nullptr;
    QPushButton *btnMenuMore = nullptr;
    QPushButton *btnMenuMin = nullptr;
    QPushButton *btnMenuMax = nullptr;
    QPushButton *btnMenuClose = nullptr;

    QWidget *widgetCenter = nullptr;
    QWidget *widgetContext = nullptr;
    QWidget *widgetHeader = nullptr;
    QLabel *labTotal = nullptr;
    QLabel *labSelected = nullptr;
    QLineEdit *lineEditFilter = nullptr;
    QFrame *gridFrameTable = nullptr;
    QGridLayout *tableLayout = nullptr;
    QToolButton *tbtnVerFold = nullptr;
    QWidget *widgetLBottom = nullptr;

    QGroupBox *gbFirewareUpgrade = nullptr;
    QLabel *label = nullptr;
    QComboBox *combUpgradeMode = nullptr;
    QLabel *label_UpgradeFile = nullptr;
    QLineEdit *lineEditUpgradeFile = nullptr;
    QPushButton *btnScanUpgradeFile = nullptr;
    QCheckBox *cbResetAfterUpgrade = nullptr;
    QPushButton *btnUpgradeFile = nullptr;

    QGroupBox *gbFileImport = nullptr;
    QCheckBox *cbConfigFile = nullptr;
    QLineEdit *lineEditConfigFile = nullptr;
    QPushButton *btnScanConfig = nullptr;
    QCheckBox *cbCustomFile = nullptr;
    QLineEdit *lineEditCustomFile = nullptr;
    QPushButton *btnScanCustom = nullptr;
    QCheckBox *cbResetAfterImport = nullptr;
    QPushButton *btnClear = nullptr;
    QPushButton *btnImport = nullptr;

    QToolButton *tbtnHorFold = nullptr;
    QWidget *widgetRight = nullptr;
    QPushButton *btnSearchDevices = nullptr;
    QPushButton *btnDevLogin = nullptr;
    QPushButton *btnIpAdress = nullptr;
    QPushButton *btnApplyIpAddr = nullptr;
    QPushButton *btnOthers = nullptr;
    QPushButton *btnApplyOthers = nullptr;
    QPushButton *btnSyncTime = nullptr;
    QPushButton *btnReboot = nullptr;
    QPushButton *btnSimpleRecovery = nullptr;
    QPushButton *btnFullRecovery = nullptr;
    QPushButton *btnImageTest = nullptr;
    QPushButton *btnLabelPrint = nullptr;
    QPushButton *btnImportSettings = nullptr;
    QPushButton *btnExportSettings = nullptr;
    QFrame *line = nullptr;
    QLabel *labBitImage = nullptr;

    // Builds every widget into window and connects the on_<object>_<signal>
    // slots of window by object name.
    void setupUi(QWidget *window);
    // The texts of context "FrmIpcQuilletClass".
    void retranslateUi(QWidget *window);
};
