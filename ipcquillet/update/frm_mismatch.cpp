/*
 * Runs one label as a link: the filter installed by initForm() catches a left press on it, queues
 * the version check and closes the dialog.
 */
#include "frm_mismatch.h"

#include "tool_ota.h"
#include "ui_frm_mismatch.h"

#include <QMouseEvent>

FrmMismatch::FrmMismatch(QWidget *parent) : QDialog(parent), ui(new Ui::FrmMismatchClass)
{
    ui->setupUi(this);
    initForm();
}

FrmMismatch::~FrmMismatch()
{
    delete ui;
}

void FrmMismatch::initForm()
{
    ui->labelCheckUpgrade->installEventFilter(this);
}

bool FrmMismatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->labelCheckUpgrade && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // The slot is looked up by name at run time; a renamed slot would still compile but no
        // longer be called.
        QMetaObject::invokeMethod(ToolOTA::Instance(), "queryLastestVersion", Qt::QueuedConnection);
        accept();
    }
    // The press is still passed on to the base class.
    return QDialog::eventFilter(watched, event);
}

void FrmMismatch::showEvent(QShowEvent *event)
{
    ui->labelTips->adjustSize();
    ui->labelCheckUpgrade->adjustSize();
    QDialog::showEvent(event);
}
