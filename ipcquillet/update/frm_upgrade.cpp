/*
 * Drives one upgrade from the dialog's life: showing it queues the start, progress signals move
 * the bar and at the end trigger the install, and closing it stops the client. The client must
 * live in a thread other than the GUI thread and run an event loop there, because the install call
 * blocks until that thread has answered.
 */
#include "frm_upgrade.h"

#include "app_event.h"
#include "frameless_widget.h"
#include "quihelper.h"
#include "tool_ota.h"
#include "ui_frm_upgrade.h"

#include <QCloseEvent>
#include <QMessageBox>

#include <cmath>

FrmUpgrade::FrmUpgrade(QWidget *parent, ToolOTA *client)
    : QDialog(parent), ui(new Ui::FrmUpgradeClass), client_(client ? client : ToolOTA::Instance())
{
    ui->setupUi(this);
    initForm();
    initSignalSlots();
}

FrmUpgrade::~FrmUpgrade()
{
    delete ui;
}

void FrmUpgrade::initForm()
{
    QUIHelper::setFramelessForm(this, false, false, true, false);
    framelessHelper = new FramelessWidget(this);
    framelessHelper->setWidget(this);
    framelessHelper->setTitleBar(ui->QUIWidgetTitle);
    framelessHelper->setResizeEnable(false);
    ui->QUILabIco->setVisible(false);
    ui->QUIWidgetTitle->setProperty("form", "titleBar");
    ui->QUILabTitle->setProperty("form", "titleBar");
    ui->QUIWidgetMain->setProperty("form", "context");
    ui->progressBar->setProperty("form", "context");
    ui->btnMenuClose->setProperty("class", "close");
    QUIHelper::setSvgIcon(ui->btnMenuClose, QStringLiteral(":/primary/mw_close.svg"));
    ui->QUILabTitle->setText(tr("Download"));
    setWindowTitle(QStringLiteral("IPCQuillet"));
}

// The client's signals come from its thread and are delivered queued, so both slots run on the GUI
// thread.
void FrmUpgrade::initSignalSlots()
{
    installStarted = false;
    connect(client_, &ToolOTA::sig_downloadProgress, this, &FrmUpgrade::downloadProgress);
    connect(client_, &ToolOTA::sig_abortUpgrade, this, &FrmUpgrade::onAbortUpgrade);
}

void FrmUpgrade::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    QMetaObject::invokeMethod(client_, "startUpgrade", Qt::QueuedConnection);
}

void FrmUpgrade::downloadProgress(double dltotal, double dlnow)
{
    // Nothing has arrived while the total is unknown (0) or not a number.
    if (!(dltotal > 0) || !(dlnow >= 0)) {
        return;
    }
    // Truncated, so 199 of 200 shows 99, not 100; the bound keeps the value in range if more
    // arrives than announced.
    const double percent = std::trunc(dlnow / dltotal * 100.0);
    ui->progressBar->setValue(static_cast<int>(qBound(0.0, percent, 100.0)));
    if (dlnow != dltotal || installStarted) {
        return;
    }
    // Set before the call, so a repeated final report cannot install twice. It stays set after a
    // failed install, which leaves the dialog open and is not retried.
    installStarted = true;
    bool installed = false;
    // A plain queued call could not return a result.
    QMetaObject::invokeMethod(client_, "install", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, installed));
    if (installed) {
        emit AppEvent::Instance()->sig_exitProgram();
        close();
    }
}

void FrmUpgrade::onAbortUpgrade()
{
    QUIHelper::showMessageBoxError(tr("Alert"), tr("Download failed!"), 0, true);
    close();
}

// Connected by its name in setupUi(), so the button and this slot must be renamed together.
void FrmUpgrade::on_btnMenuClose_clicked()
{
    if (QUIHelper::showMessageBoxQuestion(tr("Confirm"), tr("Are you sure you want to abort the upgrade ?")) ==
        QMessageBox::Yes) {
        close();
    }
}

void FrmUpgrade::closeEvent(QCloseEvent *event)
{
    // Runs stopUpgrade at once on the GUI thread, without waiting for the client's event loop.
    // This also happens on the close() after a successful install.
    QMetaObject::invokeMethod(client_, "stopUpgrade", Qt::DirectConnection);
    QDialog::closeEvent(event);
}
