// The main window's label steps with the designer the program registers:
// Label Print prints the first checked visible device's label at once,
// Printer Settings hands over the first checked device (or the designer's
// own data) and shows the designer.
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "label_test_support.h"
#include "main_window_fixture.h"
#include "printer_config.h"
#include "printer_dialog.h"

namespace
{
// Runs the main window with scripted prompts, so that no message box blocks a test, and with known
// label settings.
class LabelMainWindowTest : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        LabelDesignerPrompts::install(&labelPrompts);
        LabelSettings settings = testLabelSettings();
        // Switches the MAC item on, with a position of its own, for the tests that compare its
        // text.
        settings.macChecked = true;
        settings.macPos = QPoint(120, 60);
        useProgramPrinterSettings(settings);
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        // The installed pointer refers to a member of this fixture, so it must be replaced before
        // the fixture is destroyed.
        LabelDesignerPrompts::install(nullptr);
        PrinterConfig::resetToDefaults();
    }
    // Searches the window's children, so it needs makeWindow first and gives null if no designer
    // was created. Hence the ASSERT_NE before each use.
    PrinterDialog *designer() const { return window->findChild<PrinterDialog *>(); }

    ScriptedLabelPrompts labelPrompts;
    QTemporaryDir dir;
};
} // namespace

// The designer must exist as soon as the window does, but stay hidden.
TEST_F(LabelMainWindowTest, TheProgramRegistersItsDesigner)
{
    ASSERT_TRUE(bool(LabelDesigner::factory()));
    makeWindow();
    PrinterDialog *d = designer();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->parentWidget(), window.get());
}

// Follows a checked row through to the printed page, once for each choice of QR text.
TEST_F(LabelMainWindowTest, LabelPrintPrintsTheCheckedDevice)
{
    addDevice("SNA", State::Connected, "P2P-A", "CLOUD-A", "00:11:22:33:44:55");
    addDevice("SNB", State::Connected, QString(), "CLOUD-B", "66:77:88:99:AA:BB");
    makeWindow();
    PrinterDialog *d = designer();
    ASSERT_NE(d, nullptr);
    const QString pdf = dir.path() + "/label.pdf";
    // PDF output with a file name passes printImpl's printer check, so no real printer is needed.
    d->labelPrinter()->setOutputFormat(QPrinter::PdfFormat);
    d->labelPrinter()->setOutputFileName(pdf);

    checkRows({"SNB"});
    click("btnLabelPrint");
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(d->item(LabelItemDeviceQRCode).text, "CLOUD-B"); // no P2P text: the Cloud ID
    EXPECT_EQ(d->item(LabelItemSerialNumber).text, QString::fromUtf8("序列号: SNB"));
    EXPECT_EQ(d->item(LabelItemMac).text, QString::fromUtf8("物理地址: 66:77:88:99:AA:BB"));
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(labelPrompts.asked.isEmpty()) << labelPrompts.asked.join('|').toStdString();
    if (popplerAvailable()) {
        QSizeF size;
        int pages = 0;
        ASSERT_TRUE(pdfPageInfo(pdf, &size, &pages));
        // The page is as wide as one label. A double row would give 2 x 30 + 2 = 62 mm.
        EXPECT_NEAR(size.width(), 30, 0.2);
        EXPECT_EQ(pages, 1);
    }

    checkRows({"SNA"});
    // Without the removal, the file from the first print would satisfy the next check.
    QFile::remove(pdf);
    click("btnLabelPrint");
    EXPECT_TRUE(QFile::exists(pdf));
    // SNA has both texts, and the P2P text wins over the Cloud ID.
    EXPECT_EQ(d->item(LabelItemDeviceQRCode).text, "P2P-A");
}

TEST_F(LabelMainWindowTest, LabelPrintWithoutAPrinterShowsTheTip)
{
    addDevice("SNA", State::Connected, "P2P-A");
    makeWindow();
    PrinterDialog *d = designer();
    ASSERT_NE(d, nullptr);
    d->labelPrinter()->setOutputFormat(QPrinter::PdfFormat);
    d->labelPrinter()->setOutputFileName(QString());
    checkRows({"SNA"});
    click("btnLabelPrint");
    // The whole list is compared, so a missing or additional prompt fails too.
    EXPECT_EQ(labelPrompts.asked, QStringList{"tip:Alert:No Printer Detected"});
}

// Nothing is checked at the first click, so the placeholder data is shown; the second click must
// replace it with the device's.
TEST_F(LabelMainWindowTest, PrinterSettingsShowsTheDesignerWithTheDeviceOrItsOwnData)
{
    addDevice("SNA", State::Connected, "P2P-A", QString(), "00:11:22:33:44:55");
    makeWindow();
    PrinterDialog *d = designer();
    ASSERT_NE(d, nullptr);

    click("btnMenuPrinter");
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->item(LabelItemSerialNumber).text, QString::fromUtf8("序列号: 0123456789"));
    EXPECT_EQ(d->item(LabelItemDeviceQRCode).text, "QR Code");
    // Hidden again so that the next isVisible check proves the second click.
    d->hide();

    checkRows({"SNA"});
    click("btnMenuPrinter");
    EXPECT_TRUE(d->isVisible());
    // The stored data holds the bare serial number, while the item's text has the caption in
    // front.
    EXPECT_EQ(d->currentLabelData().serialNumber, "SNA");
    EXPECT_EQ(d->item(LabelItemDeviceQRCode).text, "P2P-A");
    d->hide();
}
