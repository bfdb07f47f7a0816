#pragma once
// "Device Login": asks for the device password that the main window then
// sends to every checked camera. The user name is shown but not editable;
// an empty password is refused in the dialog. Stores into the program's
// default device account (AccountSettings) only when OK succeeds.
//
// Threads: GUI thread only.
#include <QDialog>

namespace Ui
{
class FrmDevLoginClass;
}

class FrmDevLogin : public QDialog
{
    Q_OBJECT

  public:
    explicit FrmDevLogin(QWidget *parent = nullptr);
    ~FrmDevLogin() override;

  public slots:
    void initForm();

  private slots:
    void on_btnOK_clicked();
    void on_btnCancel_clicked();
    void on_ledPassword_textChanged(const QString &text);

  private:
    Ui::FrmDevLoginClass *ui;
};
