/*
 * Shows the default device account, lets the user change its password and closes as accepted once
 * a password is present. The slots are connected by their names in setupUi, so the widgets' object
 * names and the slot names must stay in step.
 */
#include "frm_dev_login.h"

#include "account_settings.h"
#include "ascii_input.h"
#include "ui_frm_dev_login.h"

FrmDevLogin::FrmDevLogin(QWidget *parent) : QDialog(parent), ui(new Ui::FrmDevLoginClass)
{
    ui->setupUi(this);
    initForm();
}

FrmDevLogin::~FrmDevLogin()
{
    delete ui;
}

void FrmDevLogin::initForm()
{
    ui->ledUsername->setText(AccountSettings::defaultDeviceUser());
    ui->ledPassword->setText(AccountSettings::defaultDevicePassword());
    ui->ledUsername->setEnabled(false);
    makeAsciiOnly(ui->ledPassword, this);
}

void FrmDevLogin::on_btnOK_clicked()
{
    AccountSettings::setDefaultDeviceUser(ui->ledUsername->text());
    const QString password = ui->ledPassword->text();
    // An empty password leaves the dialog open with a hint, and the stored password stays as it
    // was.
    if (password.isEmpty()) {
        ui->labTips->setText(tr("PasswordEmpty!"));
        return;
    }
    AccountSettings::setDefaultDevicePassword(password);
    accept();
}

void FrmDevLogin::on_btnCancel_clicked()
{
    reject();
}

void FrmDevLogin::on_ledPassword_textChanged(const QString &text)
{
    // Removes the hint as soon as there is text again; emptying the field leaves the hint alone.
    if (!text.isEmpty()) {
        ui->labTips->clear();
    }
}
