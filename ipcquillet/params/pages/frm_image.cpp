/*
 * Shows the template's image record in the widgets and, on OK, replaces it with a new record read
 * from them. Until then edits live only in the widgets.
 */
#include "frm_image.h"

#include "param_template.h"
#include "quihelper.h"
#include "ui_frm_image.h"

FrmImage::FrmImage(QWidget *parent) : QWidget(parent), ui(new Ui::FrmImageClass)
{
    ui->setupUi(this);
    initForm();
}

FrmImage::~FrmImage()
{
    delete ui;
}

void FrmImage::initForm()
{
    ui->widget->setProperty("form", "context");
    // The position is the stored value: 0 PAL, 1 NTSC. The names are standards, never translated.
    ui->comBoxVideoStandard->clear();
    ui->comBoxVideoStandard->addItem(QStringLiteral("PAL"));
    ui->comBoxVideoStandard->addItem(QStringLiteral("NTSC"));

    const KImagePara &image = paramTemplate().image;
    ui->ckFlip->setChecked(image.flip != 0);
    ui->ckMirror->setChecked(image.mirror != 0);
    // Has to come after the list is filled, because clear() drops the selection. An index above 1
    // selects nothing, and OK would then store -1.
    ui->comBoxVideoStandard->setCurrentIndex(image.ntsc);
    ui->ckLockDefaultParam->setChecked(image.lockDefault != 0);
    // The user cannot change this box, yet OK still reads it, so the stored flag is carried over.
    ui->ckLockDefaultParam->setEnabled(false);
}

void FrmImage::on_btnOK_clicked()
{
    KImagePara image;
    image.flip = ui->ckFlip->isChecked() ? 1 : 0;
    image.mirror = ui->ckMirror->isChecked() ? 1 : 0;
    image.ntsc = ui->comBoxVideoStandard->currentIndex();
    image.lockDefault = ui->ckLockDefaultParam->isChecked() ? 1 : 0;
    paramTemplate().image = image;
    QUIHelper::showMessageBoxInfo(tr("Confirm"), tr("Save Success"), 0, true);
}
