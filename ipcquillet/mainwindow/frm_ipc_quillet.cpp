/*
 * Builds the main window and handles its title bar, menus, folding panels, QR picture and closing.
 * The constructor runs initForm, initMenus and initSignalSlots in that order, because the
 * connections need the clear button and power watch that initForm creates. After that, hub, table
 * and power signals drive the slots. Whether the window accepts input is kept in one process-wide
 * flag that setWindowBusy changes together with the title icons. Closing never destroys the window
 * directly: closeEvent refuses the event and leaves the end to ProgramClosing.
 */
#include "frm_ipc_quillet.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "Logger.h"
#include "app_event.h"
#include "app_values.h"
#include "device_table_view.h"
#include "frameless_widget.h"
#include "frm_ipc_quillet_form.h"
#include "program_closing.h"
#include "param_template_defaults.h"
#include "preview_controller.h"
#include "quihelper.h"
#include "session_power_watch.h"
#include "setup_config.h"
#include "standard_table_model.h"
#include "update_client_hooks.h"

LOG_CATEGORY("main")

namespace
{
constexpr int kNormalWidth = 1363;
constexpr int kNormalHeight = 810;
constexpr int kSearchSettleMs = 3500;

// Process-wide flag behind setWindowBusy and windowBusyState; true means the window accepts input.
bool &windowEnabledState()
{
    static bool enabled = true;
    return enabled;
}
} // namespace

// The table is created before initForm, which already starts and stops its updates, and it can
// enter the layout only after setupUi has built that layout.
FrmIpcQuillet::FrmIpcQuillet(QWidget *parent) : QWidget(parent), ui(new FrmIpcQuilletForm)
{
    table = new DeviceTableView(this);
    attachPreviewWindow(table);
    // The label designer is optional: without a registered factory printerDialog stays null.
    if (LabelDesigner::factory())
        printerDialog = LabelDesigner::factory()(this);
    ui->setupUi(this);
    ui->tableLayout->addWidget(table);
    initForm();
    initMenus();
    initSignalSlots();
    // The table showed the registry before its counters were connected.
    onTableViewTotalRowsChanged(table->tableModel()->rowCount());
    // Makes the table report its checked count again, now that the signal has a receiver; the zero
    // set in initForm is replaced this way.
    table->emitCheckedRowCount();
    resetParamTemplate();
    updateApplyOthersEnabled();
}

FrmIpcQuillet::~FrmIpcQuillet()
{
    // Another window or dialog may have taken over centerBaseForm since, as FrmClass does, so it
    // is cleared only while it still points here. Otherwise it would be left pointing at a
    // destroyed window.
    if (QUIHelper::centerBaseForm == this)
        QUIHelper::centerBaseForm = nullptr;
    // The remembered state belongs to this window; a later window starts
    // enabled again.
    windowEnabledState() = true;
    // The menu was created without a parent, and setMenu on the button does not take ownership, so
    // it has to be deleted here.
    delete moreMenu;
    delete table;
    table = nullptr;
    delete ui;
}

// Despite the name, the result is true while the window is enabled and false while it is blocked.
bool FrmIpcQuillet::windowBusyState()
{
    return windowEnabledState();
}

