#pragma once
// "Login": edits the program's default device user name and password
// (AccountSettings) for devices found later. Both texts are stored as they
// stand when OK is pressed; Cancel stores nothing.
//
// Threads: GUI thread only.
#include <QDialog>

namespace Ui
{
class FrmUserLoginClass;
}

class FrmUserLogin : public QDialog
{
    Q_OBJECT

  public:
    explicit FrmUserLogin(QWidget *parent = nullptr);
    ~FrmUserLogin() override;

  public slots:
    void initForm();

  private slots:
    void on_btnOK_clicked();
    void on_btnCancel_clicked();

  private:
    Ui::FrmUserLoginClass *ui;
};
