// Miscellaneous QUIHelper helpers: INI check, colours, random values, range
// mapping, default files, table set-up, GBK and identity texts.
#include "quihelper.h"

#include <QFile>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace
{

// Creates the file or replaces its content and returns the full path. The QFile is closed when it
// goes out of scope, so the bytes are on disk before a caller reads them. It returns a value,
// which rules out the ASSERT macros; a failed open is reported but the test goes on.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

} // namespace

TEST(QUIHelperMisc, CheckIniFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The rows separate a key with nothing after its only "=" (refused) from lines that merely
    // contain or end in "=": "url=a=b" and "a=b=" both pass. A line without "=" does no harm, but
    // a file without content is refused.
    struct Row {
        const char *name;
        QByteArray content;
        bool sound;
    } rows[] = {
        {"key without value", "[Setup]\nlanguage=\n", false},
        {"key without value, CRLF", "[Setup]\r\nlanguage=\r\n", false},
        {"key=value, comments, groups", "; comment\n[Setup]\nlanguage=en\n# x\nurl=a=b\n", true},
        {"line without =", "[Setup]\njust text\n", true},
        {"several = with empty end", "a=b=\n", true},
        {"empty file", "", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // All rows share one file name; each write replaces the content of the row before.
        EXPECT_EQ(QUIHelper::checkIniFile(writeFile(dir, QStringLiteral("t.ini"), row.content)), row.sound);
    }
    // A file that does not exist gives the same answer as an empty one.
    EXPECT_FALSE(QUIHelper::checkIniFile(dir.filePath(QStringLiteral("missing.ini"))));
}

TEST(QUIHelperMisc, ColourList)
{
    const QStringList names = QUIHelper::getColorNames();
    // An assertion, because first() and last() below must not be called on an empty list.
    ASSERT_EQ(names.size(), 15);
    EXPECT_EQ(names.first(), QStringLiteral("#00b0b4"));
    EXPECT_EQ(names.last(), QStringLiteral("#faaa14"));
    for (int i = 0; i < 50; ++i) {
        // The draw is random, so membership is checked fifty times instead of expecting a certain
        // colour.
        EXPECT_TRUE(QUIHelper::getColorList().contains(QUIHelper::getRandColor()));
    }
}

TEST(QUIHelperMisc, RandomValuesStayInTheirRanges)
{
    struct Row {
        int min, max;
        bool containMin, containMax;
        // The exact set of results: from 1 to 3 without both ends only 2 is left. The row from -5
        // to -5 covers a range of a single value.
        std::set<int> allowed;
    } rows[] = {
        {1, 3, true, true, {1, 2, 3}}, {1, 3, true, false, {1, 2}}, {1, 3, false, true, {2, 3}},
        {1, 3, false, false, {2}},     {-5, -5, true, true, {-5}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.min << ".." << row.max << " " << row.containMin << row.containMax);
        std::set<int> seen;
        // Comparing whole sets checks two things, that no value falls outside and that each
        // allowed one turns up. With three equally likely values, 400 draws miss one with a chance
        // of about (2/3)^400, so the test does not fail by bad luck.
        for (int i = 0; i < 400; ++i) {
            seen.insert(static_cast<int>(QUIHelper::getRandValue(row.min, row.max, row.containMin, row.containMax)));
        }
        EXPECT_EQ(seen, row.allowed);
    }

    // A fixed seed makes the sequence of std::rand the same in every run.
    std::srand(7);
    for (int i = 0; i < 200; ++i) {
        // The larger number comes first: 5 and 1 lie 4 apart, and that distance counts upward from
        // 5. Results therefore stay below 9 and do not fall towards 1.
        const float value = QUIHelper::getRandFloat(5, 1);
        EXPECT_GE(value, 5.0f);
        EXPECT_LE(value, 8.97f) << "the span is taken as a distance";
    }

    const QStringList points = QUIHelper::getRandPoint(2, 10, 20, 1, 1);
    ASSERT_EQ(points.size(), 2);
    // Anchored at both ends: the whole parts must remain 10 and 20, so the random share added to
    // each stays below 1, and exactly eight decimals are printed.
    const QRegularExpression form(QStringLiteral("^10\\.\\d{8},20\\.\\d{8}$"));
    for (const QString &point : points) {
        EXPECT_TRUE(form.match(point).hasMatch()) << point.toStdString();
    }
}

TEST(QUIHelperMisc, RangeValue)
{
    struct Row {
        // The value's offset is scaled by the new span over the old one: 1 in 0..3 onto 0..10
        // gives 1 * 10 / 3 = 3. Values outside the old range are not clamped, as the -1 row shows.
        // In the last row the product is 1000000 * 4000 = 4000000000, more than a 32-bit int
        // holds.
        int oldMin, oldMax, oldValue, newMin, newMax, expected;
    } rows[] = {
        {0, 100, 50, 0, 10, 5},
        {0, 3, 1, 0, 10, 3},
        {0, 3, -1, 0, 10, -3},                // truncates toward zero
        {5, 5, 7, 20, 30, 20},                // empty old range: the new minimum, no division by zero
        {0, 2000000, 1000000, 0, 4000, 2000}, // the product does not overflow
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.oldMin << " " << row.oldMax << " " << row.oldValue);
        EXPECT_EQ(QUIHelper::getRangeValue(row.oldMin, row.oldMax, row.oldValue, row.newMin, row.newMax), row.expected);
    }
}