void FrmIpcQuillet::initForm()
{
    setWindowIcon(QIcon(QStringLiteral(":/image/ipcquillet.svg")));
    ui->label_icon->setFixedSize(20, 20);
    ui->label_icon->setScaledContents(true);
    ui->label_icon->setPixmap(QIcon(QStringLiteral(":/image/ipcquillet.svg")).pixmap(20, 20));
    ui->label_title->setText(tr("IPCQuillet %1").arg(appVersionText));
    setWindowTitle(QStringLiteral("IPCQuillet"));

    for (QWidget *widget : {static_cast<QWidget *>(ui->titleBar), static_cast<QWidget *>(ui->btnMenuMin),
                            static_cast<QWidget *>(ui->btnMenuMax), static_cast<QWidget *>(ui->btnMenuSettings),
                            static_cast<QWidget *>(ui->btnMenuPrinter), static_cast<QWidget *>(ui->btnMenuLogin),
                            static_cast<QWidget *>(ui->btnMenuClose), static_cast<QWidget *>(ui->btnMenuMore),
                            static_cast<QWidget *>(ui->label_title)})
        widget->setProperty("form", "titleBar");
    // Lets eventFilter see double clicks on the title bar; the QR label gets the same filter below
    // for its left click.
    ui->titleBar->installEventFilter(this);
    ui->btnMenuLogin->setVisible(false);
    setTitleIcons(QStringLiteral(":/primary/"));

    ui->widgetRight->setProperty("form", "toolBar");
    ui->labBitImage->setProperty("form", "toolBar");
    ui->widgetLBottom->setProperty("form", "toolBar");
    ui->gbFileImport->setProperty("form", "context");
    ui->gbFirewareUpgrade->setProperty("form", "context");

    filterClearButton = new QToolButton(ui->lineEditFilter);
    filterClearButton->setProperty("func", "clear");
    filterClearButton->setToolTip(tr("Clear"));
    filterClearButton->setProperty("name", "tbtnFilterClose");
    // A child without a cursor of its own would show the text cursor of the line edit around it.
    filterClearButton->setCursor(Qt::ArrowCursor);
    auto *filterRow = new QHBoxLayout(ui->lineEditFilter);
    filterRow->setSpacing(0);
    filterRow->setContentsMargins(0, 0, 0, 0);
    // The stretch takes all free width, which keeps the button at the right end of the filter
    // field.
    filterRow->addStretch(1);
    filterRow->addWidget(filterClearButton, 0, Qt::AlignRight | Qt::AlignVCenter);
    filterClearButton->setVisible(false);

    for (QWidget *widget : {ui->widgetContext, ui->widgetHeader, static_cast<QWidget *>(ui->labSelected),
                            static_cast<QWidget *>(ui->labTotal)})
        widget->setProperty("form", "context");
    ui->tbtnHorFold->setProperty("func", "fold");
    ui->tbtnVerFold->setProperty("func", "fold");
    ui->labBitImage->installEventFilter(this);

    ui->gbFirewareUpgrade->setMinimumHeight(95);
    // The upgrade is always the local one.
    ui->label->setVisible(false);
    ui->combUpgradeMode->setVisible(false);

    resize(kNormalWidth, kNormalHeight);
    setMaximumSize(QUIHelper::deskSize());
    // Dialogs built through FrmClass replace this base with their own parent; the destructor gives
    // it up again.
    QUIHelper::centerBaseForm = this;
    QUIHelper::setFramelessForm(this, false, false, true, false);
    setProperty("canMove", false);
    framelessMover = new FramelessWidget(this);
    framelessMover->setWidget(this);
    framelessMover->setTitleBar(ui->titleBar);
    QUIHelper::showForm(this);

    table->startUpdate();
    // With automatic search on, the window starts blocked, with table updates stopped, for 3500
    // ms. With it off, the table keeps updating and the window is usable at once.
    if (SetupConfig::autoSearch.load()) {
        // Covers the search worker's first pass.
        setWindowBusy(false);
        table->stopUpdate();
        showLoadingMovie();
        // The wait is a fixed time and does not depend on devices having answered. Passing this as
        // context drops the callback if the window is destroyed before the time is up.
        QTimer::singleShot(kSearchSettleMs, this, [this] {
            QUIHelper::hideLoadingMovie();
            table->startUpdate();
            setWindowBusy(true);
        });
    }

    // Neither button has a file to work on yet. onCheckFileResult enables the upgrade button once
    // a firmware file has passed its check, and updateImportEnabled decides about the import
    // button.
    ui->btnImport->setEnabled(false);
    ui->btnUpgradeFile->setEnabled(false);
    ui->btnClear->setVisible(SetupConfig::showEraseCustom != 0);
    // Called directly because the table's signals are not connected yet; this gives both labels a
    // text from the start.
    onTableViewCheckedRowsChanged(0);
    onTableViewTotalRowsChanged(0);

    // Must exist before initSignalSlots connects to it.
    powerWatch = new SessionPowerWatch(this);
}

