/*
 * Builds the label designer's whole widget tree and gives it its texts. setupUi creates each
 * widget through named or sizeBox, so it has its object name before the closing connectSlotsByName
 * call looks for it. Creation and wording are separate: the widgets are made without captions,
 * then retranslateUi fills these in. The button widths are worked out after that, because they
 * depend on the texts. Qt's parent links own the widgets, and the form keeps plain pointers for
 * the dialog to read and change them.
 */
#include "printer_dialog_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace
{
// Looks the text up under the context "PrinterDialogClass". The English source string is the key,
// so any change to its wording or punctuation misses the existing translation, and Qt then returns
// the source text itself.
QString formText(const char *text)
{
    return QCoreApplication::translate("PrinterDialogClass", text);
}

// Hands the same pointer back, so a widget can be created, named and stored in one expression with
// its exact type kept. The name must be Latin-1.
template <typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Limits are in millimetres. With one decimal, the tooltip for 1.0 and 70.0 reads "1.0-70.0".
// setDecimals comes before setRange because Qt rounds the limits to the decimals in force, and
// setRange also lifts the initial value 0 to the low limit.
QDoubleSpinBox *sizeBox(QWidget *parent, const char *name, double low, double high, double step)
{
    auto *box = named(new QDoubleSpinBox(parent), name);
    box->setDecimals(1);
    box->setRange(low, high);
    box->setSingleStep(step);
    box->setToolTip(QStringLiteral("%1-%2").arg(low, 0, 'f', 1).arg(high, 0, 'f', 1));
    return box;
}

// Caption, box and the unit "mm" in one row of a group.
void addSizeRow(QGridLayout *grid, int row, QLabel *caption, QDoubleSpinBox *box)
{
    // The columns are fixed as caption 0, box 1 and unit 2, so rows of the same grid line up.
    grid->addWidget(caption, row, 0);
    grid->addWidget(box, row, 1);
    // The unit label takes the box's parent, the group box that owns the grid. No pointer to it is
    // kept, and retranslateUi leaves "mm" as it is.
    grid->addWidget(new QLabel(QStringLiteral("mm"), box->parentWidget()), row, 2);
}

// The largest label (70 x 55 mm) in pixels at 300 dpi, with a small border.
constexpr int kPreviewWidth = 830;
// 55 mm x 300 / 25.4 is about 650 pixels and 70 mm about 827, which leaves some 3 pixels each way.
// Raise both sizes together with the limits of the label width and height boxes in setupUi, or the
// largest label no longer fits.
constexpr int kPreviewHeight = 653;
// A soft limit: setupUi raises it for a button whose size hint is wider.
constexpr int kButtonMaxWidth = 100;
} // namespace

