#pragma once
// FrmAudio: the "Audio" page of Other Parameters. Edits the audio settings
// of the parameter template (ParamTemplate::audio): audio input on/off and
// the input and output volumes (0..100), each shown by a slider and a spin
// box that follow each other. Nothing is stored before OK.
//
// Threads: GUI thread only.
#include "param_page.h"

namespace Ui
{
class FrmAudioClass;
}

class FrmAudio : public ParamPage
{
    Q_OBJECT

  public:
    explicit FrmAudio(QWidget *parent = nullptr);
    ~FrmAudio() override;

  public slots:
    // Shows the stored record (also done by the constructor).
    void initForm();

  private slots:
    void on_btnOK_clicked();
    // The input volume can be changed only while audio input is on.
    void on_ckAudioInputEnable_stateChanged(int state);

  private:
    void bindSliderAndSpinBox();
    void setInputVolumeEnabled(bool enabled);

    Ui::FrmAudioClass *ui;
};