void FrmIpcQuillet::initMenus()
{
    // Has no parent, so the destructor deletes it.
    moreMenu = new QMenu;
    QMenu *languageMenu = moreMenu->addMenu(tr("Language"));
    auto *languages = new QActionGroup(this);
    // Exclusive, so checking one language unchecks the other.
    languages->setExclusive(true);
    const QStringList names{QStringLiteral("中文"), QStringLiteral("English")};
    for (int index = 0; index < names.size(); ++index) {
        QAction *action = languageMenu->addAction(names.at(index));
        action->setCheckable(true);
        languages->addAction(action);
        languageActions.append(action);
        // The index is captured by value and is the position in names: 0 for 中文, 1 for English.
        // Reordering names therefore changes what changeLanguage receives.
        connect(action, &QAction::triggered, this, [this, index] { changeLanguage(index); });
    }
    checkLanguageAction();
    QMenu *helpMenu = moreMenu->addMenu(tr("Help"));
    QAction *about = helpMenu->addAction(tr("About"));
    helpActions.append(about);
    connect(about, &QAction::triggered, this, [this] { showAboutDialog(); });
    ui->btnMenuMore->setMenu(moreMenu);
}

void FrmIpcQuillet::initSignalSlots()
{
    // With the default connection type, a signal emitted from a worker thread is queued and its
    // slot runs in the window's thread. A direct connection would touch widgets from the wrong
    // thread.
    IPCEvent *hub = IPCEvent::Instance();
    connect(hub, &IPCEvent::sig_cmdResult, this, &FrmIpcQuillet::onCmdResult);
    connect(hub, &IPCEvent::sig_checkFileResult, this, &FrmIpcQuillet::onCheckFileResult);
    connect(hub, &IPCEvent::sig_fileModelNotMatched, this, &FrmIpcQuillet::onFileModelNotMatched);
    connect(hub, &IPCEvent::sig_upgradeAbort, this, &FrmIpcQuillet::onUpgradeAbort);
    connect(hub, &IPCEvent::sig_importAbort, this, &FrmIpcQuillet::onImportAbort);
    connect(hub, &IPCEvent::sig_upgradeDone, this, &FrmIpcQuillet::onUpgradeDone);
    connect(hub, &IPCEvent::sig_importDone, this, &FrmIpcQuillet::onImportDone);
    // Reboot and reset share one slot, since both are handled alike: the device's row goes and the
    // search worker is told.
    connect(hub, &IPCEvent::sig_ipcRebooted, this, &FrmIpcQuillet::onIpcRebootedOrReseted);
    connect(hub, &IPCEvent::sig_ipcReseted, this, &FrmIpcQuillet::onIpcRebootedOrReseted);
    connect(table, &DeviceTableView::sig_checkedRowCountChanged, this, &FrmIpcQuillet::onTableViewCheckedRowsChanged);
    connect(table, &DeviceTableView::sig_rowCountChanged, this, &FrmIpcQuillet::onTableViewTotalRowsChanged);
    connect(table, &DeviceTableView::sig_P2PQRCodeChanged, this, &FrmIpcQuillet::onP2PQRCodeChanged);
    connect(ui->lineEditFilter, &QLineEdit::textChanged, this, &FrmIpcQuillet::onFilterTextChanged);
    // Clearing the field fires textChanged, so onFilterTextChanged then hides the button and
    // empties the table's filter; no separate reset is needed.
    connect(filterClearButton, &QToolButton::clicked, ui->lineEditFilter, &QLineEdit::clear);
    AppEvent *appEvent = AppEvent::Instance();
    connect(appEvent, &AppEvent::sig_mismatchFwToolVersion, this, &FrmIpcQuillet::onMismatchFwToolVersion);
    // An exit request takes the same way as the close button and ends in closeEvent.
    connect(appEvent, &AppEvent::sig_exitProgram, this, &QWidget::close);
    connect(appEvent, &AppEvent::sig_npcapStartupException, this, &FrmIpcQuillet::onNpcapStartupException);
    connect(powerWatch, &SessionPowerWatch::sig_suspending, this, &FrmIpcQuillet::onSystemSuspending);
    connect(powerWatch, &SessionPowerWatch::sig_resumed, this, &FrmIpcQuillet::onSystemResumed);
    connect(powerWatch, &SessionPowerWatch::sig_sessionLocked, this, &FrmIpcQuillet::onSessionLocked);
}

