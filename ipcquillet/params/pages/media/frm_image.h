#pragma once
// FrmImage: the "Image" page of Other Parameters. Edits the picture settings
// of the parameter template (ParamTemplate::image): flip, mirror and the
// video standard (PAL or NTSC). Nothing is stored before OK.
//
// Threads: GUI thread only.
#include "param_page.h"

namespace Ui
{
class FrmImageClass;
}

class FrmImage : public ParamPage
{
    Q_OBJECT

  public:
    explicit FrmImage(QWidget *parent = nullptr);
    ~FrmImage() override;

  public slots:
    // Shows the stored record (also done by the constructor).
    void initForm();

  private slots:
    void on_btnOK_clicked();

  private:
    Ui::FrmImageClass *ui;
};
