/*
 * Shows the version and turns two plain labels into links. initForm() installs the dialog as event
 * filter on both labels, and eventFilter() then sees their mouse presses before they do.
 */
#include "frm_about.h"

#include "app_values.h"
#include "tool_ota.h"
#include "ui_frm_about.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

FrmAbout::FrmAbout(QWidget *parent) : QDialog(parent), ui(new Ui::FrmAboutClass)
{
    ui->setupUi(this);
    initForm();
}

FrmAbout::~FrmAbout()
{
    delete ui;
}

void FrmAbout::initForm()
{
    ui->labelVersion->setText(QStringLiteral("%1 %2").arg(tr("Version:"), appVersionText));
    ui->labelCheckUpgrade->installEventFilter(this);
    ui->labelOPSSL->installEventFilter(this);
}

bool FrmAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == ui->labelCheckUpgrade) {
            // Queued, so the dialog closes without waiting for the check. The slot is found by its
            // text at run time, so the spelling here must match the one in ToolOTA.
            QMetaObject::invokeMethod(ToolOTA::Instance(), "queryLastestVersion", Qt::QueuedConnection);
            accept();
        } else if (watched == ui->labelOPSSL) {
            QDesktopServices::openUrl(QUrl(QStringLiteral("file:///%1").arg(licensesPath)));
            accept();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmAbout::showEvent(QShowEvent *event)
{
    // A label's size is also its click area, so it is fitted to the text.
    ui->labelCheckUpgrade->adjustSize();
    ui->labelOPSSL->adjustSize();
    QDialog::showEvent(event);
}
