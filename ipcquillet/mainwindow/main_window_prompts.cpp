/*
 * Answers the main window's requests through the real dialogs unless another object has been
 * installed. Callers reach it through current(), which looks up the installed pointer on each
 * call, so a change made by install() takes effect at the next request.
 */
#include "main_window_prompts.h"

#include "quihelper.h"

#include <QFileDialog>
#include <QMessageBox>

namespace
{
// Returns a reference to the static pointer, so install() can assign through it and current()
// reads the same slot. Null means nothing is installed.
MainWindowPrompts *&installed()
{
    static MainWindowPrompts *prompts = nullptr;
    return prompts;
}

constexpr int kTipFadeSeconds = 5;
} // namespace

void MainWindowPrompts::warning(const QString &title, const QString &text)
{
    QUIHelper::showMessageBoxWarning(title, text, 0, true);
}

void MainWindowPrompts::error(const QString &title, const QString &text)
{
    QUIHelper::showMessageBoxError(title, text, 0, true);
}

void MainWindowPrompts::info(const QString &title, const QString &text)
{
    QUIHelper::showMessageBoxInfo(title, text, 0, true);
}

int MainWindowPrompts::question(const QString &title, const QString &text)
{
    return QUIHelper::showMessageBoxQuestion(title, text);
}

void MainWindowPrompts::tip(const QString &title, const QString &text)
{
    QUIHelper::showTipBox2(title, text, false, true, kTipFadeSeconds);
}

QString MainWindowPrompts::openFileName(QWidget *parent, const QString &caption, const QString &folder,
                                        const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString MainWindowPrompts::saveFileName(QWidget *parent, const QString &caption, const QString &folder,
                                        const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, folder, filter);
}

int MainWindowPrompts::showForm(Form form, QWidget *parent)
{
    return runMainWindowForm(form, parent);
}

MainWindowPrompts &MainWindowPrompts::current()
{
    // Built at the first call and kept until exit, even when an installed object is returned
    // instead.
    static MainWindowPrompts programPrompts;
    MainWindowPrompts *prompts = installed();
    return prompts ? *prompts : programPrompts;
}

// Only the pointer is kept, so the object must stay alive until another pointer or null is
// installed.
void MainWindowPrompts::install(MainWindowPrompts *prompts)
{
    installed() = prompts;
}
