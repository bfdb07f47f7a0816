// The label designer's preview and its settings: label area and QR sizes,
// captions, the custom QR code in dark red, hidden items, dragging limited
// to the label, the position dialog, Refresh Preview, Load, Save, Save As.
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app_test_environment.h"
#include "label_test_support.h"
#include "printer_config.h"
#include "printer_dialog.h"
#include "printer_dialog_form.h"

namespace
{
// Runs each test with scripted prompts, so no modal window can block it, and with known
// program-wide settings. The dialog is not built in SetUp, because it takes its starting settings
// when constructed and some tests change them first.
class PrinterDialogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        LabelDesignerPrompts::install(&prompts);
        useProgramPrinterSettings(testLabelSettings());
    }
    void TearDown() override
    {
        // The dialog goes first, while the prompts it may ask are still installed. The
        // program-wide settings are static and would otherwise leak into the next test.
        dialog.reset();
        LabelDesignerPrompts::install(nullptr);
        PrinterConfig::resetToDefaults();
    }
    // Call this after the settings are in place. The reference is valid until the next make() or
    // TearDown.
    PrinterDialog &make()
    {
        dialog = std::make_unique<PrinterDialog>();
        return *dialog;
    }
    // Needs a dialog from make(), as the pointer is null before that.
    QLabel *itemLabel(int index) const { return dialog->item(index).label; }

    ScriptedLabelPrompts prompts;
    std::unique_ptr<PrinterDialog> dialog;
};

// The colour of the picture's first dark module (the finder pattern's corner).
QRgb cornerColour(const QLabel *label)
{
    // Relies on the code being drawn without a light border, so that (1, 1) already lies in the
    // top left module.
    return label->pixmap(Qt::ReturnByValue).toImage().pixel(1, 1);
}
} // namespace

TEST_F(PrinterDialogTest, PreviewShowsTheLabelAtItsRealSize)
{
    PrinterDialog &d = make();
    // 30 x 15 mm at 300 dpi is 354.3 x 177.2 px, truncated. The 8 mm QR code becomes 94 px and the
    // 2.0 mm font 23 px in the same way.
    EXPECT_EQ(d.form().label_moveScope->size(), QSize(354, 177));
    EXPECT_EQ(d.form().label_moveScope->pos(), QPoint(0, 0));
    QLabel *qr = itemLabel(LabelItemDeviceQRCode);
    EXPECT_FALSE(qr->isHidden());
    EXPECT_EQ(qr->geometry(), QRect(10, 10, 94, 94));
    EXPECT_EQ(qr->pixmap(Qt::ReturnByValue).size(), QSize(94, 94));
    EXPECT_EQ(d.item(LabelItemDeviceQRCode).text, "QR Code");
    EXPECT_EQ(d.item(LabelItemDeviceQRCode).kind, LabelItemQRCode);

    // Chinese captions and the placeholder serial number before any device.
    EXPECT_EQ(d.item(LabelItemSerialNumber).text, QString::fromUtf8("序列号: 0123456789"));
    EXPECT_EQ(itemLabel(LabelItemSerialNumber)->pos(), QPoint(120, 20));
    EXPECT_EQ(itemLabel(LabelItemSerialNumber)->font().pixelSize(), 23);
    // An item that is off must be both hidden in the preview and marked as not enabled.
    for (int off : {LabelItemDate, LabelItemMac, LabelItemProductModel, LabelItemCustomQRCode, LabelItemCustomText1,
                    LabelItemCustomText2}) {
        EXPECT_TRUE(itemLabel(off)->isHidden()) << off;
        EXPECT_FALSE(d.item(off).enabled) << off;
    }
}

