/*
 * Builds the main window's widget tree by hand and keeps the pointers in the form struct, so other
 * code can reach the widgets. setupUi runs once per window: it creates and names the widgets from
 * the title row down to the right-hand panel, has retranslateUi fill in the texts, and connects
 * the slots last. Small helpers give each kind of button its common size and behaviour. Every
 * widget gets a parent on creation, so Qt's object tree deletes it and the struct's pointers own
 * nothing.
 */
#include "frm_ipc_quillet_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// The form struct is no QObject and has no tr() of its own, so this one looks texts up in a fixed
// context. The result depends on the translators installed at the moment of the call; without a
// match the source text comes back.
QString tr(const char *text)
{
    return QCoreApplication::translate("FrmIpcQuilletClass", text);
}

// Returns the same pointer with its concrete type, so creating, naming and assigning fit in one
// expression.
template <typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QPushButton *titleButton(QWidget *parent, const char *name)
{
    auto *button = named(new QPushButton(parent), name);
    button->setFixedSize(30, 30);
    // Clicking or tabbing must not pull the keyboard focus out of the filter field or the table.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QPushButton *panelButton(QWidget *parent, const char *name)
{
    auto *button = named(new QPushButton(parent), name);
    button->setMinimumSize(75, 25);
    // Sets minimum and maximum height alike to 25, so only the width can grow beyond 75, for
    // example for a longer translation.
    button->setFixedHeight(25);
    return button;
}

// checkable decides two things at once: whether the button can stay pressed, and whether it joins
// the exclusive group of its siblings. In such a group a click on the checked button leaves it
// checked.
QPushButton *functionButton(QWidget *parent, const char *name, bool checkable)
{
    auto *button = named(new QPushButton(parent), name);
    button->setMinimumHeight(28);
    button->setMaximumHeight(30);
    button->setCheckable(checkable);
    // The checkable ones share their parent, so the function clicked last
    // stays highlighted.
    button->setAutoExclusive(checkable);
    return button;
}
} // namespace

