#pragma once
// FrmSystemMaintenance: the "System Maintenance" page of Other Parameters.
// Edits the automatic reboot schedule of the parameter template
// (ParamTemplate::maintenance): on/off, the day (Sunday..Saturday or every
// day) and the time. Nothing is stored before OK.
//
// Threads: GUI thread only.
#include "param_page.h"

namespace Ui
{
class FrmSystemMaintenanceClass;
}

class FrmSystemMaintenance : public ParamPage
{
    Q_OBJECT

  public:
    explicit FrmSystemMaintenance(QWidget *parent = nullptr);
    ~FrmSystemMaintenance() override;

  public slots:
    // Shows the stored record (also done by the constructor).
    void initForm();

  private slots:
    void on_btnOK_clicked();

  private:
    Ui::FrmSystemMaintenanceClass *ui;
};
