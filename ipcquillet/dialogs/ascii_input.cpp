/*
 * Closes two ways for non-ASCII text to be typed into a line edit: input method composition and
 * direct entry.
 */
#include "ascii_input.h"

#include <QLineEdit>
#include <QRegExp>
#include <QRegExpValidator>

void makeAsciiOnly(QLineEdit *lineEdit, QObject *validatorParent)
{
    lineEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
    // The plus needs at least one character, so an empty field counts as intermediate: the user
    // can clear it, but it is not acceptable input.
    const QRegExp ascii(QStringLiteral("[\\x0000-\\x007f]+$"), Qt::CaseSensitive);
    lineEdit->setValidator(new QRegExpValidator(ascii, validatorParent ? validatorParent : lineEdit));
}
