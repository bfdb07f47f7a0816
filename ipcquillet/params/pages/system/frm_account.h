#pragma once
// The "User" page of Other Parameters: the password of the camera's default
// user (ParamTemplate::account); the user name is shown, not editable. An
// empty password is refused with a red mark and a tool tip.
//
// Threads: GUI thread only.
#include "param_page.h"

namespace Ui
{
class FrmAccountClass;
}

class FrmAccount : public ParamPage
{
    Q_OBJECT

  public:
    explicit FrmAccount(QWidget *parent = nullptr);
    ~FrmAccount() override;

  public slots:
    void initForm();

  private slots:
    void on_btnOK_clicked();
    void on_ledPassword_textChanged(const QString &text);

  private:
    Ui::FrmAccountClass *ui;
};
