// The label designer: construction, the controls and the settings, the
// preview, the position dialog, Load, Save and Save As.
#include "printer_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDoubleSpinBox>
#include <QFont>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>

#include "Logger.h"
#include "config_files.h"
#include "frameless_widget.h"
#include "label_designer_prompts.h"
#include "label_units.h"
#include "move_widget_helper.h"
#include "printer_config.h"
#include "printer_dialog_form.h"
#include "qr_code_image.h"
#include "quihelper.h"

LOG_CATEGORY("main")

namespace
{
const QColor kQRLightColor(177, 177, 177);
const QColor kCustomQRDarkColor(200, 0, 0);
const char *const kPrinterFileFilter = "Printer INI (*.ini)";
} // namespace

// Sample data for a preview without a device. The set isDefault flag makes setLabelData() build
// this record afresh instead of copying the one it is given.
LabelPrintData defaultLabelPrintData()
{
    LabelPrintData data;
    data.qrText = QStringLiteral("QR Code");
    data.serialNumber = QStringLiteral("0123456789");
    data.mac.clear();
    data.isDefault = true;
    return data;
}

// The order matters: the form must exist before the item labels are placed in its frame, and the
// settings must be loaded and limited before the preview and the controls are filled from them.
PrinterDialog::PrinterDialog(QWidget *parent) : QDialog(parent), ui(new PrinterDialogForm)
{
    printer = new QPrinter(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::NativeFormat);
    labelData = defaultLabelPrintData();

    ui->setupUi(this);
    initForm();

    // Fills the static PrinterConfig members that the next line copies, so the two calls cannot be
    // swapped.
    loadPrinterConfig(kPrinterConfigFile);
    settings = LabelSettings::fromPrinterConfig();
    // Before any printer file was written every size is 0: the controls'
    // smallest values keep the label area and a printed page non-empty.
    settings.limitToControlRanges();

    // The loop index is the LabelItemIndex value, so items[LabelItemMac] is the label named
    // "labelItem3".
    for (int i = 0; i < LabelItemCount; ++i) {
        LabelItem &item = items[static_cast<size_t>(i)];
        item.label = new QLabel(ui->frame_preview);
        item.label->setObjectName(QStringLiteral("labelItem%1").arg(i));
        // With this policy a right click emits customContextMenuRequested, which is used below to
        // open the position dialog instead of a menu.
        item.label->setContextMenuPolicy(Qt::CustomContextMenu);
        item.label->hide();
        item.mover = new MoveWidgetHelper(this);
        item.mover->setWidget(item.label, ui->label_moveScope);
        // `i` is captured by value because the loop variable is gone by the time the user clicks.
        connect(item.label, &QLabel::customContextMenuRequested, this, [this, i] { editItemPosition(i); });
    }

    resizeLabelArea();
    refreshPreview();
    settingsToWidgets();
    connect(this, &PrinterDialog::signalUpdateParam, this, &PrinterDialog::refreshPreview);
    connect(this, &PrinterDialog::signalPrint, this, &PrinterDialog::printImpl);
}

// The printer and the form are held by plain pointers without a QObject parent, so they are
// deleted by hand.
PrinterDialog::~PrinterDialog()
{
    delete printer;
    delete ui;
}

// Needs the widgets made by setupUi(), so it runs after it.
void PrinterDialog::initForm()
{
    QUIHelper::setFramelessForm(this, false, false, true, false);
    framelessHelper = new FramelessWidget(this);
    framelessHelper->setWidget(this);
    framelessHelper->setTitleBar(ui->QUIWidgetTitle);
    framelessHelper->setResizeEnable(false);
    ui->QUIWidgetTitle->setProperty("form", "titleBar");
    ui->QUILabTitle->setProperty("form", "titleBar");
    ui->btnMenuClose2->setProperty("class", "close");
    ui->frame->setProperty("form", "context");
    ui->frame_preview->setProperty("form", "context");
    ui->label_moveScope->setProperty("form", "context2");
    ui->widgetRight->setProperty("form", "toolBar");
    QUIHelper::setSvgIcon(ui->btnMenuClose2, QStringLiteral(":/primary/mw_close.svg"));
    setWindowTitle(QStringLiteral("LabelPrinter"));
    // setWindowFlags() replaces the whole set of flags, so any flag that has to stay must be
    // listed here.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
}

