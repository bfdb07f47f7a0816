#include "frm_audio.h"

#include "param_template.h"
#include "ui_frm_audio.h"

FrmAudio::FrmAudio(QWidget *parent) : ParamPage(parent), ui(new Ui::FrmAudioClass)
{
    ui->setupUi(this);
    bindSliderAndSpinBox();
    initForm();
}

FrmAudio::~FrmAudio()
{
    delete ui;
}

void FrmAudio::bindSliderAndSpinBox()
{
    // setValue does not signal an unchanged value, so the pair settles after one round.
    connect(ui->hsliderAudioInputVol, &QSlider::valueChanged, ui->sbAudioInputVol, &QSpinBox::setValue);
    connect(ui->sbAudioInputVol, qOverload<int>(&QSpinBox::valueChanged), ui->hsliderAudioInputVol, &QSlider::setValue);
    connect(ui->hsliderAudioOutputVol, &QSlider::valueChanged, ui->sbAudioOutputVol, &QSpinBox::setValue);
    connect(ui->sbAudioOutputVol, qOverload<int>(&QSpinBox::valueChanged), ui->hsliderAudioOutputVol,
            &QSlider::setValue);
}

void FrmAudio::initForm()
{
    setContextForm(ui->widget);
    const KAudioPara &audio = paramTemplate().audio;
    ui->ckAudioInputEnable->setChecked(audio.enable != 0);
    // Volumes outside 0..100 (from a parameter file) are shown, and so stored, at the nearer bound.
    ui->hsliderAudioInputVol->setValue(audio.inputVolume);
    ui->sbAudioInputVol->setValue(audio.inputVolume);
    ui->hsliderAudioOutputVol->setValue(audio.outputVolume);
    ui->sbAudioOutputVol->setValue(audio.outputVolume);
    showLockDefault(ui->ckLockDefaultParam, audio.lockDefault);
    setInputVolumeEnabled(audio.enable != 0);
}

void FrmAudio::setInputVolumeEnabled(bool enabled)
{
    ui->hsliderAudioInputVol->setEnabled(enabled);
    ui->sbAudioInputVol->setEnabled(enabled);
}

void FrmAudio::on_ckAudioInputEnable_stateChanged(int state)
{
    setInputVolumeEnabled(state == Qt::Checked);
}

void FrmAudio::on_btnOK_clicked()
{
    KAudioPara audio;
    audio.enable = ui->ckAudioInputEnable->isChecked() ? 1 : 0;
    // Stored while input is off too, so switching it on later brings the volume back.
    audio.inputVolume = ui->hsliderAudioInputVol->value();
    audio.outputVolume = ui->hsliderAudioOutputVol->value();
    audio.lockDefault = lockDefaultOf(ui->ckLockDefaultParam);
    paramTemplate().audio = audio;
    showSaveSuccess();
}
