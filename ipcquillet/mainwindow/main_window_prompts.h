#pragma once
// What the main window asks of the user, behind one seam: message boxes,
// questions, tip boxes, file dialogs and the modal forms it opens. The
// program answers through QUIHelper's boxes, Qt's file dialogs and the forms
// in their dialog shell; tests install an object that answers from a script
// and records what was asked. GUI thread only.
#include <QString>

class QWidget;

class MainWindowPrompts
{
  public:
    // The modal forms the main window shows in their dialog shell.
    enum class Form { About, SysSettings, UserLogin, DevLogin, IpAddress, OtherSettings, Mismatch, Upgrade };

    virtual ~MainWindowPrompts() = default;

    // Modal boxes without a count-down.
    virtual void warning(const QString &title, const QString &text);
    virtual void error(const QString &title, const QString &text);
    virtual void info(const QString &title, const QString &text);
    // A QMessageBox::StandardButton value.
    virtual int question(const QString &title, const QString &text);
    // A tip box that is not full screen, text centred, fading out over 5 s.
    virtual void tip(const QString &title, const QString &text);

    // Empty when cancelled.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter);
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter);

    // Runs the form modally with parent as the calling window; the
    // QDialog::DialogCode it ended with.
    virtual int showForm(Form form, QWidget *parent);

    // The installed prompts, or the program's own.
    static MainWindowPrompts &current();
    // Tests: installs their prompts (not owned); null restores the program's.
    static void install(MainWindowPrompts *prompts);
};

// The program's forms in their dialog shell (main_window_forms.cpp); a form
// that this build does not have is logged and counts as rejected.
int runMainWindowForm(MainWindowPrompts::Form form, QWidget *parent);
