/*
 * Loads the template's image record into the widgets and on OK assigns a new record built from
 * them; the context form and the lock flag go through the ParamPage helpers.
 */
#include "frm_image.h"

#include "param_template.h"
#include "ui_frm_image.h"

FrmImage::FrmImage(QWidget *parent) : ParamPage(parent), ui(new Ui::FrmImageClass)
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
    setContextForm(ui->widget);
    // The position is the stored value: 0 PAL, 1 NTSC. The names are standards, never translated.
    ui->comBoxVideoStandard->clear();
    ui->comBoxVideoStandard->addItem(QStringLiteral("PAL"));
    ui->comBoxVideoStandard->addItem(QStringLiteral("NTSC"));

    const KImagePara &image = paramTemplate().image;
    ui->ckFlip->setChecked(image.flip != 0);
    ui->ckMirror->setChecked(image.mirror != 0);
    // Works only once both names are in the list. An ntsc of 2, for example, matches no item, so
    // currentIndex() becomes -1 and OK stores that.
    ui->comBoxVideoStandard->setCurrentIndex(image.ntsc);
    showLockDefault(ui->ckLockDefaultParam, image.lockDefault);
}

void FrmImage::on_btnOK_clicked()
{
    KImagePara image;
    image.flip = ui->ckFlip->isChecked() ? 1 : 0;
    image.mirror = ui->ckMirror->isChecked() ? 1 : 0;
    image.ntsc = ui->comBoxVideoStandard->currentIndex();
    image.lockDefault = lockDefaultOf(ui->ckLockDefaultParam);
    paramTemplate().image = image;
    showSaveSuccess();
}