// Meant to run once for a dialog: it installs the top layout and makes the slot connections, and a
// second call would create another set of widgets. Until it has run, the form's pointers are null.
void PrinterDialogForm::setupUi(QDialog *dialog)
{
    dialog->setObjectName(QStringLiteral("PrinterDialogClass"));
    dialog->resize(1325, 720);
    auto *outer = new QVBoxLayout(dialog);
    // Without margins and spacing the title row reaches the dialog's edges, like a window's own
    // title bar.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    QUIWidgetTitle = named(new QWidget(dialog), "QUIWidgetTitle");
    auto *titleRow = new QHBoxLayout(QUIWidgetTitle);
    titleRow->setContentsMargins(10, 0, 0, 0);
    QUILabTitle = named(new QLabel(QUIWidgetTitle), "QUILabTitle");
    btnMenuClose2 = named(new QPushButton(QUIWidgetTitle), "btnMenuClose2");
    btnMenuClose2->setFixedSize(30, 30);
    // The button stays out of the Tab order, so the keyboard focus remains with the settings
    // controls.
    btnMenuClose2->setFocusPolicy(Qt::NoFocus);
    // The stretch gives the title all spare width and keeps the close button at the right edge.
    titleRow->addWidget(QUILabTitle, 1);
    titleRow->addWidget(btnMenuClose2);
    outer->addWidget(QUIWidgetTitle);

    auto *body = new QHBoxLayout;
    outer->addLayout(body, 1);
    frame = named(new QFrame(dialog), "frame");
    frame->setFrameShape(QFrame::StyledPanel);
    auto *frameLayout = new QVBoxLayout(frame);
    frame_preview = named(new QFrame(frame), "frame_preview");
    frame_preview->setFrameShape(QFrame::StyledPanel);
    frame_preview->setFrameShadow(QFrame::Raised);
    frame_preview->setMinimumSize(kPreviewWidth, kPreviewHeight);
    // The alignment keeps the preview at its minimum size in the top left corner. Without it the
    // layout would stretch the preview as the dialog grows.
    frameLayout->addWidget(frame_preview, 0, Qt::AlignLeft | Qt::AlignTop);
    // Placed in no layout, so it keeps the position and size that code gives it. A layout would
    // override the label's real proportions.
    label_moveScope = named(new QLabel(frame_preview), "label_moveScope");
    label_moveScope->move(0, 0);
    // Spare width goes to the preview side, since the right column is added without a stretch and
    // ends at 480 pixels.
    body->addWidget(frame, 1);

    widgetRight = named(new QWidget(dialog), "widgetRight");
    widgetRight->setMaximumWidth(480);
    auto *right = new QVBoxLayout(widgetRight);
    body->addWidget(widgetRight);

    label_5 = named(new QLabel(widgetRight), "label_5");
    // A dynamic property that style sheet rules can select on. Qt matches it when the widget is
    // styled, so a later change needs the style applied again.
    label_5->setProperty("class", "warning");
    label_5->setMaximumHeight(35);
    label_5->setWordWrap(true);
    right->addWidget(label_5);

    groupBox_labelSize = named(new QGroupBox(widgetRight), "groupBox_labelSize");
    auto *sizeGrid = new QGridLayout(groupBox_labelSize);
    label_width = named(new QLabel(groupBox_labelSize), "label_width");
    // The upper limits here and for the height, 70 and 55 mm, are the ones the preview size is
    // calculated from.
    doubleSpinBox_labelWidth = sizeBox(groupBox_labelSize, "doubleSpinBox_labelWidth", 1.0, 70.0, 1);
    label_labelHeight = named(new QLabel(groupBox_labelSize), "label_labelHeight");
    doubleSpinBox_labelHeight = sizeBox(groupBox_labelSize, "doubleSpinBox_labelHeight", 1.0, 55.0, 1);
    addSizeRow(sizeGrid, 0, label_width, doubleSpinBox_labelWidth);
    addSizeRow(sizeGrid, 1, label_labelHeight, doubleSpinBox_labelHeight);
    right->addWidget(groupBox_labelSize);

    groupBox_qrCodeSize = named(new QGroupBox(widgetRight), "groupBox_qrCodeSize");
    auto *qrGrid = new QGridLayout(groupBox_qrCodeSize);
    label_qrCodeWidthHeight = named(new QLabel(groupBox_qrCodeSize), "label_qrCodeWidthHeight");
    doubleSpinBox_qrCodeWidthHeight = sizeBox(groupBox_qrCodeSize, "doubleSpinBox_qrCodeWidthHeight", 1.0, 30.0, 1);
    addSizeRow(qrGrid, 0, label_qrCodeWidthHeight, doubleSpinBox_qrCodeWidthHeight);
    right->addWidget(groupBox_qrCodeSize);

    groupBox_standardLabelContext = named(new QGroupBox(widgetRight), "groupBox_standardLabelContext");
    auto *contextGrid = new QGridLayout(groupBox_standardLabelContext);
    QWidget *g = groupBox_standardLabelContext;
    checkBox_qrCode = named(new QCheckBox(g), "checkBox_qrCode");
    checkBox_sn = named(new QCheckBox(g), "checkBox_sn");
    checkBox_date = named(new QCheckBox(g), "checkBox_date");
    checkBox_mac = named(new QCheckBox(g), "checkBox_mac");
    checkBox_showEnglish = named(new QCheckBox(g), "checkBox_showEnglish");
    contextGrid->addWidget(checkBox_qrCode, 0, 0);
    contextGrid->addWidget(checkBox_sn, 0, 1);
    contextGrid->addWidget(checkBox_date, 1, 0);
    contextGrid->addWidget(checkBox_mac, 1, 1);
    // Spans both columns, as it has no partner in its row.
    contextGrid->addWidget(checkBox_showEnglish, 2, 0, 1, 2);
    // From here each row pairs a check box with its text field. They are created in that order
    // because Qt's default Tab order follows creation, so Tab goes from a box to its own field.
    checkBox_prodectModel = named(new QCheckBox(g), "checkBox_prodectModel");
    lineEdit_prodectModel = named(new QLineEdit(g), "lineEdit_prodectModel");
    checkBox_customizeQRcode = named(new QCheckBox(g), "checkBox_customizeQRcode");
    lineEdit_customizeQRcode = named(new QLineEdit(g), "lineEdit_customizeQRcode");
    checkBox_customizeContext1 = named(new QCheckBox(g), "checkBox_customizeContext1");
    lineEdit_customizeContext1 = named(new QLineEdit(g), "lineEdit_customizeContext1");
    checkBox_customizeContext2 = named(new QCheckBox(g), "checkBox_customizeContext2");
    lineEdit_customizeContext2 = named(new QLineEdit(g), "lineEdit_customizeContext2");
    contextGrid->addWidget(checkBox_prodectModel, 3, 0);
    contextGrid->addWidget(lineEdit_prodectModel, 3, 1);
    contextGrid->addWidget(checkBox_customizeQRcode, 4, 0);
    contextGrid->addWidget(lineEdit_customizeQRcode, 4, 1);
    contextGrid->addWidget(checkBox_customizeContext1, 5, 0);
    contextGrid->addWidget(lineEdit_customizeContext1, 5, 1);
    contextGrid->addWidget(checkBox_customizeContext2, 6, 0);
    contextGrid->addWidget(lineEdit_customizeContext2, 6, 1);
    right->addWidget(groupBox_standardLabelContext);

    groupBox_2 = named(new QGroupBox(widgetRight), "groupBox_2");
    auto *fontGrid = new QGridLayout(groupBox_2);
    label_fontSize = named(new QLabel(groupBox_2), "label_fontSize");
    // The font size is a height in millimetres, not points: 2.5 mm is about 30 pixels at 300 dpi.
    // The finer step of 0.1 suits the narrow range.
    doubleSpinBox_fontSize = sizeBox(groupBox_2, "doubleSpinBox_fontSize", 1.0, 5.0, 0.1);
    addSizeRow(fontGrid, 0, label_fontSize, doubleSpinBox_fontSize);
    right->addWidget(groupBox_2);

    groupBox_printRules = named(new QGroupBox(widgetRight), "groupBox_printRules");
    auto *rulesGrid = new QGridLayout(groupBox_printRules);
    label_printCopies = named(new QLabel(groupBox_printRules), "label_printCopies");
    comboBox_printCopies = named(new QComboBox(groupBox_printRules), "comboBox_printCopies");
    // Digits need no translation, so these items get their final text here. Index 0 stands for one
    // copy and index 1 for two.
    comboBox_printCopies->addItems({QStringLiteral("1"), QStringLiteral("2")});
    label_printMode = named(new QLabel(groupBox_printRules), "label_printMode");
    comboBox_printMode = named(new QComboBox(groupBox_printRules), "comboBox_printMode");
    // Two empty entries reserve indexes 0 and 1 for retranslateUi, because setItemText does
    // nothing for an index that does not exist.
    comboBox_printMode->addItems({QString(), QString()});
    rulesGrid->addWidget(label_printCopies, 0, 0);
    rulesGrid->addWidget(comboBox_printCopies, 0, 1);
    rulesGrid->addWidget(label_printMode, 1, 0);
    rulesGrid->addWidget(comboBox_printMode, 1, 1);
    right->addWidget(groupBox_printRules);

    auto *buttons = new QHBoxLayout;
    pushButton_preview = named(new QPushButton(widgetRight), "pushButton_preview");
    pushButton_preview->setProperty("class", "important");
    pushButton_previewPrint = named(new QPushButton(widgetRight), "pushButton_previewPrint");
    pushButton_load = named(new QPushButton(widgetRight), "pushButton_load");
    pushButton_save = named(new QPushButton(widgetRight), "pushButton_save");
    pushButton_saveAs = named(new QPushButton(widgetRight), "pushButton_saveAs");
    for (QPushButton *button :
         {pushButton_preview, pushButton_previewPrint, pushButton_load, pushButton_save, pushButton_saveAs}) {
        button->setMinimumHeight(30);
        buttons->addWidget(button);
    }
    right->addLayout(buttons);
    // Takes the leftover height, so the groups and buttons stay together at the top.
    right->addStretch();

    // Must come before the width loop below, as a size hint counts the caption. A hint of 130
    // gives a limit of 130, while one of 60 gives 100.
    retranslateUi(dialog);
    // At most 100 pixels wide, unless the text needs more: a caption is
    // never cut.
    for (QPushButton *button :
         {pushButton_preview, pushButton_previewPrint, pushButton_load, pushButton_save, pushButton_saveAs})
        button->setMaximumWidth(std::max(kButtonMaxWidth, button->sizeHint().width()));
    // Connects slots such as on_pushButton_save_clicked to the child of that object name, so it
    // has to follow all naming. The match is made at run time: a renamed widget or slot still
    // compiles but is no longer connected.
    QMetaObject::connectSlotsByName(dialog);
}

