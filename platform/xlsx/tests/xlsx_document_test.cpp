// Workbooks written by openpyxl read by us, ours read by openpyxl, and our
// own round trip, including the parts we do not touch.
#include <gtest/gtest.h>

#include "installed_tool/installed_tool.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "xlsx_document.h"
#include "xlsx_test_support.h"

namespace
{

using xlsx_test::runPython;

// Takes the output path and the index of the active sheet. The 20-digit ids are written as strings
// because they fit neither a 64-bit integer nor a double exactly. Row 4 stays empty, and the cells
// in G5 to I5 stretch the used range beyond the table.
const char *kWriteWorkbook = R"PY(
import sys, openpyxl
from openpyxl.styles import Font
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "ids"
ws.append(["SIP用户名", "SIP用户认证ID", "密码", "视频通道编码ID", "已使用"])
ws.append(["34020000001320000001", "34020000001320000011", "pw 1", "34020000001310000001", 0])
ws.append(["34020000001320000002", "x", "p<&>", "y", 1])
ws["A2"].font = Font(bold=True)
ws["G5"] = 2.5
ws["H5"] = True
ws["I5"] = 123456789012
other = wb.create_sheet("other")
other["A1"] = "keep me"
wb.active = int(sys.argv[2])
wb.save(sys.argv[1])
)PY";

// Checks the cells the test writes together with ones it leaves alone, such as E3 and G5, then the
// bold font of A2 and the second sheet. Calling sys.exit with a string prints it and ends with
// code 1, so the test sees which check failed.
const char *kCheckWrittenByUs = R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["ids"]
want = {(1, 1): "SIP用户名", (2, 5): 1, (3, 5): 1, (7, 2): "new <text>", (3, 9): 3.25,
        (1, 6): " spaced ", (2, 1): "34020000001320000001", (5, 7): 2.5, (5, 8): True}
bad = [(k, ws.cell(*k).value, v) for k, v in want.items() if ws.cell(*k).value != v]
if bad: sys.exit("values: %r" % bad)
if not ws["A2"].font.b: sys.exit("style of A2 lost")
if wb["other"]["A1"].value != "keep me": sys.exit("second sheet lost")
if ws.max_row != 7: sys.exit("max_row %d" % ws.max_row)
print("ok")
)PY";

// Each test works on one workbook path in its own temporary folder. The file does not exist until
// writeWithOpenpyxl() is called.
class XlsxDocumentTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        QUILLET_REQUIRE_INSTALLED(xlsx_test::haveOpenpyxl(), "the openpyxl module of /usr/bin/python3");
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("ids.xlsx"));
    }

    void writeWithOpenpyxl(int activeSheet = 0)
    {
        const auto r = runPython(QString::fromUtf8(kWriteWorkbook), {path_, QString::number(activeSheet)});
        ASSERT_EQ(r.exitCode, 0) << qPrintable(r.output);
    }

    QTemporaryDir dir_;
    QString path_;
};

TEST_F(XlsxDocumentTest, ReadsAWorkbookWrittenByOpenpyxl)
{
    writeWithOpenpyxl();
    xlsx::Document doc(path_);
    ASSERT_TRUE(doc.isLoaded()) << qPrintable(doc.errorString());
    EXPECT_EQ(doc.dimension().toString(), QStringLiteral("A1:I5"));
    EXPECT_EQ(doc.dimension().lastRow(), 5);

    struct Case {
        int row, column;
        QVariant want;
    };
    // Whole numbers are expected as qlonglong, fractions as double and booleans as bool.
    // 123456789012 does not fit 32 bits, and "p<&>" shows that XML escapes are undone.
    const Case cases[] = {
        {1, 1, QStringLiteral("SIP用户名")},
        {1, 5, QStringLiteral("已使用")},
        {2, 1, QStringLiteral("34020000001320000001")},
        {2, 3, QStringLiteral("pw 1")},
        {2, 5, qlonglong(0)},
        {3, 3, QStringLiteral("p<&>")},
        {3, 5, qlonglong(1)},
        {5, 7, 2.5},
        {5, 8, true},
        {5, 9, qlonglong(123456789012)},
    };
    for (const Case &c : cases) {
        const QVariant got = doc.read(c.row, c.column);
        EXPECT_EQ(got, c.want) << c.row << ":" << c.column << " " << qPrintable(got.toString());
    }
    // A gap inside the used range and a cell far outside it both read as an invalid QVariant,
    // which differs from an empty string or 0.
    EXPECT_FALSE(doc.read(4, 1).isValid());
    EXPECT_FALSE(doc.read(99, 99).isValid());
}