void FrmIpcQuillet::setTitleIcons(const QString &folder)
{
    QUIHelper::setSvgIcon(ui->btnMenuMin, folder + QStringLiteral("mw_minimize.svg"));
    // The picture follows the current window state, so switching between the normal and disabled
    // icon folders keeps the restore symbol on a maximized window.
    QUIHelper::setSvgIcon(
        ui->btnMenuMax, folder + (isMaximized() ? QStringLiteral("mw_normal.svg") : QStringLiteral("mw_maximize.svg")));
    QUIHelper::setSvgIcon(ui->btnMenuClose, folder + QStringLiteral("mw_close.svg"));
    QUIHelper::setSvgIcon(ui->btnMenuSettings, folder + QStringLiteral("mw_settings.svg"));
    QUIHelper::setSvgIcon(ui->btnMenuPrinter, folder + QStringLiteral("mw_printer.svg"));
    QUIHelper::setSvgIcon(ui->btnMenuLogin, folder + QStringLiteral("mw_login.svg"));
    QUIHelper::setSvgIcon(ui->btnMenuMore, folder + QStringLiteral("mw_menu.svg"));
}

// Takes the enabled state, not a busy state: false blocks the window, true frees it again.
void FrmIpcQuillet::setWindowBusy(bool enabled)
{
    // The early return relies on the flag matching this window, which is why the destructor sets
    // it back to true. If a window died while blocked and left false behind, the next window's
    // setWindowBusy(false) would return here without blocking anything.
    if (windowEnabledState() == enabled)
        return;
    windowEnabledState() = enabled;
    // Disabling the window disables its child widgets too, so no second batch or search can be
    // clicked while one is running.
    setEnabled(enabled);
    setTitleIcons(enabled ? QStringLiteral(":/primary/") : QStringLiteral(":/disabled/"));
}

void FrmIpcQuillet::showLoadingMovie()
{
    QUIHelper::showLoadingMovie(100, QColor(loadingMovieColor), 10, 1, 20, ui->widgetContext, false);
}

void FrmIpcQuillet::onTableViewCheckedRowsChanged(int count)
{
    ui->labSelected->setText(tr("Selected:%1").arg(count));
}

void FrmIpcQuillet::onTableViewTotalRowsChanged(int count)
{
    ui->labTotal->setText(tr("Total:%1").arg(count));
}

void FrmIpcQuillet::onP2PQRCodeChanged(const QImage &image)
{
    // A null image means there is no code to show, so the old picture must go.
    if (image.isNull()) {
        ui->labBitImage->clear();
        return;
    }
    // The aspect ratio keeps the code square: a 100x100 image in a 180x160 label becomes 160x160.
    // Fast transformation does no smoothing, so the edges between dark and light stay sharp.
    ui->labBitImage->setPixmap(
        QPixmap::fromImage(image.scaled(ui->labBitImage->size(), Qt::KeepAspectRatio, Qt::FastTransformation)));
}

void FrmIpcQuillet::on_btnMenuMin_clicked()
{
    showMinimized();
}

void FrmIpcQuillet::on_btnMenuMax_clicked()
{
    toggleMaximized();
}

void FrmIpcQuillet::on_btnMenuClose_clicked()
{
    close();
}

void FrmIpcQuillet::toggleMaximized()
{
    if (isMaximized()) {
        // isMaximized still reports the old state here, so setTitleIcons would choose the old
        // picture; the new one is named directly. The title bar is usable only while the window is
        // enabled, hence the primary folder.
        QUIHelper::setSvgIcon(ui->btnMenuMax, QStringLiteral(":/primary/mw_maximize.svg"));
        ui->btnMenuMax->setToolTip(tr("Maximize"));
        QUIHelper::showFormNormal(this, kNormalWidth, kNormalHeight);
    } else {
        QUIHelper::setSvgIcon(ui->btnMenuMax, QStringLiteral(":/primary/mw_normal.svg"));
        ui->btnMenuMax->setToolTip(tr("Normal"));
        showMaximized();
    }
}