// Precondition: window has no layout yet, since a widget accepts only one. Each pointer is
// assigned before a later step uses it as parent or layout item, so blocks can't be reordered
// freely.
void FrmIpcQuilletForm::setupUi(QWidget *window)
{
    window->setObjectName(QStringLiteral("FrmIpcQuilletClass"));
    window->resize(1028, 835);

    // No margins or spacing: widgetMain covers the window edge to edge, and the 2-pixel rim comes
    // from mainGrid, which leaves the top side at 0.
    auto *outer = new QGridLayout(window);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    widgetMain = named(new QWidget(window), "widgetMain");
    outer->addWidget(widgetMain, 0, 0);
    auto *mainGrid = new QGridLayout(widgetMain);
    mainGrid->setSpacing(2);
    mainGrid->setContentsMargins(2, 0, 2, 2);

    // Title row.
    titleBar = named(new QWidget(widgetMain), "titleBar");
    titleBar->setMinimumHeight(40);
    // The fixed vertical policy keeps the bar from growing, so extra window height goes to
    // widgetCenter in row 1.
    titleBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *titleGrid = new QGridLayout(titleBar);
    label_icon = named(new QLabel(titleBar), "label_icon");
    titleGrid->addWidget(label_icon, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    label_title = named(new QLabel(titleBar), "label_title");
    // The expanding title takes the spare width and so holds the menu buttons at the right edge.
    label_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    titleGrid->addWidget(label_title, 0, 1);
    widget_menu = named(new QWidget(titleBar), "widget_menu");
    widget_menu->setMinimumWidth(175);
    titleGrid->addWidget(widget_menu, 0, 2);
    auto *menuRow = new QHBoxLayout(widget_menu);
    menuRow->setSpacing(0);
    menuRow->setContentsMargins(0, 0, 0, 0);
    btnMenuPrinter = titleButton(widget_menu, "btnMenuPrinter");
    btnMenuSettings = titleButton(widget_menu, "btnMenuSettings");
    btnMenuLogin = titleButton(widget_menu, "btnMenuLogin");
    btnMenuMore = titleButton(widget_menu, "btnMenuMore");
    btnMenuMin = titleButton(widget_menu, "btnMenuMin");
    btnMenuMax = titleButton(widget_menu, "btnMenuMax");
    btnMenuClose = titleButton(widget_menu, "btnMenuClose");
    // A dynamic property that style sheet rules can select on. It is set before the window is
    // first shown, so no repolish is needed; changing it later would need one.
    btnMenuClose->setProperty("class", "close");
    menuRow->addWidget(btnMenuPrinter);
    menuRow->addWidget(btnMenuSettings);
    menuRow->addWidget(btnMenuLogin);
    menuRow->addWidget(btnMenuMore);
    // Sets the window controls apart from the other buttons. With zero spacing the row needs 7 x
    // 30 + 15 = 225 pixels.
    menuRow->addItem(new QSpacerItem(15, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    menuRow->addWidget(btnMenuMin);
    menuRow->addWidget(btnMenuMax);
    menuRow->addWidget(btnMenuClose);
    mainGrid->addWidget(titleBar, 0, 0);

    // Centre: table column, fold column, function panel.
    widgetCenter = named(new QWidget(widgetMain), "widgetCenter");
    mainGrid->addWidget(widgetCenter, 1, 0);
    auto *centerRow = new QHBoxLayout(widgetCenter);
    centerRow->setContentsMargins(0, 0, 0, 0);

    // Created without a parent, so its widgets name widgetCenter as theirs explicitly; centerRow
    // takes the layout over in addLayout further down.
    auto *leftColumn = new QVBoxLayout;
    widgetContext = named(new QWidget(widgetCenter), "widgetContext");
    auto *contextGrid = new QGridLayout(widgetContext);
    contextGrid->setContentsMargins(0, 0, 0, 0);
    widgetHeader = named(new QWidget(widgetContext), "widgetHeader");
    widgetHeader->setMaximumHeight(35);
    auto *headerRow = new QHBoxLayout(widgetHeader);
    headerRow->setContentsMargins(0, 0, 0, 0);
    labTotal = named(new QLabel(widgetHeader), "labTotal");
    labSelected = named(new QLabel(widgetHeader), "labSelected");
    headerRow->addWidget(labTotal);
    headerRow->addWidget(labSelected);
    // The first spacer stretches and pushes the filter field to the right; the second keeps a gap
    // of 30 even when the first has shrunk.
    headerRow->addItem(new QSpacerItem(300, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    headerRow->addItem(new QSpacerItem(30, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    lineEditFilter = named(new QLineEdit(widgetHeader), "lineEditFilter");
    lineEditFilter->setFixedHeight(25);
    lineEditFilter->setMaximumWidth(200);
    headerRow->addWidget(lineEditFilter);
    contextGrid->addWidget(widgetHeader, 0, 0);
    gridFrameTable = named(new QFrame(widgetContext), "gridFrameTable");
    // Stays empty here. The pointer is kept in the struct so that the table can be put into the
    // frame after setupUi.
    tableLayout = new QGridLayout(gridFrameTable);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    contextGrid->addWidget(gridFrameTable, 1, 0);
    // The only item of the column with a stretch factor, so it takes the spare height, including
    // what is freed when widgetLBottom is hidden.
    leftColumn->addWidget(widgetContext, 1);

    auto *verFoldRow = new QHBoxLayout;
    // Equal expanding spacers on both sides keep the fold button centred.
    verFoldRow->addItem(new QSpacerItem(40, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    tbtnVerFold = named(new QToolButton(widgetCenter), "tbtnVerFold");
    tbtnVerFold->setMinimumWidth(60);
    tbtnVerFold->setMaximumHeight(18);
    // Only the starting arrow, matching a lower panel that starts out visible. Folding and turning
    // the arrow are not done here.
    tbtnVerFold->setArrowType(Qt::DownArrow);
    verFoldRow->addWidget(tbtnVerFold);
    verFoldRow->addItem(new QSpacerItem(40, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    leftColumn->addLayout(verFoldRow);

    widgetLBottom = named(new QWidget(widgetCenter), "widgetLBottom");
    auto *bottomGrid = new QGridLayout(widgetLBottom);
    bottomGrid->setHorizontalSpacing(3);
    bottomGrid->setVerticalSpacing(6);
    bottomGrid->setContentsMargins(0, 0, 0, 0);

    gbFirewareUpgrade = named(new QGroupBox(widgetLBottom), "gbFirewareUpgrade");
    auto *upgradeGrid = new QGridLayout(gbFirewareUpgrade);
    label = named(new QLabel(gbFirewareUpgrade), "label");
    combUpgradeMode = named(new QComboBox(gbFirewareUpgrade), "combUpgradeMode");
    // Two empty entries reserve the indexes 0 and 1, which retranslateUi fills by number. Adding
    // the first one also makes index 0 the current choice, so the form starts with "Local
    // Upgrade".
    combUpgradeMode->addItem(QString());
    combUpgradeMode->addItem(QString());
    combUpgradeMode->setMaximumWidth(125);
    upgradeGrid->addWidget(label, 0, 0);
    upgradeGrid->addWidget(combUpgradeMode, 0, 1);
    label_UpgradeFile = named(new QLabel(gbFirewareUpgrade), "label_UpgradeFile");
    lineEditUpgradeFile = named(new QLineEdit(gbFirewareUpgrade), "lineEditUpgradeFile");
    // Users can select and copy the path but not type one; the text has to be set from code.
    lineEditUpgradeFile->setReadOnly(true);
    lineEditUpgradeFile->setFixedHeight(23);
    btnScanUpgradeFile = panelButton(gbFirewareUpgrade, "btnScanUpgradeFile");
    upgradeGrid->addWidget(label_UpgradeFile, 1, 0);
    // The grid has four columns: the field covers 1 and 2, and column 3 holds the buttons, so Scan
    // and Upgrade line up.
    upgradeGrid->addWidget(lineEditUpgradeFile, 1, 1, 1, 2);
    upgradeGrid->addWidget(btnScanUpgradeFile, 1, 3);
    cbResetAfterUpgrade = named(new QCheckBox(gbFirewareUpgrade), "cbResetAfterUpgrade");
    btnUpgradeFile = panelButton(gbFirewareUpgrade, "btnUpgradeFile");
    btnUpgradeFile->setProperty("class", "important");
    upgradeGrid->addWidget(cbResetAfterUpgrade, 2, 0, 1, 3);
    upgradeGrid->addWidget(btnUpgradeFile, 2, 3);
    bottomGrid->addWidget(gbFirewareUpgrade, 0, 0);

    gbFileImport = named(new QGroupBox(widgetLBottom), "gbFileImport");
    auto *importGrid = new QGridLayout(gbFileImport);
    cbConfigFile = named(new QCheckBox(gbFileImport), "cbConfigFile");
    lineEditConfigFile = named(new QLineEdit(gbFileImport), "lineEditConfigFile");
    lineEditConfigFile->setReadOnly(true);
    btnScanConfig = panelButton(gbFileImport, "btnScanConfig");
    importGrid->addWidget(cbConfigFile, 0, 0);
    // Five columns here: the field covers 1 to 3 and Scan sits in 4. The last row splits that span
    // into spacer (2) and Clear (3), with Import below the Scan buttons.
    importGrid->addWidget(lineEditConfigFile, 0, 1, 1, 3);
    importGrid->addWidget(btnScanConfig, 0, 4);
    cbCustomFile = named(new QCheckBox(gbFileImport), "cbCustomFile");
    lineEditCustomFile = named(new QLineEdit(gbFileImport), "lineEditCustomFile");
    lineEditCustomFile->setReadOnly(true);
    btnScanCustom = panelButton(gbFileImport, "btnScanCustom");
    importGrid->addWidget(cbCustomFile, 1, 0);
    importGrid->addWidget(lineEditCustomFile, 1, 1, 1, 3);
    importGrid->addWidget(btnScanCustom, 1, 4);
    cbResetAfterImport = named(new QCheckBox(gbFileImport), "cbResetAfterImport");
    // Starts checked, whereas cbResetAfterUpgrade keeps the unchecked default: an import asks for
    // a device reset unless the user opts out.
    cbResetAfterImport->setChecked(true);
    btnClear = panelButton(gbFileImport, "btnClear");
    btnClear->setProperty("class", "important");
    btnImport = panelButton(gbFileImport, "btnImport");
    btnImport->setProperty("class", "important");
    importGrid->addWidget(cbResetAfterImport, 2, 0, 1, 2);
    importGrid->addItem(new QSpacerItem(216, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 2);
    importGrid->addWidget(btnClear, 2, 3);
    importGrid->addWidget(btnImport, 2, 4);
    bottomGrid->addWidget(gbFileImport, 1, 0);
    leftColumn->addWidget(widgetLBottom);
    // Stretch 1 gives the table side the spare width; the fold column and the right panel are
    // added with 0.
    centerRow->addLayout(leftColumn, 1);

    auto *horFoldColumn = new QVBoxLayout;
    // Same centring as in the other fold row, turned by 90 degrees.
    horFoldColumn->addItem(new QSpacerItem(10, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    tbtnHorFold = named(new QToolButton(widgetCenter), "tbtnHorFold");
    tbtnHorFold->setMinimumHeight(60);
    tbtnHorFold->setMaximumWidth(18);
    tbtnHorFold->setArrowType(Qt::RightArrow);
    horFoldColumn->addWidget(tbtnHorFold);
    horFoldColumn->addItem(new QSpacerItem(10, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    centerRow->addLayout(horFoldColumn);

    widgetRight = named(new QWidget(widgetCenter), "widgetRight");
    widgetRight->setMaximumWidth(200);
    auto *rightColumn = new QVBoxLayout(widgetRight);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    auto *functions = new QGridLayout;
    // This layout has no member in the struct, so its object name is the way to find it from
    // outside, for example with findChild.
    functions->setObjectName(QStringLiteral("gridLayout_4"));
    functions->setVerticalSpacing(12);
    functions->setContentsMargins(6, 30, 6, 30);
    // The four buttons created with false stay outside the exclusive group: clicking them leaves
    // the current highlight where it is.
    btnSearchDevices = functionButton(widgetRight, "btnSearchDevices", false);
    btnDevLogin = functionButton(widgetRight, "btnDevLogin", false);
    btnIpAdress = functionButton(widgetRight, "btnIpAdress", true);
    btnApplyIpAddr = functionButton(widgetRight, "btnApplyIpAddr", true);
    btnOthers = functionButton(widgetRight, "btnOthers", true);
    btnApplyOthers = functionButton(widgetRight, "btnApplyOthers", true);
    btnSyncTime = functionButton(widgetRight, "btnSyncTime", true);
    btnReboot = functionButton(widgetRight, "btnReboot", true);
    btnSimpleRecovery = functionButton(widgetRight, "btnSimpleRecovery", true);
    btnFullRecovery = functionButton(widgetRight, "btnFullRecovery", true);
    btnImageTest = functionButton(widgetRight, "btnImageTest", true);
    btnLabelPrint = functionButton(widgetRight, "btnLabelPrint", true);
    btnImportSettings = functionButton(widgetRight, "btnImportSettings", false);
    btnExportSettings = functionButton(widgetRight, "btnExportSettings", false);
    // Full-width buttons span both columns; rows 2 and 3 pair a button with its Apply button.
    functions->addWidget(btnSearchDevices, 0, 0, 1, 2);
    functions->addWidget(btnDevLogin, 1, 0, 1, 2);
    functions->addWidget(btnIpAdress, 2, 0);
    functions->addWidget(btnApplyIpAddr, 2, 1);
    functions->addWidget(btnOthers, 3, 0);
    functions->addWidget(btnApplyOthers, 3, 1);
    // Separates the parameter rows from the actions below. With the vertical spacing of 12 the gap
    // becomes 12 + 10 + 12 = 34 instead of 12.
    functions->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed), 4, 0);
    functions->addWidget(btnSyncTime, 5, 0, 1, 2);
    functions->addWidget(btnReboot, 6, 0, 1, 2);
    functions->addWidget(btnSimpleRecovery, 7, 0, 1, 2);
    functions->addWidget(btnFullRecovery, 8, 0, 1, 2);
    functions->addWidget(btnImageTest, 9, 0, 1, 2);
    functions->addWidget(btnLabelPrint, 10, 0, 1, 2);
    functions->addWidget(btnImportSettings, 11, 0, 1, 2);
    functions->addWidget(btnExportSettings, 12, 0, 1, 2);
    rightColumn->addLayout(functions);
    line = named(new QFrame(widgetRight), "line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    rightColumn->addWidget(line);
    labBitImage = named(new QLabel(widgetRight), "labBitImage");
    // Fits the panel's maximum width of 200. The label does not scale its picture, so a larger one
    // is cut off.
    labBitImage->setFixedSize(160, 160);
    labBitImage->setAlignment(Qt::AlignCenter);
    labBitImage->setMargin(0);
    rightColumn->addWidget(labBitImage, 0, Qt::AlignHCenter);
    // Takes the leftover height, which keeps buttons and picture together at the top.
    rightColumn->addStretch(1);
    centerRow->addWidget(widgetRight);

    // Dereferences the widget pointers, so it can only run once all of them exist.
    retranslateUi(window);
    // Must come last: it searches the children existing now by object name. The name
    // "btnLabelPrint", for instance, ties that button to on_btnLabelPrint_clicked; renaming either
    // one breaks the link without a compile error.
    QMetaObject::connectSlotsByName(window);
}

// Can be called again after a translator change, as it only sets texts and leaves selections,
// check marks and paths alone. label_title, labTotal and labSelected get no text here, so their
// owner has to refresh them.
void FrmIpcQuilletForm::retranslateUi(QWidget *window)
{
    Q_UNUSED(window)
    btnMenuPrinter->setToolTip(tr("Printer Settings"));
    btnMenuSettings->setToolTip(tr("System Settings"));
    btnMenuLogin->setToolTip(tr("Login"));
    btnMenuMore->setToolTip(tr("More"));
    btnMenuMin->setToolTip(tr("Minimize"));
    btnMenuMax->setToolTip(tr("Maximize"));
    btnMenuClose->setToolTip(tr("Close"));
    lineEditFilter->setPlaceholderText(tr("Filter"));
    gbFirewareUpgrade->setTitle(tr("Fireware Upgrade"));
    label->setText(tr("Upgrade Mode"));
    // The indexes must match the entries added in setupUi; setItemText ignores an index that
    // doesn't exist.
    combUpgradeMode->setItemText(0, tr("Local Upgrade"));
    combUpgradeMode->setItemText(1, tr("Online Upgrade"));
    label_UpgradeFile->setText(tr("Upgrade File"));
    // "Scan" is used for three buttons and "Apply" for two. Sharing source text and context, they
    // also share one translation.
    btnScanUpgradeFile->setText(tr("Scan"));
    cbResetAfterUpgrade->setText(tr("Automatically reset device after successful upgrade"));
    btnUpgradeFile->setText(tr("Upgrade"));
    gbFileImport->setTitle(tr("File Import"));
    cbConfigFile->setText(tr("Config File"));
    btnScanConfig->setText(tr("Scan"));
    cbCustomFile->setText(tr("Custom File"));
    btnScanCustom->setText(tr("Scan"));
    cbResetAfterImport->setText(tr("Automatically reset device after successful operation"));
    btnClear->setText(tr("Clear"));
    btnImport->setText(tr("Import"));
    btnSearchDevices->setText(tr("Search Devices"));
    btnDevLogin->setText(tr("Device Login"));
    btnIpAdress->setText(tr("IP Address"));
    btnApplyIpAddr->setText(tr("Apply"));
    btnOthers->setText(tr("Other Parameters"));
    btnApplyOthers->setText(tr("Apply"));
    btnSyncTime->setText(tr("Sync Time"));
    btnReboot->setText(tr("Reboot"));
    btnSimpleRecovery->setText(tr("Simple Recovery"));
    btnFullRecovery->setText(tr("Full Recovery"));
    btnImageTest->setText(tr("Image Test"));
    btnLabelPrint->setText(tr("Label Print"));
    btnImportSettings->setText(tr("Import Settings"));
    btnExportSettings->setText(tr("Export Settings"));
}
