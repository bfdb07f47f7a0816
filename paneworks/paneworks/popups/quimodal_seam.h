#pragma once
// QUIModalSeam: every modal dialog the toolkit runs (message boxes, splash,
// file dialogs) goes through exec() here, so that a test can answer it in
// place of a person. GUI thread only.
#include "paneworks_global.h"

#include <functional>

class QDialog;

class PANEWORKS_EXPORT QUIModalSeam
{
  public:
    // Returned by an answerer that lets the dialog run its own modal loop
    // (after it has scheduled clicks, for example).
    static constexpr int kRunDialog = -1;

    // Receives each dialog just before it would run modally and returns the
    // dialog's result, or kRunDialog. An empty answerer removes the seam.
    using Answerer = std::function<int(QDialog *dialog)>;
    static void setAnswerer(Answerer answerer);

    // The dialog's result: the answerer's, or that of QDialog::exec().
    static int exec(QDialog *dialog);
};
