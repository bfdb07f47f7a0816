/*
 * Checks how an appender turns one message into one line of text, and that level names survive a
 * round trip through strings. Both table-driven suites write a single message with a fixed time,
 * file and function to a fresh CaptureAppender, then compare the captured line with the text in
 * the table. The first suite sets a plain and a category format and shows which one is used; the
 * second feeds one format string at a time to the plain format.
 */
#include "capture_appender.h"

#include <gtest/gtest.h>

namespace
{

const QDateTime kTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89));

struct LayoutCase {
    Logger::LogLevel level;
    const char *category;
    int line;
    const char *expected;
};

// An empty fixture that binds the test to its table, since each case builds its own appender and
// shares no state.
class LineLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(LineLayout, RendersCategoryFormat)
{
    const LayoutCase &c = GetParam();
    CaptureAppender appender;
    // Lets the Trace and Debug rows through; a message dropped by the threshold would fail the
    // size check below.
    appender.setDetailsLevel(Logger::Trace);
    appender.setFormat(QStringLiteral("%{message}\n"));
    appender.setCategoryFormat(kCategoryFormat);
    appender.write(kTime, c.level, "/src/x/appinit.cpp", c.line, "void AppInit::init()", c.category,
                   QStringLiteral("(apit) hello"));
    ASSERT_EQ(appender.lines().size(), 1);
    EXPECT_EQ(appender.lines().first().toStdString(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LineLayout,
    ::testing::Values(
        LayoutCase{Logger::Info, "main", 42, "[2026-03-04 05:06:07.089] [Info ][main  ] (42  ) (apit) hello\n"},
        LayoutCase{Logger::Debug, "ota", 7, "[2026-03-04 05:06:07.089] [Debug][ota   ] (7   ) (apit) hello\n"},
        LayoutCase{Logger::Trace, "main", 1, "[2026-03-04 05:06:07.089] [Trace][main  ] (1   ) (apit) hello\n"},
        // Longer values are never cut.
        LayoutCase{Logger::Warning, "camwire", 12345,
                   "[2026-03-04 05:06:07.089] [Warning][camwire] (12345) (apit) hello\n"},
        LayoutCase{Logger::Error, "framesmith", 100,
                   "[2026-03-04 05:06:07.089] [Error][framesmith] (100 ) (apit) hello\n"},
        LayoutCase{Logger::Fatal, "main", 9999, "[2026-03-04 05:06:07.089] [Fatal][main  ] (9999) (apit) hello\n"},
        // Without a category the plain format applies.
        LayoutCase{Logger::Info, nullptr, 42, "(apit) hello\n"}, LayoutCase{Logger::Info, "", 42, "(apit) hello\n"}));

struct PlaceholderCase {
    const char *format;
    const char *expected;
};

class Placeholders : public ::testing::TestWithParam<PlaceholderCase>
{
};

TEST_P(Placeholders, Render)
{
    CaptureAppender appender;
    appender.setFormat(QString::fromUtf8(GetParam().format));
    // The null category selects the plain format set above. The signature carries a return type
    // and parameters so that the function row can show both being stripped.
    appender.write(kTime, Logger::Warning, "/src/x/appinit.cpp", 17, "static int ns::AppInit::init(int, char**)",
                   nullptr, QStringLiteral("m"));
    ASSERT_EQ(appender.lines().size(), 1);
    EXPECT_EQ(appender.lines().first().toStdString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(All, Placeholders,
                         ::testing::Values(PlaceholderCase{"%{file}:%{line}", "appinit.cpp:17"},
                                           PlaceholderCase{"%{function}", "ns::AppInit::init"},
                                           PlaceholderCase{"<%{type:9}>", "<  Warning>"},
                                           PlaceholderCase{"<%{line:-4}|%{line:4}>", "<17  |  17>"},
                                           PlaceholderCase{"%{time}{HH:mm}", "05:06"},
                                           PlaceholderCase{"%{unknown:3} %{message}", "%{unknown:3} m"},
                                           PlaceholderCase{"open %{message", "open %{message"},
                                           PlaceholderCase{"no placeholders", "no placeholders"}));

TEST(LevelNames, RoundTrip)
{
    // Walks the levels as integers, so it needs the enumerators from Trace to Fatal to stay
    // contiguous.
    for (int l = Logger::Trace; l <= Logger::Fatal; ++l) {
        const auto level = static_cast<Logger::LogLevel>(l);
        EXPECT_EQ(Logger::levelFromString(Logger::levelToString(level)), level);
    }
}

} // namespace
