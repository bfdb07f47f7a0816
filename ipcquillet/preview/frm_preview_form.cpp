/*
 * Builds the widget tree of the preview window: a grid without margins or spacing that holds the
 * title row above the video area. The widgets and layouts belong to the window through Qt
 * parenthood, so the form only keeps plain pointers and deletes nothing. setupUi creates and names
 * the widgets first, then sets their text, and connects the window's slots last, because both
 * later steps need widgets that already exist.
 */
#include "frm_preview_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>

namespace
{

QPushButton *titleButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumSize(30, 30);
    button->setFlat(true);
    // A QPushButton that has keyboard focus takes Space as a click, so the title buttons never
    // take focus.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

void FrmPreviewForm::setupUi(QWidget *form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("FrmPreviewClass"));
    form->resize(600, 400);
    auto *gridLayout = new QGridLayout(form);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);

    QUIWidgetTitle = new QWidget(form);
    QUIWidgetTitle->setObjectName(QStringLiteral("QUIWidgetTitle"));
    // The fixed vertical policy holds the row at its hinted height, so extra window height goes to
    // the video area.
    QUIWidgetTitle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QUIWidgetTitle->setProperty("form", QStringLiteral("titleBar"));
    auto *horizontalLayout_2 = new QHBoxLayout(QUIWidgetTitle);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(3, 0, 3, 0);
    QUILabIco = new QLabel(QUIWidgetTitle);
    QUILabIco->setObjectName(QStringLiteral("QUILabIco"));
    QUILabIco->setMaximumSize(30, 30);
    QUILabIco->setAlignment(Qt::AlignCenter);
    horizontalLayout_2->addWidget(QUILabIco);
    QUILabTitle = new QLabel(QUIWidgetTitle);
    QUILabTitle->setObjectName(QStringLiteral("QUILabTitle"));
    QUILabTitle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    horizontalLayout_2->addWidget(QUILabTitle);
    btnMenuMin = titleButton(QUIWidgetTitle, "btnMenuMin");
    btnMenuMax = titleButton(QUIWidgetTitle, "btnMenuMax");
    btnMenuClose = titleButton(QUIWidgetTitle, "btnMenuClose");
    btnMenuClose->setFixedSize(30, 30);
    btnMenuClose->setProperty("class", QStringLiteral("close"));
    horizontalLayout_2->addWidget(btnMenuMin);
    horizontalLayout_2->addWidget(btnMenuMax);
    horizontalLayout_2->addWidget(btnMenuClose);
    gridLayout->addWidget(QUIWidgetTitle, 0, 0);

    QUIWidgetMain = new QWidget(form);
    QUIWidgetMain->setObjectName(QStringLiteral("QUIWidgetMain"));
    // A plain QWidget takes no keyboard focus by default; this lets the video area get it by click
    // or Tab.
    QUIWidgetMain->setFocusPolicy(Qt::StrongFocus);
    QUIWidgetMain->setProperty("class", QStringLiteral("videoWindow"));
    QUIWidgetMain->setProperty("form", QStringLiteral("context"));
    // With this policy a right click emits customContextMenuRequested instead of calling the
    // widget's own context menu handler.
    QUIWidgetMain->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *verticalLayout_2 = new QVBoxLayout(QUIWidgetMain);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(QUIWidgetMain, 1, 0);

    retranslateUi(form);
    // Matches slots to children by object name, so it must follow the setObjectName calls.
    // Renaming a button without its on_..._clicked slot still compiles but loses the connection.
    QMetaObject::connectSlotsByName(form);
}

void FrmPreviewForm::retranslateUi(QWidget *)
{
    btnMenuClose->setToolTip(tr("Close"));
}
