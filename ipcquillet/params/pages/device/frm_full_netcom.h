#pragma once
// FrmFullNetcom: the "Full Netcom" page of Other Parameters. Edits the
// cellular settings of the parameter template (ParamTemplate::qwt): the
// on/off switch and the IP-adaptive period. Nothing is stored before OK.
//
// Threads: GUI thread only.
#include "param_page.h"

namespace Ui
{
class FrmFullNetcomClass;
}

class FrmFullNetcom : public ParamPage
{
    Q_OBJECT

  public:
    explicit FrmFullNetcom(QWidget *parent = nullptr);
    ~FrmFullNetcom() override;

  public slots:
    // Shows the stored record (also done by the constructor).
    void initForm();

  private slots:
    void on_btnOK_clicked();

  private:
    Ui::FrmFullNetcomClass *ui;
};
