#pragma once
// FrmOSD: the "OSD" page of Other Parameters. Edits the on-screen display
// of the parameter template (ParamTemplate::osd): a master switch, the
// date-and-time title (date format, 12 or 24 hours, weekday, corner) and the
// channel-name title (text, corner). Each switch enables its own controls.
// The channel name is bounded in characters and in GBK bytes, and what is
// stored is cut at a character boundary to fit the record's text field.
// Nothing is stored before OK.
//
// Threads: GUI thread only.
#include "param_page.h"

namespace Ui
{
class FrmOSDClass;
}

class FrmOSD : public ParamPage
{
    Q_OBJECT

  public:
    explicit FrmOSD(QWidget *parent = nullptr);
    ~FrmOSD() override;

  public slots:
    // Shows the stored record (also done by the constructor).
    void initForm();

  private slots:
    void on_btnOK_clicked();
    void on_ckEnable_stateChanged(int state);
    void on_ckTimeEnable_stateChanged(int state);
    void on_ckChannelEnable_stateChanged(int state);

  private:
    void setOsdControlsEnabled(bool enabled);
    void setTimeControlsEnabled(bool enabled);
    void setChannelControlsEnabled(bool enabled);

    Ui::FrmOSDClass *ui;
};
