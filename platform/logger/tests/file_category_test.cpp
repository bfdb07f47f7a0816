// The macros as the libraries use them, through the process-wide logger.
#include "capture_appender.h"

#include <gtest/gtest.h>

// Gives the macros below their category, except where a statement names its own.
LOG_CATEGORY("camwire")

namespace
{

// Registers a capturing appender on the global logger for one test.
class GlobalCapture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Lets the lowest level through too, which EveryLevelMacro depends on. The two formats
        // differ so that a captured line shows which one was chosen.
        appender.setDetailsLevel(Logger::Trace);
        appender.setFormat(QStringLiteral("plain|%{type}|%{function}|%{message}"));
        appender.setCategoryFormat(QStringLiteral("%{category}|%{type}|%{line}|%{message}"));
        cuteLogger->registerAppender(&appender);
        // The appender is in the general list and in two category lists, yet each message arrives
        // once, since a category list replaces the general one.
        cuteLogger->registerCategoryAppender(QStringLiteral("camwire"), &appender);
        cuteLogger->registerCategoryAppender(QStringLiteral("main"), &appender);
    }
    // The global logger outlives the fixture and would otherwise keep a pointer to a destroyed
    // appender.
    void TearDown() override { cuteLogger->removeAppender(&appender); }

    CaptureAppender appender;
};

TEST_F(GlobalCapture, FileCategoryAppliesToMacros)
{
    // Must stay directly above the LOG_INFO line, whose number it predicts.
    const int line = __LINE__ + 1;
    LOG_INFO("(dvastt) open %d of %s", 3, "cams");
    ASSERT_EQ(appender.lines().size(), 1);
    EXPECT_EQ(appender.lines().first(), QStringLiteral("camwire|Info|%1|(dvastt) open 3 of cams").arg(line));
}

TEST_F(GlobalCapture, StreamStyleJoinsItemsWithoutTrailingBlank)
{
    // QDebug quotes a QString but not a C string, hence the quotes around x alone. The message is
    // sent when the temporary logger dies at the end of the statement.
    LOG_ERROR() << "(dvastt) failed" << 101 << QStringLiteral("x");
    ASSERT_EQ(appender.lines().size(), 1);
    EXPECT_TRUE(appender.lines().first().endsWith(QStringLiteral("|(dvastt) failed 101 \"x\"")))
        << appender.lines().first().toStdString();
}

TEST_F(GlobalCapture, EveryLevelMacro)
{
    LOG_TRACE("t");
    LOG_DEBUG("d");
    LOG_INFO("i");
    LOG_WARNING("w");
    LOG_ERROR("e");
    LOG_FATAL("f");
    QStringList types;
    // Field 1, counted from 0, is the type in the category format.
    for (const QString &l : appender.lines())
        types << l.section(QLatin1Char('|'), 1, 1);
    EXPECT_EQ(types.join(QLatin1Char(',')), QStringLiteral("Trace,Debug,Info,Warning,Error,Fatal"));
}

TEST_F(GlobalCapture, ExplicitCategoryOverridesFileCategory)
{
    // "main" replaces "camwire" for this statement only.
    LOG_CWARNING("main")("(apit) %s", "x");
    ASSERT_EQ(appender.lines().size(), 1);
    EXPECT_TRUE(appender.lines().first().startsWith(QStringLiteral("main|Warning|")));
    EXPECT_TRUE(appender.lines().first().endsWith(QStringLiteral("|(apit) x")));
}

TEST_F(GlobalCapture, QStringMessage)
{
    LOG_INFO(QStringLiteral("(dvastt) %1").arg(5));
    ASSERT_EQ(appender.lines().size(), 1);
    EXPECT_TRUE(appender.lines().first().endsWith(QStringLiteral("|(dvastt) 5")));
}

} // namespace

// Defined in a file without LOG_CATEGORY.
void logWithoutCategory();

TEST(FileWithoutCategory, GoesToGeneralAppenders)
{
    // The formats differ so that a message wrongly given a category would start with "category|"
    // and fail the comparison.
    CaptureAppender appender;
    appender.setFormat(QStringLiteral("plain|%{function}|%{message}"));
    appender.setCategoryFormat(QStringLiteral("category|%{message}"));
    cuteLogger->registerAppender(&appender);
    logWithoutCategory();
    // Comes before the assertions, because a failing ASSERT_EQ returns at once and would leave the
    // local appender registered.
    cuteLogger->removeAppender(&appender);
    ASSERT_EQ(appender.lines().size(), 1);
    EXPECT_EQ(appender.lines().first(), QStringLiteral("plain|logWithoutCategory|no category 7"));
}
