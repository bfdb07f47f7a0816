/*
 * Gives navigation buttons, their icons and the layouts around them one look, chosen by two shared
 * switches, one for the main bar and one for the sub bar. The sub argument picks the switch, which
 * is read when a method runs, so widgets already styled do not follow a later change. Setting a
 * plain icon and font on a button is separate and reads neither switch.
 */
#include "common_nav.h"
#include "quihelper.h"

#include <QAbstractButton>
#include <QLayout>
#include <QToolButton>

bool CommonNav::NavMainLeft = false;
bool CommonNav::NavSubLeft = false;

void CommonNav::initNavBtn(QToolButton *btn, const QString &name, const QString &text, bool sub)
{
    btn->setObjectName(name);
    btn->setText(text);
    btn->setCheckable(true);
    if (sub) {
        btn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        if (NavSubLeft) {
            btn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            btn->setMinimumHeight(30);
        } else {
            btn->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            btn->setMinimumHeight(80);
        }
    } else {
        btn->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        if (NavMainLeft) {
            btn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            btn->setMinimumWidth(115);
        } else {
            btn->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            btn->setMinimumWidth(80);
        }
    }
}

void CommonNav::initNavBtnIcon(QAbstractButton *btn, const QString &svgFile, bool sub, int extra)
{
    const bool left = sub ? NavSubLeft : NavMainLeft;
    // A left bar passes 25, 20 and 20 + extra to setSvgIcon, the other kind 40, 35 and 35 + extra.
    const int side = left ? 20 : 35;
    QUIHelper::setSvgIcon(btn, svgFile, side + 5, side, side + extra);
}

void CommonNav::initNavLayout(QWidget *widget, QLayout *layout, bool sub)
{
    const bool left = sub ? NavSubLeft : NavMainLeft;
    if (left) {
        // A bar on the left starts below the widget it sits under.
        layout->setContentsMargins(9, widget->height() + 6, 9, 9);
    } else {
        layout->setContentsMargins(3, 3, 3, 3);
    }
}

void CommonNav::setIconBtn(QAbstractButton *btn, const QIcon &icon, int width, int height, int fontSize)
{
    btn->setIconSize(QSize(width, height));
    btn->setIcon(icon);
    // A size below 1 keeps the button's font; otherwise it gets the default font at this pixel
    // size.
    if (fontSize >= 1) {
        QFont font;
        font.setPixelSize(fontSize);
        btn->setFont(font);
    }
}
