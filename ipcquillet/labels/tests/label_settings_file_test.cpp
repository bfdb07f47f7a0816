// Printer files the user picks: a saved file reads back the same, unknown
// keys survive, refused files name the reason and change nothing, a failed
// write is reported and leaves the old file whole.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app_test_environment.h"
#include "label_settings.h"
#include "label_test_support.h"
#include "printer_config.h"

namespace
{
// Builds on testLabelSettings and gives nearly each item its own coordinates, such as (3, 4) for
// the date and (5, 6) for the MAC, so that two swapped keys or axes show up in a comparison. The
// texts hold characters that an INI file must quote or escape: a comma, an ampersand, an equals
// sign and Chinese. The second custom text is off but still has a position and content, which must
// survive too.
LabelSettings everyKeySet()
{
    LabelSettings s = testLabelSettings();
    s.labelWidth = 42.5;
    s.fontSize = 2.7;
    s.dateChecked = true;
    s.datePos = QPoint(3, 4);
    s.macChecked = true;
    s.macPos = QPoint(5, 6);
    s.productModelChecked = true;
    s.productModelPos = QPoint(7, 8);
    s.productModelContext = "IPC-3000, outdoor";
    s.showInEnglish = true;
    s.doubleRow = true;
    s.copies = 2;
    s.customizeQRcodeChecked = true;
    s.customizeQRcodePos = QPoint(200, 9);
    s.customizeQRcodeContext = "https://example.invalid/q?a=1&b=2";
    s.customizeChecked1 = true;
    s.customizePos1 = QPoint(11, 12);
    s.customizeContext1 = "批次 7";
    s.customizeChecked2 = false;
    s.customizePos2 = QPoint(13, 14);
    s.customizeContext2 = "two";
    return s;
}
} // namespace

// The file exists before the save, with a foreign group and an unknown key inside [Printer]. The
// write must therefore merge into the old content instead of replacing it.
TEST(LabelSettingsFile, SavedFileReadsBackTheSameAndKeepsUnknownKeys)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/label.ini";
    ASSERT_TRUE(apptest::writeFile(path, "[Other]\nKeep=1\n[Printer]\nFutureKey=abc\n"));
    const LabelSettings saved = everyKeySet();
    QString error;
    ASSERT_TRUE(writeLabelSettingsFile(path, saved, &error)) << error.toStdString();
    EXPECT_EQ(PrinterConfig::customizeContext1, "批次 7"); // the program-wide record took the values

    LabelSettings read;
    ASSERT_TRUE(readLabelSettingsFile(path, &read, &error)) << error.toStdString();
    // Compares the whole record, so a field that is written but not read back, or the reverse,
    // fails here.
    EXPECT_TRUE(read == saved);
    const QByteArray content = apptest::readFile(path);
    EXPECT_TRUE(content.contains("Keep=1"));
    EXPECT_TRUE(content.contains("FutureKey=abc"));
    // The position comes from testLabelSettings, as everyKeySet leaves it alone. The text form is
    // pinned because files saved earlier must stay readable.
    EXPECT_TRUE(content.contains("QRcodePos=@Point(10 10)"));
    EXPECT_FALSE(QDir(dir.path()).entryList(QDir::Files).contains("label.ini.lock"));
}

// Only two keys are in the file, so the other values checked here come from the reader. The date
// item, for instance, is on when its key is absent, although testLabelSettings does not turn it
// on.
TEST(LabelSettingsFile, MissingKeysTakeTheFileFormatDefaults)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/short.ini";
    ASSERT_TRUE(apptest::writeFile(path, "[Printer]\nLabelWidth=40\nSNChecked=false\n"));
    LabelSettings read;
    QString error;
    ASSERT_TRUE(readLabelSettingsFile(path, &read, &error)) << error.toStdString();
    EXPECT_EQ(read.labelWidth, 40);
    EXPECT_EQ(read.labelHeight, 15);
    EXPECT_EQ(read.fontSize, 2.0);
    EXPECT_EQ(read.qrcodeWidthHeight, 8.0);
    EXPECT_TRUE(read.qrcodeChecked);
    EXPECT_FALSE(read.snChecked);
    EXPECT_TRUE(read.dateChecked);
    EXPECT_EQ(read.copies, 1);
}

