#pragma once
// The application's settings dialog: edits seven members of SetupConfig in
// memory (setup.ini is written at a normal exit). Only the automatic update
// check takes effect at once: a real change of that switch asks the update
// client, after OK has returned, to start or stop its automatic check.
//
// Threads: GUI thread only.
#include <functional>

#include <QDialog>

namespace Ui
{
class FrmSysSettingsClass;
}

class FrmSysSettings : public QDialog
{
    Q_OBJECT

  public:
    // The update client object that receives "startAutoCheck" and
    // "stopAutoCheck" (invoked by name, queued). The program sets it when it
    // opens the update client; while it is unset or gives null, a change of
    // the switch is stored and only logged.
    using UpdateClientProvider = std::function<QObject *()>;
    static void setUpdateClientProvider(UpdateClientProvider provider);

    explicit FrmSysSettings(QWidget *parent = nullptr);
    ~FrmSysSettings() override;

    // Starts or stops the update client's automatic check according to the
    // stored SetupConfig::autoCheckUpgrade.
    static void applyAutoCheckUpgrade();

  public slots:
    void initForm();

  private slots:
    void on_btnOK_clicked();
    void on_btnCancel_clicked();

  private:
    Ui::FrmSysSettingsClass *ui;
};