// Needs the widgets from setupUi. It replaces texts only, so values, check marks and selections
// survive a repeated call.
void PrinterDialogForm::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(formText("LabelPrinter"));
    // This text is looked up under "PrinterDialog", not under formText's context, so its
    // translation is a separate entry.
    QUILabTitle->setText(QCoreApplication::translate("PrinterDialog", "PrinterSettings"));
    label_5->setText(formText("Tips: Click \"Refresh Preview\" button for parameters to take effect!"));
    groupBox_labelSize->setTitle(formText("Set The Label Size"));
    label_width->setText(formText("Width:"));
    label_labelHeight->setText(formText("Height:"));
    groupBox_qrCodeSize->setTitle(formText("Set The QR Code Size"));
    label_qrCodeWidthHeight->setText(formText("Width|Height:"));
    groupBox_standardLabelContext->setTitle(formText("Set Label Context"));
    checkBox_qrCode->setText(formText("Cloud ID QR Code"));
    checkBox_sn->setText(formText("SN"));
    checkBox_date->setText(formText("Date"));
    checkBox_mac->setText(formText("MAC"));
    checkBox_showEnglish->setText(formText("Show In English"));
    checkBox_prodectModel->setText(formText("Product Model:"));
    // The full-width colon here and in the next two captions belongs to the translation key. An
    // ASCII colon would be a different key.
    checkBox_customizeQRcode->setText(formText("Customize QR Code："));
    checkBox_customizeContext1->setText(formText("Customize Context 1："));
    checkBox_customizeContext2->setText(formText("Customize Context 2："));
    groupBox_2->setTitle(formText("Font"));
    label_fontSize->setText(formText("Font Size:"));
    groupBox_printRules->setTitle(formText("Print Rules"));
    label_printCopies->setText(formText("Copies:"));
    label_printMode->setText(formText("Mode:"));
    // Changes the entries in place, which keeps the current choice. Clearing and refilling the box
    // would lose it.
    comboBox_printMode->setItemText(0, formText("Single Column"));
    comboBox_printMode->setItemText(1, formText("Double Column"));
    pushButton_preview->setText(formText("Refresh Preview"));
    pushButton_previewPrint->setText(formText("Print"));
    pushButton_load->setText(formText("Load"));
    pushButton_save->setText(formText("Save"));
    pushButton_saveAs->setText(formText("Save As ..."));
}
