// The program's modal forms of the main window, each in its dialog shell
// with the translated title, parent the main window.
#include "main_window_prompts.h"

#include <QCoreApplication>
#include <QDialog>

#include "Logger.h"
#include "frm_about.h"
#include "frm_class.h"
#include "frm_dev_login.h"
#include "frm_ip_address.h"
#include "frm_mismatch.h"
#include "frm_other_settings.h"
#include "frm_sys_settings.h"
#include "frm_upgrade.h"
#include "frm_user_login.h"
#include "quiwidget_data.h"
#include "setup_config.h"
#include "tool_ota.h"

LOG_CATEGORY("main")

namespace
{
// Shows form T in its dialog shell, titled, modal, parent the calling window.
template <typename T> int runInShell(QWidget *parent, const char *title, int fixedWidth = 0)
{
    FrmClass<T> shell(parent);
    QUIWidgetData data;
    data.title = QCoreApplication::translate("FrmIpcQuillet", title);
    shell.setWidgetData(data);
    if (fixedWidth > 0)
        shell.setFixedWidth(fixedWidth);
    return shell.exec();
}
} // namespace

int runMainWindowForm(MainWindowPrompts::Form form, QWidget *parent)
{
    switch (form) {
    case MainWindowPrompts::Form::SysSettings:
        return runInShell<FrmSysSettings>(parent, "Settings");
    case MainWindowPrompts::Form::UserLogin:
        return runInShell<FrmUserLogin>(parent, "Login");
    case MainWindowPrompts::Form::DevLogin:
        return runInShell<FrmDevLogin>(parent, "Device Login");
    case MainWindowPrompts::Form::IpAddress:
        return runInShell<FrmIPAddress>(parent, "IP Address");
    case MainWindowPrompts::Form::OtherSettings:
        return runInShell<FrmOtherSettings>(parent, "Other Parameters");
    case MainWindowPrompts::Form::About:
        return runInShell<FrmAbout>(parent, "About");
    case MainWindowPrompts::Form::Mismatch:
        // The Chinese text is laid out for a narrower box.
        return runInShell<FrmMismatch>(parent, "Alert", SetupConfig::language == 0 ? 450 : 0);
    case MainWindowPrompts::Form::Upgrade: {
        // Has its own title row: not in the dialog shell, and no parent.
        FrmUpgrade upgrade(nullptr, ToolOTA::Instance());
        return upgrade.exec();
    }
    }
    LOG_WARNING("(frmiqc) unknown form %d", static_cast<int>(form));
    return QDialog::Rejected;
}