// Walks one dialog through real device data, default data, an empty QR text and an empty custom QR
// code. The steps build on each other, so their order matters.
TEST_F(PrinterDialogTest, DeviceDataCaptionsAndCustomItems)
{
    LabelSettings s = testLabelSettings();
    s.showInEnglish = true;
    s.macChecked = true;
    s.macPos = QPoint(120, 60);
    s.dateChecked = true;
    s.datePos = QPoint(120, 100);
    s.productModelChecked = true;
    s.productModelContext = "IPC-3000";
    s.customizeQRcodeChecked = true;
    s.customizeQRcodeContext = "custom";
    s.customizeQRcodePos = QPoint(250, 10);
    s.customizeChecked1 = true;
    s.customizeContext1 = "Batch 7";
    // Must come before make(), which starts the designer from these settings.
    useProgramPrinterSettings(s);
    PrinterDialog &d = make();

    LabelPrintData data;
    data.qrText = "P2P-QR-1";
    data.serialNumber = "SN42";
    data.mac = "00:11:22:33:44:55";
    // Marks the values as real device data. With a default LabelPrintData, as used further down,
    // the placeholder serial number is shown instead.
    data.isDefault = false;
    d.setLabelData(data);
    EXPECT_EQ(d.item(LabelItemSerialNumber).text, "SN: SN42");
    EXPECT_EQ(d.item(LabelItemMac).text, "MAC: 00:11:22:33:44:55");
    EXPECT_EQ(d.item(LabelItemProductModel).text, "Model: IPC-3000");
    EXPECT_EQ(d.item(LabelItemDate).text, QDate::currentDate().toString("yyyy-MM-dd"));
    EXPECT_EQ(d.item(LabelItemDeviceQRCode).text, "P2P-QR-1");
    EXPECT_EQ(d.item(LabelItemCustomText1).text, "Batch 7");

    // The device QR code is black, the custom one dark red; light modules grey.
    EXPECT_EQ(cornerColour(itemLabel(LabelItemDeviceQRCode)), qRgb(0, 0, 0));
    EXPECT_EQ(cornerColour(itemLabel(LabelItemCustomQRCode)), qRgb(200, 0, 0));
    const QImage qr = itemLabel(LabelItemDeviceQRCode)->pixmap(Qt::ReturnByValue).toImage();
    bool grey = false;
    // Searches the middle row and stops at the first light module. The exact grey is compared, so
    // a white background would fail.
    for (int x = 0; x < qr.width() && !grey; ++x)
        grey = qr.pixel(x, qr.height() / 2) == qRgb(177, 177, 177);
    EXPECT_TRUE(grey);

    // Default data brings the placeholder back; an empty QR text reads "QR Code".
    d.setLabelData(LabelPrintData());
    EXPECT_EQ(d.item(LabelItemSerialNumber).text, "SN: 0123456789");
    // The serial number and the other values stay set, so only the QR text differs from the first
    // call.
    data.qrText.clear();
    d.setLabelData(data);
    EXPECT_EQ(d.item(LabelItemDeviceQRCode).text, "QR Code");
    EXPECT_FALSE(itemLabel(LabelItemDeviceQRCode)->isHidden());

    // A custom QR code without content hides only that item.
    dialog->findChild<QLineEdit *>("lineEdit_customizeQRcode")->clear();
    // Editing the field alone changes nothing yet; this click makes the designer read it.
    dialog->findChild<QPushButton *>("pushButton_preview")->click();
    EXPECT_TRUE(itemLabel(LabelItemCustomQRCode)->isHidden());
    // The enabled flag follows the setting, not whether a picture could be made, so a hidden item
    // can still be enabled.
    EXPECT_TRUE(d.item(LabelItemCustomQRCode).enabled);
    EXPECT_FALSE(itemLabel(LabelItemCustomText1)->isHidden());
}