bool FrmIpcQuillet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->titleBar && event->type() == QEvent::MouseButtonDblClick) {
        toggleMaximized();
    } else if (watched == ui->labBitImage && event->type() == QEvent::MouseButtonPress &&
               static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        QClipboard *clipboard = QApplication::clipboard();
        // Cleared before the picture is looked at, so a click while no code is shown leaves the
        // clipboard empty.
        clipboard->clear();
        const QPixmap picture = ui->labBitImage->pixmap(Qt::ReturnByValue);
        if (!picture.isNull())
            clipboard->setImage(picture.toImage());
    }
    // The base implementation returns false, so the watched widget still receives the event after
    // it was handled here.
    return QWidget::eventFilter(watched, event);
}

void FrmIpcQuillet::onSystemSuspending()
{
    showMinimized();
}

void FrmIpcQuillet::onSystemResumed()
{
    showNormal();
}

void FrmIpcQuillet::onSessionLocked()
{
    showMinimized();
}

void FrmIpcQuillet::closeEvent(QCloseEvent *event)
{
    // The window stays until the process ends, saying that the program is
    // closing; the program quits once device transfers have ended.
    event->ignore();
    // The clean-up runs for the first close request only; later requests go straight on to
    // requestClose.
    if (!ProgramClosing::instance().isClosing()) {
        QUIHelper::hideLoadingMovie();
        table->clear();
        // The first call returns the registered hook, which may be empty; the second pair of
        // parentheses runs it.
        if (UpdateClientHooks::stopUpgrade())
            UpdateClientHooks::stopUpgrade()();
    }
    // The callback receives the number of unfinished devices and puts it into the title through
    // showClosing.
    ProgramClosing::instance().requestClose([this](int unfinished) { showClosing(unfinished); });
}

void FrmIpcQuillet::showClosing(int unfinished)
{
    // Only the close button stays usable: pressing it again quits at once.
    for (QWidget *part :
         {ui->widgetCenter, static_cast<QWidget *>(ui->btnMenuPrinter), static_cast<QWidget *>(ui->btnMenuSettings),
          static_cast<QWidget *>(ui->btnMenuLogin), static_cast<QWidget *>(ui->btnMenuMore)}) {
        part->setEnabled(false);
    }
    // With 2 unfinished devices the title names the number and offers a second close; with 0 it
    // only says that the program is closing.
    ui->label_title->setText(
        unfinished > 0 ? tr("IPCQuillet is closing: %1 device(s) still upgrading or importing; close again to quit now")
                             .arg(unfinished)
                       : tr("IPCQuillet is closing..."));
    // Paints at once instead of waiting for the event loop, so the new title appears even if this
    // thread is kept busy next.
    repaint();
}

void FrmIpcQuillet::showEvent(QShowEvent *event)
{
    // Sets the mapped attribute, which Qt normally manages itself, before the base class handles
    // the event.
    setAttribute(Qt::WA_Mapped);
    QWidget::showEvent(event);
}

void FrmIpcQuillet::on_tbtnHorFold_clicked()
{
    // The arrow itself is the stored state: right means the panel is shown, so this click hides it
    // and turns the arrow left. Changing the arrow elsewhere would put it out of step with the
    // panel.
    const bool folding = ui->tbtnHorFold->arrowType() == Qt::RightArrow;
    ui->tbtnHorFold->setArrowType(folding ? Qt::LeftArrow : Qt::RightArrow);
    ui->widgetRight->setVisible(!folding);
}

void FrmIpcQuillet::on_tbtnVerFold_clicked()
{
    // Same scheme for the lower panel: down means shown, up means folded.
    const bool folding = ui->tbtnVerFold->arrowType() == Qt::DownArrow;
    ui->tbtnVerFold->setArrowType(folding ? Qt::UpArrow : Qt::DownArrow);
    ui->widgetLBottom->setVisible(!folding);
}

void FrmIpcQuillet::onFilterTextChanged(const QString &text)
{
    // The clear button is offered only while there is text to clear.
    filterClearButton->setVisible(!text.isEmpty());
    table->setFilterText(text);
}