TEST(QUIHelperMisc, InitFileReplacesOnlyMissingOrEmptyTargets)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = writeFile(dir, QStringLiteral("source.db"), "fresh");
    struct Row {
        const char *name;
        bool exists;
        QByteArray before;
        QByteArray after;
    } rows[] = {
        {"missing", false, "", "fresh"},
        {"empty", true, "", "fresh"},
        {"with content", true, "kept", "kept"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString target = dir.filePath(QStringLiteral("target.db"));
        // Clears what the previous row left, so that the "missing" row really starts without a
        // target.
        QFile::remove(target);
        if (row.exists) {
            // Writing empty content still creates the file, which is what sets the "empty" row
            // apart from the "missing" one.
            writeFile(dir, QStringLiteral("target.db"), row.before);
        }
        QUIHelper::initFile(source, target);
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), row.after);
        // Checked for the kept file too: whichever way the target came about, its owner must be
        // able to read and write it.
        EXPECT_TRUE(file.permissions() & QFileDevice::WriteOwner);
        EXPECT_TRUE(file.permissions() & QFileDevice::ReadOwner);
    }
}

TEST(QUIHelperMisc, InitDbCopiesTheApplicationResource)
{
    // The test program carries ":/<its name>.db" (see the test group).
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The target exists but is empty, so it has to be replaced by the resource's content.
    const QString target = writeFile(dir, QStringLiteral("app.db"), "");
    QUIHelper::initDb(target);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("resource database\n"));
    EXPECT_TRUE(file.permissions() & QFileDevice::WriteOwner) << "a resource copy arrives read-only";
}

TEST(QUIHelperMisc, InitTableView)
{
    QTableView view;
    QUIHelper::initTableView(&view, 28, false, false, true, true);
    // A dynamic property: if it had not been set, the invalid QVariant would read as false.
    EXPECT_TRUE(view.property("model").toBool());
    EXPECT_FALSE(view.wordWrap());
    EXPECT_EQ(view.textElideMode(), Qt::ElideNone);
    // The view is never shown, so isVisible() would be false whatever the set-up did.
    // isVisibleTo() tells whether the header would appear along with its view.
    EXPECT_FALSE(view.verticalHeader()->isVisibleTo(&view));
    EXPECT_TRUE(view.horizontalHeader()->stretchLastSection());
    EXPECT_EQ(view.horizontalHeader()->height(), 28);
    EXPECT_EQ(view.verticalHeader()->defaultSectionSize(), 28);
    EXPECT_EQ(view.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(view.selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_TRUE(view.horizontalHeader()->sectionsClickable());
    EXPECT_EQ(view.editTriggers(), QAbstractItemView::NoEditTriggers);

    // The same view again with all four flags turned round: a setting from the first call must be
    // taken back, not just left alone.
    QUIHelper::initTableView(&view, 20, true, true, false, false);
    EXPECT_EQ(view.editTriggers(), QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked);
    EXPECT_FALSE(view.horizontalHeader()->sectionsClickable());
    EXPECT_FALSE(view.horizontalHeader()->stretchLastSection());
}

TEST(QUIHelperMisc, TextsAndIdentity)
{
    // The characters are given as escaped bytes, so the test does not depend on the encoding of
    // the source: three bytes in UTF-8, two in GBK, checked in both directions.
    EXPECT_EQ(QUIHelper::utf8ToGbk("\xe4\xb8\xad"), QByteArray("\xd6\xd0"));
    EXPECT_EQ(QUIHelper::utf8ToGbk(nullptr), QByteArray());
    EXPECT_EQ(QUIHelper::gbkToUtf8("\xd6\xd0"), QString::fromUtf8("\xe4\xb8\xad"));

    const QString uuid = QUIHelper::getUuid();
    // Lower-case hex digits in groups of 8-4-4-4-12, without the braces that QUuid::toString()
    // adds by default.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(uuid)
                    .hasMatch())
        << uuid.toStdString();
    // Each call makes a new value; nothing may be cached.
    EXPECT_NE(uuid, QUIHelper::getUuid());
    EXPECT_TRUE(QUIHelper::getCompilerString().startsWith(QStringLiteral("GCC")) ||
                QUIHelper::getCompilerString().startsWith(QStringLiteral("Clang")));
}
