// Printing a label to a PDF printer, checked with poppler's tools: page
// sizes for one label and a double row, dark QR modules where the QR item
// sits (in both labels of a double row), one job with the copy count, a QR
// item that cannot be made, and the refusal without a printer.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "label_test_support.h"
#include "label_units.h"
#include "log_capture.h"
#include "printer_config.h"
#include "printer_dialog.h"
#include "printer_dialog_form.h"

namespace
{
class LabelPrintTest : public ::testing::Test
{
  protected:
    void SetUp() override { LabelDesignerPrompts::install(&prompts); }
    void TearDown() override
    {
        dialog.reset();
        LabelDesignerPrompts::install(nullptr);
        PrinterConfig::resetToDefaults();
    }
    // A designer with these settings printing into a PDF file.
    PrinterDialog &make(const LabelSettings &settings)
    {
        useProgramPrinterSettings(settings);
        dialog = std::make_unique<PrinterDialog>();
        dialog->labelPrinter()->setOutputFormat(QPrinter::PdfFormat);
        dialog->labelPrinter()->setOutputFileName(pdf());
        return *dialog;
    }
    QString pdf() const { return dir.path() + "/label.pdf"; }

    QTemporaryDir dir;
    ScriptedLabelPrompts prompts;
    std::unique_ptr<PrinterDialog> dialog;
};

// Dark pixels of the label's QR item at (10, 10), 94 px, on a 300-dpi page
// whose label starts at x0; a small margin absorbs the page's rounding.
int qrDarkPixels(const QImage &page, int x0)
{
    return darkPixels(page, QRect(x0 + 10 + 3, 10 + 3, 94 - 6, 94 - 6));
}
} // namespace

TEST_F(LabelPrintTest, SingleLabelPageHasTheLabelSizeAndTheQRCode)
{
    if (!popplerAvailable())
        GTEST_SKIP() << "poppler-utils (pdftoppm, pdfinfo) not installed";
    PrinterDialog &d = make(testLabelSettings());
    d.print();
    ASSERT_TRUE(QFile::exists(pdf()));
    QSizeF size;
    int pages = 0;
    ASSERT_TRUE(pdfPageInfo(pdf(), &size, &pages));
    EXPECT_NEAR(size.width(), 30, 0.2);
    EXPECT_NEAR(size.height(), 15, 0.2);
    EXPECT_EQ(pages, 1);

    const QImage page = pdfPageAt300Dpi(pdf());
    ASSERT_FALSE(page.isNull());
    // The PDF page is a whole number of points: up to 3 px more at 300 dpi.
    EXPECT_NEAR(page.width(), 354, 4);
    EXPECT_NEAR(page.height(), 177, 4);
    const int qrArea = 88 * 88;
    const int dark = qrDarkPixels(page, 0);
    EXPECT_GT(dark, qrArea / 4);
    EXPECT_LT(dark, qrArea * 3 / 4);
    // Outside the items the page stays white.
    EXPECT_EQ(darkPixels(page, QRect(120, 120, 200, 50)), 0);
    // The serial number is printed to the right of the code.
    EXPECT_GT(darkPixels(page, QRect(118, 0, 236, 60)), 0);
    // Its 2 mm font keeps the same size as in the preview on a 1200-dpi
    // printer: nothing above its 23 px line (baseline at y 43).
    EXPECT_EQ(darkPixels(page, QRect(118, 0, 236, 15)), 0);
    EXPECT_EQ(d.paintResolution(), d.labelPrinter()->resolution());
}

TEST_F(LabelPrintTest, DoubleRowPageHoldsTwoLabelsWithAGap)
{
    if (!popplerAvailable())
        GTEST_SKIP() << "poppler-utils (pdftoppm, pdfinfo) not installed";
    LabelSettings s = testLabelSettings();
    s.doubleRow = true;
    s.snChecked = false;
    make(s).print();
    QSizeF size;
    int pages = 0;
    ASSERT_TRUE(pdfPageInfo(pdf(), &size, &pages));
    EXPECT_NEAR(size.width(), 62, 0.2);
    EXPECT_NEAR(size.height(), 15, 0.2);
    EXPECT_EQ(pages, 1);
    const QImage page = pdfPageAt300Dpi(pdf());
    ASSERT_FALSE(page.isNull());
    // The right label starts 32 mm in.
    const int right = labelSizeToPixels(32);
    EXPECT_GT(qrDarkPixels(page, 0), 88 * 88 / 4);
    EXPECT_GT(qrDarkPixels(page, right), 88 * 88 / 4);
    // The gap between the labels stays white.
    EXPECT_EQ(darkPixels(page, QRect(labelSizeToPixels(30) + 2, 0, labelSizeToPixels(2) - 4, 177)), 0);
}

TEST_F(LabelPrintTest, CopiesGoToThePrinterAsOneJob)
{
    LabelSettings s = testLabelSettings();
    s.copies = 2;
    PrinterDialog &d = make(s);
    d.form().pushButton_previewPrint->click();
    EXPECT_EQ(d.labelPrinter()->copyCount(), 2);
    if (!popplerAvailable())
        GTEST_SKIP() << "poppler-utils (pdftoppm, pdfinfo) not installed";
    QSizeF size;
    int pages = 0;
    ASSERT_TRUE(pdfPageInfo(pdf(), &size, &pages));
    EXPECT_EQ(pages, 1);
}

TEST_F(LabelPrintTest, AQRCodeThatCannotBeMadeEndsThatLabel)
{
    if (!popplerAvailable())
        GTEST_SKIP() << "poppler-utils (pdftoppm, pdfinfo) not installed";
    // Item 5 (custom QR code) on without content: items 0 to 4 print, the
    // custom text after it does not.
    LabelSettings s = testLabelSettings();
    s.customizeQRcodeChecked = true;
    s.customizeChecked1 = true;
    s.customizeContext1 = "XXXXXXXX";
    s.customizePos1 = QPoint(120, 120);
    apptest::LogCapture log;
    make(s).print();
    EXPECT_TRUE(log.contains("(ptdlg) generate qrcode fail"));
    const QImage page = pdfPageAt300Dpi(pdf());
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(qrDarkPixels(page, 0), 88 * 88 / 4);
    EXPECT_EQ(darkPixels(page, QRect(120, 110, 234, 67)), 0);
    // The preview still shows the custom text.
    EXPECT_FALSE(dialog->item(LabelItemCustomText1).label->isHidden());
}

TEST_F(LabelPrintTest, WithoutAPrinterNothingIsPrintedAndTheTipSaysSo)
{
    useProgramPrinterSettings(testLabelSettings());
    dialog = std::make_unique<PrinterDialog>();
    // A printer that is neither a system printer nor a file.
    dialog->labelPrinter()->setOutputFormat(QPrinter::PdfFormat);
    dialog->labelPrinter()->setOutputFileName(QString());
    apptest::LogCapture log;
    dialog->print();
    EXPECT_EQ(prompts.asked, QStringList{"tip:Alert:No Printer Detected"});
    EXPECT_TRUE(log.contains("(ptdlg) printer invalid"));
}
