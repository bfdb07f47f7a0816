#pragma once
// QUIWidgetData: how a dialog shell (QUIWidget) shows itself: title, title
// row height, which title buttons show, modality. A plain record copied by
// value; the program fills it on the GUI thread and hands it to the shell.
#include "paneworks_global.h"

#include <QString>

struct PANEWORKS_EXPORT QUIWidgetData {
    QUIWidgetData();
    QUIWidgetData(const QUIWidgetData &) = default;
    QUIWidgetData(QUIWidgetData &&) = default;
    QUIWidgetData &operator=(const QUIWidgetData &) = default;
    QUIWidgetData &operator=(QUIWidgetData &&) = default;
    ~QUIWidgetData() = default;

    QString title;
    int titleHeight = 28;
    int titleAlignment = 0x81; // Qt::AlignLeft | Qt::AlignVCenter
    int buttonWidth = 30;
    int buttonHeight = 30;
    int iconSize = 15;
    bool menuVisible = false;
    bool minVisible = false;
    bool maxVisible = false;
    bool closeVisible = true;
    bool minHide = false; // the minimise button hides the dialog
    bool closeAll = true; // the close button also closes the main widget and the dialog
    bool reserved = true; // carried, read by nothing
    bool stayOnTop = false;
    bool modal = true;
    bool sizeGrip = false;
};