TEST(LabelSettingsFile, MalformedFilesAreRefusedWithTheReason)
{
    // Each content is paired with text that the error must contain: the missing group or the
    // offending key. The value nan needs its own refusal, since Qt can parse it as a number, and a
    // position must have the @Point form, not 10,10.
    const struct {
        const char *content;
        const char *reason;
    } cases[] = {
        {"", "no [Printer] group"},
        {"\x89PNG\r\n\x1a\n\x00\x00 binary", "no [Printer] group"},
        {"[Setup]\nLanguage=en_us\n", "no [Printer] group"},
        {"[Printer]\nLabelWidth=wide\n", "LabelWidth"},
        {"[Printer]\nFontSize=nan\n", "FontSize"},
        {"[Printer]\nQRcodePos=10,10\n", "QRcodePos"},
        {"[Printer]\nSNChecked=maybe\n", "SNChecked"},
        {"[Printer]\nCopies=two\n", "Copies"},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        const QString path = dir.path() + "/bad.ini";
        QFile::remove(path);
        ASSERT_TRUE(apptest::writeFile(path, QByteArray(c.content, int(qstrlen(c.content)) + 0)));
        // Filled with known values first, so that a reader which stores some keys before it meets
        // the bad one is caught.
        LabelSettings untouched = testLabelSettings();
        QString error;
        EXPECT_FALSE(readLabelSettingsFile(path, &untouched, &error)) << c.content;
        EXPECT_TRUE(error.contains("bad.ini")) << error.toStdString();
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        EXPECT_TRUE(untouched == testLabelSettings());
    }
    LabelSettings out;
    QString error;
    EXPECT_FALSE(readLabelSettingsFile(dir.path() + "/missing.ini", &out, &error));
    EXPECT_TRUE(error.contains("cannot be read")) << error.toStdString();
    // A folder exists but is no file, so it must be refused like a missing one.
    EXPECT_FALSE(readLabelSettingsFile(dir.path(), &out, &error));
}

TEST(LabelSettingsFile, FailedWriteIsReportedAndLeavesTheOldFileWhole)
{
    QTemporaryDir dir;
    // A name taken by a folder.
    QString error;
    // A folder holding the target name makes the write fail even for root.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.ini"));
    EXPECT_FALSE(writeLabelSettingsFile(dir.path() + "/taken.ini", testLabelSettings(), &error));
    EXPECT_TRUE(error.contains("taken.ini could not be written")) << error.toStdString();

    // A file in a folder without write permission keeps its old content.
    // (As root permissions do not stop the write; then the write succeeds.)
    const QString locked = dir.path() + "/locked";
    ASSERT_TRUE(QDir(dir.path()).mkdir("locked"));
    const QString path = locked + "/label.ini";
    const QByteArray old = "[Printer]\nLabelWidth=50\n";
    ASSERT_TRUE(apptest::writeFile(path, old));
    // Read and execute on the folder still allow opening label.ini, but no new entry can be
    // created in it and none renamed or removed.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool written = writeLabelSettingsFile(path, testLabelSettings(), &error);
    // Restored before any assertion can leave the test, otherwise QTemporaryDir could not delete
    // the folder's content.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    LabelSettings read;
    ASSERT_TRUE(readLabelSettingsFile(path, &read, &error));
    if (written)
        EXPECT_TRUE(read == testLabelSettings());
    else
        EXPECT_EQ(apptest::readFile(path), old);
    // Never a temporary file left beside it.
    EXPECT_EQ(QDir(locked).entryList(QDir::Files | QDir::Hidden), QStringList{"label.ini"});
}