// The controls and the item labels hold pending values until Refresh Preview copies them into the
// dialog's own settings. The program-wide record stays as it was through all of this.
TEST_F(PrinterDialogTest, RefreshPreviewTakesTheControlsAndDraggedPositions)
{
    PrinterDialog &d = make();
    const PrinterDialogForm &f = d.form();
    f.doubleSpinBox_labelWidth->setValue(50);
    f.doubleSpinBox_labelHeight->setValue(20);
    f.doubleSpinBox_qrCodeWidthHeight->setValue(10);
    // Index 1 is the double row here, and index 1 of the copies box means two copies.
    f.comboBox_printMode->setCurrentIndex(1);
    f.comboBox_printCopies->setCurrentIndex(1);
    itemLabel(LabelItemSerialNumber)->move(200, 30); // as a drag would
    // Nothing changes before Refresh Preview.
    EXPECT_EQ(d.labelSettings().labelWidth, 30);
    f.pushButton_preview->click();
    // 50 mm is 590.6 px and 20 mm is 236.2 px, both truncated.
    EXPECT_EQ(f.label_moveScope->size(), QSize(590, 236));
    EXPECT_EQ(itemLabel(LabelItemDeviceQRCode)->size(), QSize(118, 118));
    EXPECT_EQ(d.labelSettings().snPos, QPoint(200, 30));
    EXPECT_TRUE(d.labelSettings().doubleRow);
    EXPECT_EQ(d.labelSettings().copies, 2);
    // The program-wide settings are untouched.
    EXPECT_EQ(PrinterConfig::labelWidth, 30);

    // A drag without Refresh Preview is undone by new label data.
    itemLabel(LabelItemSerialNumber)->move(5, 5);
    d.setLabelData(LabelPrintData());
    EXPECT_EQ(itemLabel(LabelItemSerialNumber)->pos(), QPoint(200, 30));
}