TEST_F(XlsxDocumentTest, TheActiveSheetIsTheCurrentOne)
{
    // Index 1 makes "other" the active sheet. It holds only A1, so a last row of 1 shows that the
    // dimension comes from that sheet too.
    writeWithOpenpyxl(1);
    xlsx::Document doc(path_);
    ASSERT_TRUE(doc.isLoaded()) << qPrintable(doc.errorString());
    EXPECT_EQ(doc.read(1, 1), QVariant(QStringLiteral("keep me")));
    EXPECT_EQ(doc.dimension().lastRow(), 1);
}

TEST_F(XlsxDocumentTest, WrittenCellsReadBackByOpenpyxlAndByUs)
{
    writeWithOpenpyxl();
    {
        // The inner scope ends this document before the file is checked, so the checks below
        // depend only on what was saved.
        xlsx::Document doc(path_);
        ASSERT_TRUE(doc.isLoaded()) << qPrintable(doc.errorString());
        EXPECT_TRUE(doc.write(2, 5, 1));                            // replaces a cell
        EXPECT_TRUE(doc.write(7, 2, QStringLiteral("new <text>"))); // a new row at the end
        EXPECT_TRUE(doc.write(3, 9, 3.25));                         // a new cell in a row
        EXPECT_TRUE(doc.write(1, 6, QStringLiteral(" spaced ")));
        // Rows and columns count from 1 and kMaxColumn is the last column allowed. A refused write
        // must not disturb the save that follows.
        EXPECT_FALSE(doc.write(0, 1, 1));
        EXPECT_FALSE(doc.write(1, xlsx::kMaxColumn + 1, 1));
        ASSERT_TRUE(doc.save()) << qPrintable(doc.errorString());
    }
    const auto r = runPython(QString::fromUtf8(kCheckWrittenByUs), {path_});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.output);

    xlsx::Document again(path_);
    ASSERT_TRUE(again.isLoaded()) << qPrintable(again.errorString());
    EXPECT_EQ(again.dimension().toString(), QStringLiteral("A1:I7"));
    EXPECT_EQ(again.read(2, 5), QVariant(qlonglong(1)));
    EXPECT_EQ(again.read(7, 2), QVariant(QStringLiteral("new <text>")));
    EXPECT_EQ(again.read(3, 9), QVariant(3.25));
    EXPECT_EQ(again.read(1, 6), QVariant(QStringLiteral(" spaced ")));
    // A cell that was never written keeps its value through the save.
    EXPECT_EQ(again.read(2, 3), QVariant(QStringLiteral("pw 1")));

    // A second save of the same document keeps earlier changes.
    EXPECT_TRUE(again.write(7, 1, 5));
    ASSERT_TRUE(again.save()) << qPrintable(again.errorString());
    xlsx::Document third(path_);
    EXPECT_EQ(third.read(7, 1), QVariant(qlonglong(5)));
    EXPECT_EQ(third.read(7, 2), QVariant(QStringLiteral("new <text>")));
}

TEST_F(XlsxDocumentTest, AFailedSaveLeavesNoHalfFileAndKeepsTheChanges)
{
    writeWithOpenpyxl();
    xlsx::Document doc(path_);
    ASSERT_TRUE(doc.isLoaded()) << qPrintable(doc.errorString());
    ASSERT_TRUE(doc.write(2, 5, 1));
    // A folder where the workbook was: the file cannot be replaced.
    ASSERT_TRUE(QFile::remove(path_));
    // With a folder at the path, a finished file cannot be moved into place, so the save fails at
    // its last step.
    ASSERT_TRUE(QDir().mkdir(path_));
    EXPECT_FALSE(doc.save());
    EXPECT_FALSE(doc.errorString().isEmpty());
    // Hidden files are listed as well, so a temporary file left behind by the failed save would
    // show up here.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    // The change made before the failed save is still held in memory.
    EXPECT_EQ(doc.read(2, 5), QVariant(1));

    // Once the place is free again the same document saves.
    ASSERT_TRUE(QDir().rmdir(path_));
    // The original workbook was deleted above, so this save cannot fetch the untouched parts from
    // the path again.
    ASSERT_TRUE(doc.save()) << qPrintable(doc.errorString());
    EXPECT_EQ(xlsx::Document(path_).read(2, 5), QVariant(qlonglong(1)));
}

} // namespace
