// The program's modal forms of the main window, each in its dialog shell
// with the translated title, parent the main window.
#include "main_window_prompts.h"

#include <QCoreApplication>
#include <QDialog>

#include "Logger.h"

LOG_CATEGORY("main")

namespace
{
const char *formName(MainWindowPrompts::Form form)
{
    switch (form) {
    case MainWindowPrompts::Form::About:
        return "FrmAbout";
    case MainWindowPrompts::Form::SysSettings:
        return "FrmSysSettings";
    case MainWindowPrompts::Form::UserLogin:
        return "FrmUserLogin";
    case MainWindowPrompts::Form::DevLogin:
        return "FrmDevLogin";
    case MainWindowPrompts::Form::IpAddress:
        return "FrmIPAddress";
    case MainWindowPrompts::Form::OtherSettings:
        return "FrmOtherSettings";
    case MainWindowPrompts::Form::Mismatch:
        return "FrmMismatch";
    case MainWindowPrompts::Form::Upgrade:
        return "FrmUpgrade";
    }
    return "?";
}
} // namespace

int runMainWindowForm(MainWindowPrompts::Form form, QWidget *parent)
{
    Q_UNUSED(parent)
    LOG_WARNING("(frmiqc) %s is not part of this build", formName(form));
    return QDialog::Rejected;
}
