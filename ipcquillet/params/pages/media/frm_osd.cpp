#include "frm_osd.h"

#include "fixed_text_field.h"
#include "param_template.h"
#include "ui_frm_osd.h"
#include "uncode_validator.h"

namespace
{
// Most characters the channel name may hold; the validator bounds its GBK bytes to the same number.
constexpr int kChannelNameMaxLength = 40;
} // namespace

FrmOSD::FrmOSD(QWidget *parent) : ParamPage(parent), ui(new Ui::FrmOSDClass)
{
    ui->setupUi(this);
    initForm();
}

FrmOSD::~FrmOSD()
{
    delete ui;
}

void FrmOSD::initForm()
{
    setContextForm(ui->widget);
    // Position = stored value; the device receives the same texts.
    ui->comBoxDateFormat->clear();
    ui->comBoxDateFormat->addItems({QStringLiteral("YYYY-MM-DD"), QStringLiteral("YYYY/MM/DD"),
                                    QStringLiteral("MM-DD-YYYY"), QStringLiteral("MM/DD/YYYY"),
                                    QStringLiteral("DD-MM-YYYY"), QStringLiteral("DD/MM/YYYY")});

    const KOSDPara &osd = paramTemplate().osd;
    ui->ckEnable->setChecked(osd.enable != 0);
    ui->ckTimeEnable->setChecked(osd.timeEnable != 0);
    ui->ckChannelEnable->setChecked(osd.textEnable != 0);
    ui->ckShowWeek->setChecked(osd.showWeek != 0);
    ui->comBoxDateFormat->setCurrentIndex(osd.dateFormat);
    ui->comBoxTimeFormat->setCurrentIndex(osd.timeFormat);
    ui->comBoxTimePosition->setCurrentIndex(osd.timePosition);

    ui->ledChannelName->setMaxLength(kChannelNameMaxLength);
    if (!ui->ledChannelName->validator()) {
        ui->ledChannelName->setValidator(new UncodeValidator(ui->ledChannelName));
    }
    // The program's own text is not validated; only the length limit cuts it.
    ui->ledChannelName->setText(readFixedTextField(osd.text));
    ui->comBoxChannelNamePosition->setCurrentIndex(osd.textPosition);

    showLockDefault(ui->ckLockDefaultParam, osd.lockDefault);

    // Each group follows its own stored switch, whatever the master switch says.
    setOsdControlsEnabled(osd.enable != 0);
    setTimeControlsEnabled(osd.timeEnable != 0);
    setChannelControlsEnabled(osd.textEnable != 0);
}

void FrmOSD::setOsdControlsEnabled(bool enabled)
{
    ui->grBoxDateTime->setEnabled(enabled);
    ui->grBoxChannelName->setEnabled(enabled);
}

void FrmOSD::setTimeControlsEnabled(bool enabled)
{
    ui->ckShowWeek->setEnabled(enabled);
    ui->labDateFormat->setEnabled(enabled);
    ui->comBoxDateFormat->setEnabled(enabled);
    ui->labTimeFormat->setEnabled(enabled);
    ui->comBoxTimeFormat->setEnabled(enabled);
    ui->labTimePosition->setEnabled(enabled);
    ui->comBoxTimePosition->setEnabled(enabled);
}

void FrmOSD::setChannelControlsEnabled(bool enabled)
{
    ui->labChannelName->setEnabled(enabled);
    ui->ledChannelName->setEnabled(enabled);
    ui->labChannelNamePosition->setEnabled(enabled);
    ui->comBoxChannelNamePosition->setEnabled(enabled);
}

void FrmOSD::on_ckEnable_stateChanged(int state)
{
    setOsdControlsEnabled(state == Qt::Checked);
}

void FrmOSD::on_ckTimeEnable_stateChanged(int state)
{
    setTimeControlsEnabled(state == Qt::Checked);
}

void FrmOSD::on_ckChannelEnable_stateChanged(int state)
{
    setChannelControlsEnabled(state == Qt::Checked);
}

void FrmOSD::on_btnOK_clicked()
{
    KOSDPara osd; // every integer 0 and the whole text field NUL
    osd.enable = ui->ckEnable->isChecked() ? 1 : 0;
    osd.timeEnable = ui->ckTimeEnable->isChecked() ? 1 : 0;
    osd.showWeek = ui->ckShowWeek->isChecked() ? 1 : 0;
    osd.textEnable = ui->ckChannelEnable->isChecked() ? 1 : 0;
    osd.dateFormat = ui->comBoxDateFormat->currentIndex();
    osd.timeFormat = ui->comBoxTimeFormat->currentIndex();
    osd.timePosition = ui->comBoxTimePosition->currentIndex();
    osd.textPosition = ui->comBoxChannelNamePosition->currentIndex();
    // Characters without a GBK form pass the GBK bound but can take more UTF-8 bytes than the
    // field holds; the name is then cut after the last whole character that fits.
    writeFixedTextField(osd.text, ui->ledChannelName->text());
    osd.lockDefault = lockDefaultOf(ui->ckLockDefaultParam);
    paramTemplate().osd = osd;
    showSaveSuccess();
}
