// The GB28181 identity workbook: headers, the first free row, used marks
// written to the file, and a failed save that must not hand one identity to
// two cameras.
#include <gtest/gtest.h>

#include "installed_tool/installed_tool.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "gb28181_excel_helper.h"
#include "xlsx_test_support.h"

namespace
{

using xlsx_test::runPython;

// Writes a workbook at each path argument from rows given as JSON in the
// argument after it (path, rows, path, rows...); a row is a list of cells,
// None for an empty cell. One interpreter writes all workbooks of a table.
const char *kWriteRows = R"PY(
import sys, json, openpyxl
for path, rows in zip(sys.argv[1::2], sys.argv[2::2]):
    wb = openpyxl.Workbook()
    ws = wb.active
    for r, row in enumerate(json.loads(rows), start=1):
        for c, value in enumerate(row, start=1):
            if value is not None:
                ws.cell(r, c, value)
    wb.save(path)
)PY";

// Prints the used column of rows 2.. as seen by openpyxl.
const char *kReadUsed = R"PY(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(",".join(repr(ws.cell(r, 5).value) for r in range(2, ws.max_row + 1)), end="")
)PY";

const char *kHeader = R"(["SIP用户名", "SIP用户认证ID", "密码", "视频通道编码ID", "已使用"])";

class GB28181ExcelHelperTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        QUILLET_REQUIRE_INSTALLED(xlsx_test::haveOpenpyxl(), "the openpyxl module of /usr/bin/python3");
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("gb28181.xlsx"));
    }

    void writeRows(const QString &json) { writeWorkbooks({path_, json}); }
    // path, rows, path, rows...
    void writeWorkbooks(const QStringList &pathsAndRows)
    {
        const auto r = runPython(QString::fromUtf8(kWriteRows), pathsAndRows);
        ASSERT_EQ(r.exitCode, 0) << qPrintable(r.output);
    }

    QString usedMarks()
    {
        const auto r = runPython(QString::fromUtf8(kReadUsed), {path_});
        EXPECT_EQ(r.exitCode, 0) << qPrintable(r.output);
        return r.output;
    }

    QTemporaryDir dir_;
    QString path_;
    GB28181ExcelHelper helper_;
};

TEST_F(GB28181ExcelHelperTest, OpenChecksTheRowsAndEachHeader)
{
    struct Case {
        const char *name;
        QString rows; // empty: no file at all
        int failure;
    };
    const QString good = QStringLiteral("[%1, [\"a\", \"b\", \"c\", \"d\", 0]]").arg(QString::fromUtf8(kHeader));
    auto withHeader = [&](int column, const char *text) {
        QString header = QString::fromUtf8(kHeader);
        const QStringList names = header.mid(1, header.size() - 2).split(QStringLiteral(", "));
        QStringList changed = names;
        changed[column - 1] = QStringLiteral("\"%1\"").arg(QString::fromUtf8(text));
        return QStringLiteral("[[%1]]").arg(changed.join(QStringLiteral(", ")));
    };
    const Case cases[] = {
        {"good", good, GB28181ExcelHelper::NoFailure},
        {"missing file", QString(), GB28181ExcelHelper::NoRows},
        {"empty sheet", QStringLiteral("[]"), GB28181ExcelHelper::NoRows},
        {"column 1", withHeader(1, "SIP user"), 2},
        {"column 2", withHeader(2, "SIP用户认证"), 3},
        {"column 3", withHeader(3, ""), 4},
        {"column 4", withHeader(4, "视频通道编码ID "), 5},
        {"column 5", withHeader(5, "used"), 6},
    };
    QStringList pathsAndRows;
    for (const Case &c : cases) {
        if (!c.rows.isEmpty())
            pathsAndRows << dir_.filePath(QString::fromUtf8(c.name) + QStringLiteral(".xlsx")) << c.rows;
    }
    ASSERT_NO_FATAL_FAILURE(writeWorkbooks(pathsAndRows));
    for (const Case &c : cases) {
        QFile::remove(path_);
        if (!c.rows.isEmpty()) {
            ASSERT_TRUE(QFile::rename(dir_.filePath(QString::fromUtf8(c.name) + QStringLiteral(".xlsx")), path_));
        }
        EXPECT_EQ(helper_.open(path_), c.failure == GB28181ExcelHelper::NoFailure) << c.name;
        EXPECT_EQ(helper_.lastOpenFailure(), c.failure) << c.name;
        EXPECT_EQ(helper_.isOpen(), c.failure == GB28181ExcelHelper::NoFailure) << c.name;
    }
    // Not a workbook at all.
    QFile junk(path_);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
    junk.write("not a workbook");
    junk.close();
    EXPECT_FALSE(helper_.open(path_));
    EXPECT_EQ(helper_.lastOpenFailure(), GB28181ExcelHelper::NoRows);
    EXPECT_FALSE(helper_.isOpen());
}

