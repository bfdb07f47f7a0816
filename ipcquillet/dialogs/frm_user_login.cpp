/*
 * Fills two fields from the default device account and, on OK, hands both texts over in one call.
 */
#include "frm_user_login.h"

#include "account_settings.h"
#include "ui_frm_user_login.h"

FrmUserLogin::FrmUserLogin(QWidget *parent) : QDialog(parent), ui(new Ui::FrmUserLoginClass)
{
    ui->setupUi(this);
    initForm();
}

FrmUserLogin::~FrmUserLogin()
{
    delete ui;
}

void FrmUserLogin::initForm()
{
    ui->lineEditUserName->setText(AccountSettings::defaultDeviceUser());
    ui->lineEditPassword->setText(AccountSettings::defaultDevicePassword());
}

void FrmUserLogin::on_btnOK_clicked()
{
    // No check is made here, so empty texts are passed on as well.
    AccountSettings::setDefaultAccount(ui->lineEditUserName->text(), ui->lineEditPassword->text());
    accept();
}

void FrmUserLogin::on_btnCancel_clicked()
{
    reject();
}
