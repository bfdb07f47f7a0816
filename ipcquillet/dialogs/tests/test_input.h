#pragma once
// Typing into a widget as a keyboard would, one key press per character
// (any character, not only those with a key code), so validators and length
// limits act as they do for a user. GUI thread only.
#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
    }
}
