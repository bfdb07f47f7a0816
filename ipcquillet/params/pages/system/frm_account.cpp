/*
 * Shows the template's account record and stores it again on OK, provided the password is not
 * empty. A refused password is marked red, and the mark goes once text is entered.
 */
#include "frm_account.h"

#include <QToolTip>

#include "ascii_input.h"
#include "fixed_text_field.h"
#include "param_template.h"
#include "ui_frm_account.h"

FrmAccount::FrmAccount(QWidget *parent) : ParamPage(parent), ui(new Ui::FrmAccountClass)
{
    ui->setupUi(this);
    initForm();
}

FrmAccount::~FrmAccount()
{
    delete ui;
}

void FrmAccount::initForm()
{
    const KAccountPara &account = paramTemplate().account;
    setContextForm(ui->widget);
    ui->ledUsername->setText(readFixedTextField(account.name));
    ui->ledPassword->setText(readFixedTextField(account.password));
    showLockDefault(ui->ckLockDefaultParam, account.lockDefault);
    // The disabled field still holds its text, which on_btnOK_clicked reads to carry the user name
    // into the new record.
    ui->ledUsername->setEnabled(false);
    makeAsciiOnly(ui->ledPassword);
}

void FrmAccount::on_btnOK_clicked()
{
    const QString password = ui->ledPassword->text();
    if (password.isEmpty()) {
        markInvalid(ui->ledPassword);
        QToolTip::showText(ui->ledPassword->mapToGlobal(QPoint(0, 0)), tr("PasswordEmpty!"), ui->ledPassword);
        // Leaves before the template is touched, so the stored password stays in force.
        return;
    }
    KAccountPara account;
    writeFixedTextField(account.name, ui->ledUsername->text());
    account.lockDefault = lockDefaultOf(ui->ckLockDefaultParam);
    // The device takes at most 32 bytes of password; the field keeps it to 31.
    writeFixedTextField(account.password, 33, password);
    paramTemplate().account = account;
    showSaveSuccess();
}

void FrmAccount::on_ledPassword_textChanged(const QString &text)
{
    // Emptying the field does not remove the mark, since an empty password would be refused again.
    if (!text.isEmpty()) {
        clearInvalidMark(ui->ledPassword);
    }
}
