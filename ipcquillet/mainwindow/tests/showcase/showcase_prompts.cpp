/*
 * Answers the program's dialogs without a person and prints each one handled here to stdout, apart
 * from the save dialog and the forms. Warnings and errors are also collected until takeAlerts()
 * hands them over. The open-file answer and the form handler must be set before the click that
 * needs them.
 */
#include "showcase_prompts.h"

#include <QDialog>
#include <QMessageBox>

#include <cstdio>

#include "frm_other_settings.h"

namespace
{
void show(const char *kind, const QString &title, const QString &text)
{
    std::printf("showcase: the program shows %s \"%s: %s\"\n", kind, qPrintable(title), qPrintable(text));
    // Flushed at once, so the line is not held in a buffer when stdout is a pipe or a file.
    std::fflush(stdout);
}
} // namespace

void ShowcasePrompts::warning(const QString &title, const QString &text)
{
    show("a warning", title, text);
    alerts_ << title + QStringLiteral(": ") + text;
}

void ShowcasePrompts::error(const QString &title, const QString &text)
{
    show("an error", title, text);
    alerts_ << title + QStringLiteral(": ") + text;
}

void ShowcasePrompts::info(const QString &title, const QString &text)
{
    show("a note", title, text);
}

int ShowcasePrompts::question(const QString &title, const QString &text)
{
    show("a question (answered Yes)", title, text);
    return QMessageBox::Yes;
}

void ShowcasePrompts::tip(const QString &title, const QString &text)
{
    show("a tip", title, text);
}

QString ShowcasePrompts::openFileName(QWidget *, const QString &caption, const QString &, const QString &)
{
    std::printf("showcase: \"%s\" answered with %s\n", qPrintable(caption), qPrintable(openFile_));
    std::fflush(stdout);
    return openFile_;
}

QString ShowcasePrompts::saveFileName(QWidget *, const QString &, const QString &, const QString &)
{
    // A null string is what Qt's own save dialog returns when the user cancels.
    return QString();
}

int ShowcasePrompts::showForm(Form form, QWidget *parent)
{
    if (form != Form::OtherSettings || !otherSettings_)
        return QDialog::Rejected;
    FrmOtherSettings settings(parent);
    settings.show();
    // The handler runs to its end while the form is visible; no event loop is started here, so the
    // form closes as soon as it returns.
    otherSettings_(&settings);
    settings.close();
    return QDialog::Accepted;
}

QStringList ShowcasePrompts::takeAlerts()
{
    QStringList alerts;
    // The swap empties the member, so an alert is reported once.
    alerts.swap(alerts_);
    return alerts;
}
