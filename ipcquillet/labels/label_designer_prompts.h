#pragma once
// What the label designer asks of the user, behind one seam: the file
// dialogs of Load and Save As, the warning after a refused file, the tip box
// when no printer is there and the position dialog of an item. The program
// answers with Qt's file dialogs, QUIHelper's boxes and the position dialog
// in its dialog shell; tests install an object that answers from a script.
// GUI thread only.
#include <QPoint>
#include <QString>

class QWidget;

class LabelDesignerPrompts
{
  public:
    virtual ~LabelDesignerPrompts() = default;

    // Empty when cancelled.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &filter);
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &filter);
    // A modal warning box.
    virtual void warning(const QString &title, const QString &text);
    // A tip box in the corner, not full screen, text left-aligned, 5 s.
    virtual void tip(const QString &title, const QString &text);
    // The position dialog of one item (text shown read-only, position in
    // 300-dpi pixels, label size in mm); true with the accepted position.
    virtual bool editPosition(const QString &text, const QPoint &position, double widthMm, double heightMm,
                              QPoint *accepted);

    // The installed prompts, or the program's own.
    static LabelDesignerPrompts &current();
    // Tests: installs their prompts (not owned); null restores the program's.
    static void install(LabelDesignerPrompts *prompts);
};
