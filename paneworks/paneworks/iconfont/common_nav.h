// Uniform look of the tool buttons and layouts of a main navigation bar and a
// sub-navigation bar, for bars on top or on the left. GUI thread only.
#ifndef COMMON_NAV_H
#define COMMON_NAV_H

#include "paneworks_global.h"

#include <QIcon>
#include <QString>

class QAbstractButton;
class QLayout;
class QToolButton;
class QWidget;

class PANEWORKS_EXPORT CommonNav
{
  public:
    CommonNav &operator=(const CommonNav &) = default;
    CommonNav &operator=(CommonNav &&) = default;

    // Where the bars stand; set by the application before it builds them.
    static bool NavMainLeft;
    static bool NavSubLeft;

    static void initNavBtn(QToolButton *btn, const QString &name, const QString &text, bool sub);
    static void initNavBtnIcon(QAbstractButton *btn, const QString &svgFile, bool sub, int extra = 0);
    static void initNavLayout(QWidget *widget, QLayout *layout, bool sub);
    static void setIconBtn(QAbstractButton *btn, const QIcon &icon, int width, int height, int fontSize = 0);
};

#endif