TEST_F(GB28181ExcelHelperTest, HandsOutFreeRowsInOrderAndMarksThemInTheFile)
{
    writeRows(QStringLiteral("[%1,"
                             " [null, \"id0\", \"pw0\", \"ch0\", null]," // no SIP user name: never handed out
                             " [\"u1\", \"id1\", \"pw1\", \"ch1\", 2],"  // any non-zero mark is used
                             " [\"u2\", \"id2\", \"pw2\", \"ch2\", 0],"
                             " []," // empty rows are loaded too
                             " [\"u4\", 34020000, \"pw4\", \"ch4\", \"\"]]")
                  .arg(QString::fromUtf8(kHeader)));
    int row = -1;
    QString name, id, pwd, chn;
    EXPECT_FALSE(helper_.getData(row, name, id, pwd, chn)); // nothing open yet
    EXPECT_FALSE(helper_.setDataInUse(0));

    ASSERT_TRUE(helper_.open(path_));
    ASSERT_TRUE(helper_.getData(row, name, id, pwd, chn));
    EXPECT_EQ(row, 2);
    EXPECT_EQ(QStringList({name, id, pwd, chn}), QStringList({"u2", "id2", "pw2", "ch2"}));
    // Asking again without marking gives the same row.
    ASSERT_TRUE(helper_.getData(row, name, id, pwd, chn));
    EXPECT_EQ(row, 2);

    EXPECT_FALSE(helper_.setDataInUse(-1));
    EXPECT_FALSE(helper_.setDataInUse(5));
    EXPECT_FALSE(helper_.setDataInUse(1)); // already used
    ASSERT_TRUE(helper_.setDataInUse(2));
    EXPECT_FALSE(helper_.setDataInUse(2));

    ASSERT_TRUE(helper_.getData(row, name, id, pwd, chn));
    EXPECT_EQ(row, 4);
    EXPECT_EQ(QStringList({name, id, pwd, chn}), QStringList({"u4", "34020000", "pw4", "ch4"}));
    EXPECT_EQ(usedMarks(), QStringLiteral("None,2,1,None,None"));

    // A fresh open reads the saved mark.
    helper_.close();
    EXPECT_FALSE(helper_.isOpen());
    ASSERT_TRUE(helper_.open(path_));
    QString sent;
    EXPECT_EQ(helper_.assignRow(path_,
                                [&sent](const GB28181ExcelRow &r) {
                                    sent = r.sipUserName;
                                    return true;
                                }),
              GB28181ExcelHelper::Assignment::Assigned);
    EXPECT_EQ(sent, QStringLiteral("u4"));
    EXPECT_FALSE(helper_.isOpen());
    ASSERT_TRUE(helper_.open(path_));
    EXPECT_FALSE(helper_.getData(row, name, id, pwd, chn)); // used up
    EXPECT_EQ(usedMarks(), QStringLiteral("None,2,1,None,1"));
}

// Three cameras, two rows, and the file cannot be written when the second
// camera's row is marked: the third camera must not get the second row.
TEST_F(GB28181ExcelHelperTest, AFailedSaveKeepsTheMarkSoNoIdentityIsHandedOutTwice)
{
    writeRows(QStringLiteral("[%1, [\"u1\", \"id1\", \"pw1\", \"ch1\", 0], [\"u2\", \"id2\", \"pw2\", \"ch2\", 0]]")
                  .arg(QString::fromUtf8(kHeader)));
    QStringList given;
    QStringList results;
    for (int device = 0; device < 3; ++device) {
        const auto send = [&](const GB28181ExcelRow &row) {
            given << row.sipUserName;
            if (device == 1) {
                // Another program holds the place of the file: it cannot be replaced.
                EXPECT_TRUE(QFile::rename(path_, path_ + QStringLiteral(".held")));
                EXPECT_TRUE(QDir().mkdir(path_));
            }
            return true;
        };
        switch (helper_.assignRow(path_, send)) {
        case GB28181ExcelHelper::Assignment::Assigned:
            results << QStringLiteral("ok");
            break;
        case GB28181ExcelHelper::Assignment::OpenFailed:
            results << QStringLiteral("OpenExcelFail");
            break;
        case GB28181ExcelHelper::Assignment::NoFreeRow:
            results << QStringLiteral("ReadExcelFail");
            break;
        case GB28181ExcelHelper::Assignment::SendFailed:
            results << QStringLiteral("SetGB28181Fail");
            break;
        case GB28181ExcelHelper::Assignment::SaveFailed:
            results << QStringLiteral("SaveExcelFail");
            break;
        }
    }
    EXPECT_EQ(given, QStringList({"u1", "u2"}));
    EXPECT_EQ(results, QStringList({"ok", "SaveExcelFail", "ReadExcelFail"}));
    EXPECT_TRUE(helper_.isOpen());

    // The file as saved after the first camera: only its row is marked.
    ASSERT_TRUE(QDir().rmdir(path_));
    ASSERT_TRUE(QFile::rename(path_ + QStringLiteral(".held"), path_));
    EXPECT_EQ(usedMarks(), QStringLiteral("1,0"));
    EXPECT_TRUE(QDir(dir_.path()).entryList({QStringLiteral("*.xlsx.*")}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST(GB28181ExcelHelperInstance, IsOneObjectPerProcess)
{
    GB28181ExcelHelper *first = GB28181ExcelHelper::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, GB28181ExcelHelper::Instance());
    EXPECT_FALSE(first->isOpen());
}

} // namespace