// When isDefault is set, the other fields of `data` are ignored. The signal reaches
// refreshPreview() directly, so on the GUI thread the preview is up to date when this returns.
void PrinterDialog::setLabelData(const LabelPrintData &data)
{
    labelData = data.isDefault ? defaultLabelPrintData() : data;
    emit signalUpdateParam();
}

// Filling the controls first discards edits that were never applied. Reading them back then brings
// the settings to what the controls can hold and redraws the preview, which also renews the date.
void PrinterDialog::showDialog()
{
    settingsToWidgets();
    applyWidgetsToSettings();
    QUIHelper::setFormInCenter(this);
    QUIHelper::showForm(this);
}

void PrinterDialog::settingsToWidgets()
{
    ui->doubleSpinBox_labelWidth->setValue(settings.labelWidth);
    ui->doubleSpinBox_labelHeight->setValue(settings.labelHeight);
    ui->doubleSpinBox_qrCodeWidthHeight->setValue(settings.qrcodeWidthHeight);
    ui->checkBox_qrCode->setChecked(settings.qrcodeChecked);
    ui->checkBox_sn->setChecked(settings.snChecked);
    ui->checkBox_date->setChecked(settings.dateChecked);
    ui->checkBox_mac->setChecked(settings.macChecked);
    ui->checkBox_showEnglish->setChecked(settings.showInEnglish);
    ui->checkBox_prodectModel->setChecked(settings.productModelChecked);
    ui->lineEdit_prodectModel->setText(settings.productModelContext);
    ui->checkBox_customizeQRcode->setChecked(settings.customizeQRcodeChecked);
    ui->lineEdit_customizeQRcode->setText(settings.customizeQRcodeContext);
    ui->checkBox_customizeContext1->setChecked(settings.customizeChecked1);
    ui->lineEdit_customizeContext1->setText(settings.customizeContext1);
    ui->checkBox_customizeContext2->setChecked(settings.customizeChecked2);
    ui->lineEdit_customizeContext2->setText(settings.customizeContext2);
    ui->doubleSpinBox_fontSize->setValue(settings.fontSize);
    // Index 0 is single row and index 1 is double row; applyWidgetsToSettings() relies on the same
    // order.
    ui->comboBox_printMode->setCurrentIndex(settings.doubleRow ? 1 : 0);
    // Copies 1 and 2 map to indexes 0 and 1. Limiting the settings beforehand matters, as 0 copies
    // would give index -1, which selects nothing.
    ui->comboBox_printCopies->setCurrentIndex(settings.copies - 1);
}

// Takes over all controls and then rebuilds the preview. This is the counterpart of
// settingsToWidgets(), and a new control has to be added to both.
void PrinterDialog::applyWidgetsToSettings()
{
    settings.labelWidth = ui->doubleSpinBox_labelWidth->value();
    settings.labelHeight = ui->doubleSpinBox_labelHeight->value();
    settings.qrcodeWidthHeight = ui->doubleSpinBox_qrCodeWidthHeight->value();
    settings.qrcodeChecked = ui->checkBox_qrCode->isChecked();
    settings.snChecked = ui->checkBox_sn->isChecked();
    settings.dateChecked = ui->checkBox_date->isChecked();
    settings.macChecked = ui->checkBox_mac->isChecked();
    settings.showInEnglish = ui->checkBox_showEnglish->isChecked();
    settings.productModelChecked = ui->checkBox_prodectModel->isChecked();
    settings.productModelContext = ui->lineEdit_prodectModel->text();
    settings.customizeQRcodeChecked = ui->checkBox_customizeQRcode->isChecked();
    settings.customizeQRcodeContext = ui->lineEdit_customizeQRcode->text();
    settings.customizeChecked1 = ui->checkBox_customizeContext1->isChecked();
    settings.customizeContext1 = ui->lineEdit_customizeContext1->text();
    settings.customizeChecked2 = ui->checkBox_customizeContext2->isChecked();
    settings.customizeContext2 = ui->lineEdit_customizeContext2->text();
    settings.fontSize = ui->doubleSpinBox_fontSize->value();
    settings.doubleRow = ui->comboBox_printMode->currentIndex() == 1;
    settings.copies = ui->comboBox_printCopies->currentIndex() + 1;
    // Must come before refreshPreview(), which moves shown labels to the stored positions and
    // would otherwise undo what the user has dragged.
    storeItemPositions();
    resizeLabelArea();
    refreshPreview();
}

