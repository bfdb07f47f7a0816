/*
 * Copies the template's qwt record into the widgets when the page is built, and on OK builds a new
 * record from them that replaces the old one as a whole.
 */
#include "frm_full_netcom.h"

#include "param_template.h"
#include "quihelper.h"
#include "ui_frm_full_netcom.h"

FrmFullNetcom::FrmFullNetcom(QWidget *parent) : QWidget(parent), ui(new Ui::FrmFullNetcomClass)
{
    ui->setupUi(this);
    initForm();
}

FrmFullNetcom::~FrmFullNetcom()
{
    delete ui;
}

void FrmFullNetcom::initForm()
{
    ui->widget->setProperty("form", "context");
    const KQwtPara &qwt = paramTemplate().qwt;
    ui->ckFullNetcom->setChecked(qwt.enable != 0);
    // A value outside the eight periods selects nothing (stored back as -1).
    ui->comboIPAdaptive->setCurrentIndex(qwt.ipAdaptive);
    ui->ckLockDefaultParam->setChecked(qwt.lockDefault != 0);
    // Disabling only keeps the user from changing the box; isChecked() still carries the stored
    // flag through OK, as 0 or 1.
    ui->ckLockDefaultParam->setEnabled(false);
}

void FrmFullNetcom::on_btnOK_clicked()
{
    KQwtPara qwt;
    qwt.enable = ui->ckFullNetcom->isChecked() ? 1 : 0;
    qwt.ipAdaptive = ui->comboIPAdaptive->currentIndex();
    qwt.lockDefault = ui->ckLockDefaultParam->isChecked() ? 1 : 0;
    paramTemplate().qwt = qwt;
    QUIHelper::showMessageBoxInfo(tr("Confirm"), tr("Save Success"), 0, true);
}
