#pragma once
// QUIConfig: the toolkit's style settings, read by the pop-ups when they lay
// themselves out (GUI thread); the application may change them at start-up.
#include "paneworks_global.h"

#include <QString>

class PANEWORKS_EXPORT QUIConfig
{
  public:
    QUIConfig &operator=(const QUIConfig &) { return *this; }
    QUIConfig &operator=(QUIConfig &&) { return *this; }

    static QString FontName;  // for the application
    static int FontSize;      // splash and tip boxes
    static QString HighColor; // for the application
    static int IconSize;      // tip boxes
    static int IconWidth;     // message and tip boxes
    static int IconHeight;    // message and tip boxes
};