// The press at (5, 5) sets the grab point, and the move asks for 1000 px more on both axes. The
// item must stop where its far edges meet the label's, at 354 - 94 = 260 and 177 - 94 = 83.
TEST_F(PrinterDialogTest, DraggingStaysInsideTheLabel)
{
    PrinterDialog &d = make();
    d.show();
    QLabel *qr = itemLabel(LabelItemDeviceQRCode);
    QTest::mousePress(qr, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // A move event has no changed button, but LeftButton must be in the held buttons for it to
    // count as a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(5 + 1000, 5 + 1000), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(qr, &move);
    QTest::mouseRelease(qr, Qt::LeftButton, Qt::NoModifier, qr->rect().center());
    EXPECT_EQ(qr->pos(), QPoint(354 - 94, 177 - 94));
    d.hide();
}

// Unlike a drag, an accepted position goes into the settings at once, without Refresh Preview.
TEST_F(PrinterDialogTest, PositionDialogMovesTheItemAndStoresIt)
{
    PrinterDialog &d = make();
    prompts.positionAnswer = QPoint(118, 59);
    d.editItemPosition(LabelItemSerialNumber);
    ASSERT_EQ(prompts.asked.size(), 1);
    // The prompt receives the item's text, its position in pixels and the label's size in
    // millimetres.
    EXPECT_EQ(prompts.asked.first(), QString::fromUtf8("position:序列号: 0123456789:120,20:30x15"));
    EXPECT_EQ(itemLabel(LabelItemSerialNumber)->pos(), QPoint(118, 59));
    EXPECT_EQ(d.labelSettings().snPos, QPoint(118, 59));

    // Cancelled: nothing moves. The right click opens the same dialog.
    prompts.positionAnswer = QPoint();
    emit itemLabel(LabelItemDeviceQRCode)->customContextMenuRequested(QPoint(1, 1));
    EXPECT_EQ(prompts.asked.size(), 2);
    EXPECT_EQ(itemLabel(LabelItemDeviceQRCode)->pos(), QPoint(10, 10));
}

TEST_F(PrinterDialogTest, SaveAsThenLoadRoundTripsAndSaveWritesTheProgramFile)
{
    QTemporaryDir dir;
    PrinterDialog &d = make();
    d.form().doubleSpinBox_labelWidth->setValue(44);
    d.form().lineEdit_customizeContext2->setText("line two");
    // Needed before Save As, since the controls reach the settings only through Refresh Preview.
    d.form().pushButton_preview->click();

    // The same scripted answer serves both file dialogs, so the later Load opens the file saved
    // here.
    prompts.fileAnswer = dir.path() + "/mine.ini";
    d.form().pushButton_saveAs->click();
    ASSERT_TRUE(prompts.asked.contains("save:File:Printer INI (*.ini)")) << prompts.asked.join('|').toStdString();
    EXPECT_EQ(PrinterConfig::labelWidth, 44); // Save As also sets the program's settings

    // Change everything, then Load brings the saved file back.
    d.form().doubleSpinBox_labelWidth->setValue(20);
    d.form().pushButton_preview->click();
    EXPECT_EQ(d.form().label_moveScope->width(), 236);
    d.form().pushButton_load->click();
    EXPECT_EQ(d.labelSettings().labelWidth, 44);
    EXPECT_EQ(d.labelSettings().customizeContext2, "line two");
    EXPECT_EQ(d.form().doubleSpinBox_labelWidth->value(), 44);
    // 44 mm is 519.7 px, truncated. Load must also refresh the preview by itself, as no click on
    // Refresh Preview follows it.
    EXPECT_EQ(d.form().label_moveScope->width(), 519);

    // Save writes the program's printer.ini.
    d.form().pushButton_save->click();
    LabelSettings onDisk;
    QString error;
    // Reads the file itself instead of PrinterConfig, which would match even if nothing had
    // reached the disk.
    ASSERT_TRUE(readLabelSettingsFile(apptest::appFolder() + "/config/printer.ini", &onDisk, &error))
        << error.toStdString();
    EXPECT_TRUE(onDisk == d.labelSettings());
    EXPECT_EQ(prompts.asked.filter("warning").size(), 0);

    // Cancelled dialogs change nothing.
    prompts.fileAnswer.clear();
    d.form().doubleSpinBox_labelWidth->setValue(33);
    d.form().pushButton_preview->click();
    d.form().pushButton_load->click();
    d.form().pushButton_saveAs->click();
    EXPECT_EQ(d.labelSettings().labelWidth, 33);
}

TEST_F(PrinterDialogTest, MalformedFileIsRefusedAndChangesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/broken.ini";
    // The valid LabelWidth stands before the malformed key, so settings applied key by key would
    // leave a width of 12 behind.
    ASSERT_TRUE(apptest::writeFile(path, "[Printer]\nLabelWidth=12\nQRcodeWidthHeight=big\n"));
    PrinterDialog &d = make();
    const LabelSettings before = d.labelSettings();
    const double programWidth = PrinterConfig::labelWidth;
    prompts.fileAnswer = path;
    d.form().pushButton_load->click();
    // Exactly one warning, which has to name both the file and the key.
    ASSERT_EQ(prompts.asked.filter("warning").size(), 1);
    EXPECT_TRUE(prompts.asked.filter("warning").first().contains("broken.ini"))
        << prompts.asked.join('|').toStdString();
    EXPECT_TRUE(prompts.asked.filter("warning").first().contains("QRcodeWidthHeight"));
    EXPECT_TRUE(d.labelSettings() == before);
    EXPECT_EQ(PrinterConfig::labelWidth, programWidth);
}

// SetUp has already stored the test label, so the program-wide record is reset again before the
// dialog is built. The designer then raises the label to 1 mm, which is 11.8 px truncated to 11.
TEST_F(PrinterDialogTest, EmptyProgramSettingsGiveTheSmallestLabelNotAnEmptyOne)
{
    QFile::remove(apptest::appFolder() + "/config/printer.ini");
    PrinterConfig::resetToDefaults();
    PrinterDialog &d = make();
    EXPECT_EQ(d.labelSettings().labelWidth, 1.0);
    EXPECT_EQ(d.labelSettings().copies, 1);
    EXPECT_EQ(d.form().label_moveScope->size(), QSize(11, 11));
}

// Both ways out only hide the dialog, so the same object can be shown again after Escape.
TEST_F(PrinterDialogTest, EscapeAndCloseButtonHideTheDialog)
{
    PrinterDialog &d = make();
    d.showDialog();
    EXPECT_TRUE(d.isVisible());
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    d.showDialog();
    d.findChild<QPushButton *>("btnMenuClose2")->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.windowTitle(), "LabelPrinter");
}
