#pragma once
// ParamPage: the base of every page of the "Other Parameters" dialog. A page
// edits one record of the program-wide ParamTemplate: it loads its controls
// from the record when built, changes nothing while the user edits, and
// writes the record only at its own OK (then shows "Save Success"). Its
// "Lock As Default Parameter" box shows the record's flag but is disabled:
// the flag changes only through a parameter file or a reset.
//
// A page derives from ParamPage, builds its designer form (named after the
// class with "Class" appended, holding the container `widget`,
// `ckLockDefaultParam` and `btnOK`) in its constructor, runs its initForm
// there and stores in on_btnOK_clicked. The pages are made by
// createOthersPage (others_page_list.h).
//
// Threads: GUI thread only.
#include <QWidget>

class QCheckBox;

class ParamPage : public QWidget
{
    Q_OBJECT

  public:
    explicit ParamPage(QWidget *parent = nullptr);

    // The style sheet that marks a field refused by OK.
    static QString invalidMarkStyle();
    // Marks a field red / removes the mark.
    static void markInvalid(QWidget *field);
    static void clearInvalidMark(QWidget *field);

  protected:
    // Sets "form" = "context" on the page's container widget.
    static void setContextForm(QWidget *container);
    // Shows the record's lock flag in the box and disables the box.
    static void showLockDefault(QCheckBox *box, int lockDefault);
    // The stored value of the lock box: 1 or 0.
    static int lockDefaultOf(const QCheckBox *box);
    // The modal "Save Success" box a page shows after storing.
    static void showSaveSuccess();
};
