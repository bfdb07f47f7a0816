/*
 * Builds a small form in code and converts a label position from pixels to millimetres for editing
 * and back on OK. The constructor creates the widgets first, then locks the text field. A caller
 * fills in text, position and range, runs the dialog, and reads position() only after acceptance.
 */
#include "label_edit_dialog.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "label_units.h"

namespace
{
QString formText(const char *text)
{
    return QCoreApplication::translate("LabelEditDialogClass", text);
}

// Returns the widget it names, so creation, naming and assignment fit in one expression.
template <typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
} // namespace

LabelEditDialog::LabelEditDialog(QWidget *parent) : QDialog(parent)
{
    setupUi();
    initForm();
}

void LabelEditDialog::setupUi()
{
    setObjectName(QStringLiteral("LabelEditDialogClass"));
    resize(300, 179);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 25, 40, 25);
    auto *form = new QFormLayout;
    label_text = named(new QLabel(formText("Text:"), this), "label_text");
    lineEdit_text = named(new QLineEdit(this), "lineEdit_text");
    label_3 = named(new QLabel(formText("Pos X:"), this), "label_3");
    doubleSpinBox_posX = named(new QDoubleSpinBox(this), "doubleSpinBox_posX");
    label_4 = named(new QLabel(formText("Pos Y:"), this), "label_4");
    doubleSpinBox_posY = named(new QDoubleSpinBox(this), "doubleSpinBox_posY");
    // One decimal gives steps of 0.1 mm, a little more than one pixel (1.18 at 300 dpi).
    for (QDoubleSpinBox *box : {doubleSpinBox_posX, doubleSpinBox_posY}) {
        box->setDecimals(1);
        box->setMaximum(1000);
    }
    form->addRow(label_text, lineEdit_text);
    form->addRow(label_3, doubleSpinBox_posX);
    form->addRow(label_4, doubleSpinBox_posY);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    pushButton_ok = named(new QPushButton(formText("OK"), this), "pushButton_ok");
    pushButton_ok->setProperty("class", "important");
    pushButton_cancel = named(new QPushButton(formText("CANCEL"), this), "pushButton_cancel");
    buttons->addStretch();
    buttons->addWidget(pushButton_ok);
    buttons->addWidget(pushButton_cancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    // Must run after the buttons exist and carry their names: it finds on_pushButton_ok_clicked
    // through the object name "pushButton_ok". Renaming either side alone disconnects the button.
    QMetaObject::connectSlotsByName(this);
}

void LabelEditDialog::initForm()
{
    lineEdit_text->setReadOnly(true);
    lineEdit_text->setEnabled(false);
}

void LabelEditDialog::setText(const QString &text)
{
    lineEdit_text->setText(text);
}

// The boxes round to 0.1 mm, so pixel 3 (0.254 mm) shows as 0.3 and is accepted as pixel 4.
void LabelEditDialog::setPosition(const QPoint &pixels)
{
    const QPointF mm = labelPositionToMm(pixels);
    doubleSpinBox_posX->setValue(mm.x());
    doubleSpinBox_posY->setValue(mm.y());
}

// A 30 mm width allows 0.0 to 29.0. A value already set beyond the new range is pulled to its
// nearest end.
void LabelEditDialog::setRange(double widthMm, double heightMm)
{
    doubleSpinBox_posX->setRange(0, widthMm - 1);
    doubleSpinBox_posY->setRange(0, heightMm - 1);
    doubleSpinBox_posX->setToolTip(
        QStringLiteral("%1-%2").arg(QString::number(0.0, 'f', 1), QString::number(widthMm - 1, 'f', 1)));
    doubleSpinBox_posY->setToolTip(
        QStringLiteral("%1-%2").arg(QString::number(0.0, 'f', 1), QString::number(heightMm - 1, 'f', 1)));
}

void LabelEditDialog::on_pushButton_ok_clicked()
{
    // Stored before accept(), whose signals may lead a listener to read position().
    accepted = labelPositionToPixels(QPointF(doubleSpinBox_posX->value(), doubleSpinBox_posY->value()));
    accept();
}

void LabelEditDialog::on_pushButton_cancel_clicked()
{
    reject();
}
