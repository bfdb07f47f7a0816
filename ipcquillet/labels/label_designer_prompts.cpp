/*
 * Answers the label designer's questions with Qt file dialogs, QUIHelper boxes and a position
 * dialog run in a shell. Callers reach these answers through current(), which prefers an installed
 * object over the built-in one. An override therefore takes effect at the next call, with no
 * change to the callers.
 */
#include "label_designer_prompts.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QVariant>

#include "frm_class.h"
#include "label_edit_dialog.h"
#include "quihelper.h"
#include "quiwidget_data.h"

namespace
{
// Returns a reference to the pointer, so install() can assign through it and current() can read
// the same slot.
LabelDesignerPrompts *&installed()
{
    static LabelDesignerPrompts *prompts = nullptr;
    return prompts;
}

constexpr int kTipSeconds = 5;
} // namespace

QString LabelDesignerPrompts::openFileName(QWidget *parent, const QString &caption, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

QString LabelDesignerPrompts::saveFileName(QWidget *parent, const QString &caption, const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, QString(), filter);
}

void LabelDesignerPrompts::warning(const QString &title, const QString &text)
{
    QUIHelper::showMessageBoxWarning(title, text, 0, true);
}

void LabelDesignerPrompts::tip(const QString &title, const QString &text)
{
    QUIHelper::showTipBox2(title, text, false, false, kTipSeconds);
}

// On cancel `*accepted` stays unwritten. The caller must pass a valid pointer, because it is not
// checked.
bool LabelDesignerPrompts::editPosition(const QString &text, const QPoint &position, double widthMm, double heightMm,
                                        QPoint *accepted)
{
    // Centred on the screen, not on the designer.
    QUIHelper::centerBaseForm = nullptr;
    FrmClass<LabelEditDialog> shell(nullptr);
    QUIWidgetData data;
    // This class has no tr() of its own, so the title is looked up under PrinterDialog's context.
    data.title = QCoreApplication::translate("PrinterDialog", "Label Position Edit");
    shell.setWidgetData(data);
    shell.form->setText(text);
    shell.form->setPosition(position);
    shell.form->setRange(widthMm, heightMm);
    if (shell.exec() != QDialog::Accepted)
        return false;
    *accepted = shell.form->position();
    return true;
}

LabelDesignerPrompts &LabelDesignerPrompts::current()
{
    static LabelDesignerPrompts program;
    // The object is borrowed, so it must be uninstalled with null before it is destroyed.
    return installed() ? *installed() : program;
}

void LabelDesignerPrompts::install(LabelDesignerPrompts *prompts)
{
    installed() = prompts;
}
