/*
 * Builds the widget tree of the PTZ panel from top to bottom: a title bar, then a content area
 * with the direction pad, the lens buttons and the preset row. setupUi() creates and names the
 * widgets, fills in the texts and connects the slots by name, in that order. The public pointers
 * let the panel add icons, preset numbers and the pad's connections afterwards. All widgets and
 * layouts belong to Qt parents, so the form frees nothing.
 */
#include "frm_ipc_ptz_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>

#include "gauge_cloud4.h"

namespace
{

// The object name decides which on_<name>_<signal> slot the button reaches, so it must match the
// slot exactly. The class property is there for style sheet selectors; a null cssClass leaves it
// unset.
QPushButton *squareButton(QWidget *parent, const char *name, int side, const char *cssClass)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(side, side);
    if (cssClass != nullptr)
        button->setProperty("class", QString::fromLatin1(cssClass));
    return button;
}

} // namespace

void FrmIpcPtzForm::setupUi(QWidget *form)
{
    // A name given by the caller before setupUi() is kept.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("FrmIpcPtzClass"));
    form->resize(185, 443);
    // The width can never grow past its starting 185 pixels, while the height of 443 is only a
    // starting value.
    form->setMaximumWidth(185);
    auto *verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(2, 2, 2, 2);

    QUIWidgetTitle = new QWidget(form);
    QUIWidgetTitle->setObjectName(QStringLiteral("QUIWidgetTitle"));
    QUIWidgetTitle->setProperty("form", QStringLiteral("titleBar"));
    auto *horizontalLayout_2 = new QHBoxLayout(QUIWidgetTitle);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(3, 0, 3, 0);
    QUILabTitle = new QLabel(QUIWidgetTitle);
    QUILabTitle->setObjectName(QStringLiteral("QUILabTitle"));
    horizontalLayout_2->addWidget(QUILabTitle);
    btnMenuClose = squareButton(QUIWidgetTitle, "btnMenuClose", 30, "close");
    horizontalLayout_2->addWidget(btnMenuClose);
    verticalLayout->addWidget(QUIWidgetTitle);

    widget = new QWidget(form);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setProperty("form", QStringLiteral("context"));
    auto *verticalLayout_2 = new QVBoxLayout(widget);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(6);
    verticalLayout_2->setContentsMargins(11, 11, 11, 11);

    gaugeCloud = new GaugeCloud4(widget);
    // The pad has no slot that follows the naming scheme; the panel connects its press and release
    // signals itself in initForm().
    gaugeCloud->setObjectName(QStringLiteral("gaugeCloud"));
    verticalLayout_2->addWidget(gaugeCloud);

    widgetPtz = new QWidget(widget);
    widgetPtz->setObjectName(QStringLiteral("widgetPtz"));
    widgetPtz->setProperty("form", QStringLiteral("context"));
    auto *gridLayout = new QGridLayout(widgetPtz);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(3, 0, 3, 0);
    auto *horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    // Without spacing the left and right button of a pair touch and look like one control. The
    // focus pair below is built the same way.
    horizontalLayout->setSpacing(0);
    btnPtzZoomIn = squareButton(widgetPtz, "btnPtzZoomIn", 28, "groupLeft");
    btnPtzZoomOut = squareButton(widgetPtz, "btnPtzZoomOut", 28, "groupRight");
    horizontalLayout->addWidget(btnPtzZoomIn);
    horizontalLayout->addWidget(btnPtzZoomOut);
    gridLayout->addLayout(horizontalLayout, 0, 0);
    // This spacer and the one in column 5 share the spare width, which keeps zoom, focus and lock
    // apart as three groups.
    gridLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    auto *horizontalLayout_3 = new QHBoxLayout();
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(0);
    btnPtzFocusIn = squareButton(widgetPtz, "btnPtzFocusIn", 28, "groupLeft");
    btnPtzFocusOut = squareButton(widgetPtz, "btnPtzFocusOut", 28, "groupRight");
    horizontalLayout_3->addWidget(btnPtzFocusIn);
    horizontalLayout_3->addWidget(btnPtzFocusOut);
    gridLayout->addLayout(horizontalLayout_3, 0, 4);
    gridLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 5);
    btnPtzFocusLock = squareButton(widgetPtz, "btnPtzFocusLock", 26, "focus_lock");
    gridLayout->addWidget(btnPtzFocusLock, 0, 7);
    verticalLayout_2->addWidget(widgetPtz);

    groupBox = new QGroupBox(widget);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setMaximumHeight(70);
    auto *horizontalLayout_5 = new QHBoxLayout(groupBox);
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    horizontalLayout_5->setSpacing(3);
    horizontalLayout_5->setContentsMargins(3, 9, 3, 3);
    // Left empty here; the panel adds the preset numbers after setupUi().
    comboPresetPos = new QComboBox(groupBox);
    comboPresetPos->setObjectName(QStringLiteral("comboPresetPos"));
    // The row needs 50 + 3 x 26 for its widgets, 3 x 3 for the gaps and 6 for the margins, 143
    // pixels in all. The outer margins leave 185 - 4 - 22 = 159, so a wider box or another button
    // soon runs out of room.
    comboPresetPos->setFixedWidth(50);
    horizontalLayout_5->addWidget(comboPresetPos);
    btnAddPresetPos = squareButton(groupBox, "btnAddPresetPos", 26, nullptr);
    btnDelPresetPos = squareButton(groupBox, "btnDelPresetPos", 26, nullptr);
    btnCallPresetPos = squareButton(groupBox, "btnCallPresetPos", 26, nullptr);
    horizontalLayout_5->addWidget(btnAddPresetPos);
    horizontalLayout_5->addWidget(btnDelPresetPos);
    horizontalLayout_5->addWidget(btnCallPresetPos);
    verticalLayout_2->addWidget(groupBox);
    // Takes up spare height below the preset group, so that a taller panel does not pull the group
    // apart from the buttons.
    verticalLayout_2->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    verticalLayout->addWidget(widget);

    // Writes through the widget pointers, so it can run only after all of them have been created.
    retranslateUi(form);
    // Finds children by object name, so it has to come after every widget is named and placed
    // under the form. It must run once only: a second call would connect the slots again and send
    // each command twice.
    QMetaObject::connectSlotsByName(form);
}

void FrmIpcPtzForm::retranslateUi(QWidget *)
{
    // The panel sets this title again in initForm() under its own context, FrmIpcPtz, and that
    // later text is the one shown at first.
    QUILabTitle->setText(tr("PTZ Control"));
    btnPtzZoomIn->setToolTip(tr("Zoom In"));
    btnPtzZoomOut->setToolTip(tr("Zoom Out"));
    btnPtzFocusIn->setToolTip(tr("Focus Forward"));
    btnPtzFocusOut->setToolTip(tr("Focus Backward"));
    btnPtzFocusLock->setToolTip(tr("Focus Lock"));
    groupBox->setTitle(tr("Preset Position"));
    btnAddPresetPos->setToolTip(tr("Add"));
    btnDelPresetPos->setToolTip(tr("Delete"));
    btnCallPresetPos->setToolTip(tr("Execute"));
}