// The labels' places in the preview are the source of the stored positions. They are copied
// without conversion because one preview pixel stands for one 300-dpi dot.
void PrinterDialog::storeItemPositions()
{
    settings.qrcodePos = items[LabelItemDeviceQRCode].label->pos();
    settings.snPos = items[LabelItemSerialNumber].label->pos();
    settings.datePos = items[LabelItemDate].label->pos();
    settings.productModelPos = items[LabelItemProductModel].label->pos();
    settings.macPos = items[LabelItemMac].label->pos();
    settings.customizeQRcodePos = items[LabelItemCustomQRCode].label->pos();
    settings.customizePos1 = items[LabelItemCustomText1].label->pos();
    settings.customizePos2 = items[LabelItemCustomText2].label->pos();
}

// A label of 30 x 15 mm gives an area of 354 x 177 pixels.
void PrinterDialog::resizeLabelArea()
{
    ui->label_moveScope->resize(labelSizeToPixels(settings.labelWidth), labelSizeToPixels(settings.labelHeight));
}

// Rebuilds all eight items from the settings and the label data, without reading the controls.
// Control edits therefore show only after applyWidgetsToSettings().
void PrinterDialog::refreshPreview()
{
    snCaption = settings.showInEnglish ? QStringLiteral("SN:") : QStringLiteral("序列号:");
    modelCaption = settings.showInEnglish ? QStringLiteral("Model:") : QStringLiteral("产品型号:");
    macCaption = settings.showInEnglish ? QStringLiteral("MAC:") : QStringLiteral("物理地址:");

    // The placeholder is written into labelData itself, so it stays the content until
    // setLabelData() brings new data.
    if (settings.qrcodeChecked && labelData.qrText.isEmpty())
        labelData.qrText = QStringLiteral("QR Code");
    showQRItem(LabelItemDeviceQRCode, settings.qrcodeChecked, settings.qrcodePos, labelData.qrText, Qt::black);

    showTextItem(LabelItemSerialNumber, settings.snChecked, settings.snPos,
                 QStringLiteral("%1 %2").arg(snCaption, labelData.serialNumber));
    showTextItem(LabelItemDate, settings.dateChecked, settings.datePos,
                 QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    showTextItem(LabelItemMac, settings.macChecked, settings.macPos,
                 QStringLiteral("%1 %2").arg(macCaption, labelData.mac));
    showTextItem(LabelItemProductModel, settings.productModelChecked, settings.productModelPos,
                 QStringLiteral("%1 %2").arg(modelCaption, settings.productModelContext));

    showQRItem(LabelItemCustomQRCode, settings.customizeQRcodeChecked, settings.customizeQRcodePos,
               settings.customizeQRcodeContext, kCustomQRDarkColor);

    showTextItem(LabelItemCustomText1, settings.customizeChecked1, settings.customizePos1, settings.customizeContext1);
    showTextItem(LabelItemCustomText2, settings.customizeChecked2, settings.customizePos2, settings.customizeContext2);
}

// `enabled` records the user's choice, not visibility: it stays true when no picture could be made
// from the content. The label is hidden in that case so that no earlier picture remains on view.
void PrinterDialog::showQRItem(int index, bool on, const QPoint &pos, const QString &content, const QColor &dark)
{
    LabelItem &item = items[static_cast<size_t>(index)];
    item.enabled = on;
    item.kind = LabelItemQRCode;
    item.text = content;
    QImage picture;
    if (!on || !createQRCodeImage(content, kQRLightColor, dark, picture)) {
        item.label->hide();
        return;
    }
    item.label->move(pos);
    const int side = labelSizeToPixels(settings.qrcodeWidthHeight);
    item.label->resize(side, side);
    // The fast scaling picks nearest pixels, so the squares keep hard edges instead of blurring
    // into shades between dark and light. With 8 mm the side is 94 pixels.
    item.label->setPixmap(
        QPixmap::fromImage(picture.scaled(item.label->size(), Qt::KeepAspectRatio, Qt::FastTransformation)));
    item.label->show();
}

// For an item that is off, the label is only hidden, so item.text keeps the text it last showed,
// or stays empty if it was never on.
void PrinterDialog::showTextItem(int index, bool on, const QPoint &pos, const QString &text)
{
    LabelItem &item = items[static_cast<size_t>(index)];
    item.enabled = on;
    item.kind = LabelItemText;
    if (on) {
        item.label->setText(text);
        item.label->adjustSize();
        setItemFont(item.label, settings.fontSize);
        item.label->move(pos);
        // Fits the label again, because the font set above changes the space the text needs.
        item.label->adjustSize();
        item.label->show();
    } else {
        item.label->hide();
    }
    item.text = item.label->text();
}

void PrinterDialog::setItemFont(QWidget *widget, double sizeMm)
{
    QFont font(QStringLiteral("Microsoft YaHei"));
    // A pixel size keeps the text true to the label's scale whatever the screen's resolution: 2.0
    // mm gives 23 pixels. QFont does not accept a size of 0, hence the minimum of 1.
    font.setPixelSize(std::max(1, labelSizeToPixels(sizeMm)));
    widget->setFont(font);
}

// Starts from the label's current place, so a position just dragged is what the dialog shows. On
// cancel nothing moves.
void PrinterDialog::editItemPosition(int index)
{
    if (index < 0 || index >= LabelItemCount)
        return;
    LabelItem &item = items[static_cast<size_t>(index)];
    QPoint accepted;
    if (!LabelDesignerPrompts::current().editPosition(item.text, item.label->pos(), settings.labelWidth,
                                                      settings.labelHeight, &accepted))
        return;
    item.label->move(accepted);
    // Stores the positions of all items, not just this one, so earlier drags of the others are
    // kept too.
    storeItemPositions();
}

void PrinterDialog::on_pushButton_preview_clicked()
{
    applyWidgetsToSettings();
}

void PrinterDialog::on_pushButton_previewPrint_clicked()
{
    printImpl();
}

void PrinterDialog::on_pushButton_load_clicked()
{
    const QString path =
        LabelDesignerPrompts::current().openFileName(this, tr("File"), QLatin1String(kPrinterFileFilter));
    if (path.isEmpty())
        return;
    LabelSettings loaded;
    QString error;
    // A refused file leaves the settings, PrinterConfig and the preview as they were.
    if (!readLabelSettingsFile(path, &loaded, &error)) {
        LOG_ERROR("(ptdlg) load %s refused: %s", qUtf8Printable(path), qUtf8Printable(error));
        LabelDesignerPrompts::current().warning(tr("Alert"), error);
        return;
    }
    // PrinterConfig takes the values as read, while the designer's copy is limited afterwards: a
    // width of 100 stays 100 there and becomes 70 here.
    loaded.toPrinterConfig();
    settings = loaded;
    settings.limitToControlRanges();
    resizeLabelArea();
    refreshPreview();
    settingsToWidgets();
}

void PrinterDialog::on_pushButton_save_clicked()
{
    // The same file the constructor loads, so a saved layout is back when the designer is next
    // created.
    saveTo(kPrinterConfigFile);
}

void PrinterDialog::on_pushButton_saveAs_clicked()
{
    const QString path =
        LabelDesignerPrompts::current().saveFileName(this, tr("File"), QLatin1String(kPrinterFileFilter));
    if (path.isEmpty())
        return;
    saveTo(path);
}

// Writes `settings` as it stands, without reading the controls first. Success is silent; a failure
// is logged and shown to the user.
void PrinterDialog::saveTo(const QString &path)
{
    QString error;
    if (writeLabelSettingsFile(path, settings, &error))
        return;
    LOG_ERROR("(ptdlg) save %s failed: %s", qUtf8Printable(path), qUtf8Printable(error));
    LabelDesignerPrompts::current().warning(tr("Alert"), error);
}

void PrinterDialog::on_btnMenuClose2_clicked()
{
    // Only hides the dialog, so the object keeps its settings and label data for the next
    // showDialog().
    hide();
}

void PrinterDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape goes through close() and so through the close event. The return keeps QDialog's own
    // Escape handling from running as well.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}
