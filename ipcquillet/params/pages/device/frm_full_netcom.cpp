/*
 * Carries the cellular record between the parameter template and the widgets: read when the page
 * is built, written back as a whole on OK.
 */
#include "frm_full_netcom.h"

#include "param_template.h"
#include "ui_frm_full_netcom.h"

FrmFullNetcom::FrmFullNetcom(QWidget *parent) : ParamPage(parent), ui(new Ui::FrmFullNetcomClass)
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
    setContextForm(ui->widget);
    const KQwtPara &qwt = paramTemplate().qwt;
    ui->ckFullNetcom->setChecked(qwt.enable != 0);
    // A value outside the eight periods selects nothing (stored back as -1).
    ui->comboIPAdaptive->setCurrentIndex(qwt.ipAdaptive);
    showLockDefault(ui->ckLockDefaultParam, qwt.lockDefault);
}

void FrmFullNetcom::on_btnOK_clicked()
{
    // Filled from the widgets alone, not from the stored record: any nonzero enable was shown as
    // ticked and is stored back as 1.
    KQwtPara qwt;
    qwt.enable = ui->ckFullNetcom->isChecked() ? 1 : 0;
    qwt.ipAdaptive = ui->comboIPAdaptive->currentIndex();
    qwt.lockDefault = lockDefaultOf(ui->ckLockDefaultParam);
    paramTemplate().qwt = qwt;
    showSaveSuccess();
}
