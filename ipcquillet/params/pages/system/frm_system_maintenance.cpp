#include "frm_system_maintenance.h"

#include "param_template.h"
#include "ui_frm_system_maintenance.h"

#include <QTime>

FrmSystemMaintenance::FrmSystemMaintenance(QWidget *parent) : ParamPage(parent), ui(new Ui::FrmSystemMaintenanceClass)
{
    ui->setupUi(this);
    initForm();
}

FrmSystemMaintenance::~FrmSystemMaintenance()
{
    delete ui;
}

void FrmSystemMaintenance::initForm()
{
    setContextForm(ui->widget);
    // Position = stored day: 0 Sunday .. 6 Saturday, 7 every day.
    ui->comBoxAutoRebootDay->clear();
    ui->comBoxAutoRebootDay->addItems({tr("Sunday"), tr("Monday"), tr("Tuesday"), tr("Wednesday"), tr("Thursday"),
                                       tr("Friday"), tr("Saturday"), tr("Every Day")});

    const KSystemMaintenance &maintenance = paramTemplate().maintenance;
    ui->cbAutoReboot->setChecked(maintenance.autoReboot != 0);
    ui->comBoxAutoRebootDay->setCurrentIndex(maintenance.autoRebootDay);
    // An hour or minute out of range is no time of day: the edit keeps 00:00.
    const QTime rebootTime(maintenance.autoRebootHour, maintenance.autoRebootMin, 0);
    ui->timeEditAutoRebootTime->setTime(rebootTime.isValid() ? rebootTime : QTime(0, 0, 0));
    showLockDefault(ui->ckLockDefaultParam, maintenance.lockDefault);
}

void FrmSystemMaintenance::on_btnOK_clicked()
{
    // Day and time are stored while automatic reboot is off too.
    KSystemMaintenance maintenance;
    maintenance.autoReboot = ui->cbAutoReboot->isChecked() ? 1 : 0;
    maintenance.autoRebootDay = ui->comBoxAutoRebootDay->currentIndex();
    const QTime rebootTime = ui->timeEditAutoRebootTime->time();
    maintenance.autoRebootHour = rebootTime.hour();
    maintenance.autoRebootMin = rebootTime.minute();
    maintenance.lockDefault = lockDefaultOf(ui->ckLockDefaultParam);
    paramTemplate().maintenance = maintenance;
    showSaveSuccess();
}
