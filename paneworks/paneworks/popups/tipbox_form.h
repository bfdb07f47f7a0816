#pragma once
// The form shared by the two tip boxes: a title row (icon, title, countdown,
// close) over a body holding the tip text. Object names are the style
// sheet's. GUI thread only. Not exported.
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

class QPropertyAnimation;

struct TipBoxForm {
    QVBoxLayout *verticalLayout;
    QWidget *widgetTitle;
    QHBoxLayout *horizontalLayout_2;
    QLabel *labIco;
    QLabel *labTitle;
    QLabel *labCountDown;
    QPushButton *btnClose;
    QWidget *widgetMain;
    QVBoxLayout *verticalLayout_2;
    QLabel *labInfo;

    // closeName: "btnMenuClose" or "btnMenu_Close"; bodySpacing < 0 keeps the
    // layout's default spacing.
    void setupUi(QDialog *dialog, const char *dialogName, QSize size, const char *title, const char *closeName,
                 int bodySpacing);
};

// What both tip boxes do to their built form: style roles, frameless window
// with the close button wired to close(), the bold tip font, and the 500 ms
// slide of the window position, which is returned (owned by box).
QPropertyAnimation *initTipBoxForm(QDialog *box, TipBoxForm *ui);
