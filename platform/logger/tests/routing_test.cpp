/*
 * Checks which messages reach which appender. A message passes two choices: the logger picks
 * appenders by category, and each appender drops what lies below its own details level. The tests
 * register CaptureAppender objects with a Logger, write through the logger and count or compare
 * the captured lines. Every appender is declared before its logger and so outlives it, as the
 * logger is handed plain pointers to them.
 */
#include "capture_appender.h"

#include <gtest/gtest.h>

namespace
{

const QDateTime kTime(QDate(2026, 3, 4), QTime(5, 6, 7));

TEST(DetailsLevel, DropsMessagesBelowThreshold)
{
    // Tries each threshold against each level, with a new appender per threshold so that captured
    // lines do not carry over.
    for (int threshold = Logger::Trace; threshold <= Logger::Fatal; ++threshold) {
        CaptureAppender appender;
        appender.setFormat(QStringLiteral("%{type}"));
        appender.setDetailsLevel(static_cast<Logger::LogLevel>(threshold));
        Logger logger;
        logger.registerAppender(&appender);
        for (int level = Logger::Trace; level <= Logger::Fatal; ++level)
            logger.write(kTime, static_cast<Logger::LogLevel>(level), __FILE__, __LINE__, Q_FUNC_INFO, nullptr,
                         QStringLiteral("x"));
        // The threshold itself is included: for Warning the list starts with Warning and goes on
        // up to Fatal.
        QStringList expected;
        for (int level = threshold; level <= Logger::Fatal; ++level)
            expected << Logger::levelToString(static_cast<Logger::LogLevel>(level));
        EXPECT_EQ(appender.lines(), expected) << "threshold " << threshold;
    }
}

TEST(DetailsLevel, ByName)
{
    CaptureAppender appender;
    appender.setDetailsLevel(QStringLiteral("Info"));
    EXPECT_EQ(appender.detailsLevel(), Logger::Info);
}

// A category, or none, and which of the three appenders should get the message.
struct RouteCase {
    const char *category;
    bool toGeneral;
    bool toCamwire;
    bool toMain;
};

class Routing : public ::testing::TestWithParam<RouteCase>
{
};

// An appender registered for a category takes its messages away from the general one; it does not
// receive them in addition. Each row checks all three appenders, so an extra copy fails as well as
// a missing one.
TEST_P(Routing, CategoryPicksAppenders)
{
    CaptureAppender general, camwire, main;
    for (auto *a : {&general, &camwire, &main})
        a->setFormat(QStringLiteral("%{message}"));
    Logger logger;
    logger.registerAppender(&general);
    logger.registerCategoryAppender(QStringLiteral("camwire"), &camwire);
    logger.registerCategoryAppender(QStringLiteral("main"), &main);
    logger.write(kTime, Logger::Info, __FILE__, __LINE__, Q_FUNC_INFO, GetParam().category, QStringLiteral("m"));
    EXPECT_EQ(general.lines().size(), GetParam().toGeneral ? 1 : 0);
    EXPECT_EQ(camwire.lines().size(), GetParam().toCamwire ? 1 : 0);
    EXPECT_EQ(main.lines().size(), GetParam().toMain ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(All, Routing,
                         ::testing::Values(RouteCase{"camwire", false, true, false},
                                           RouteCase{"main", false, false, true},
                                           // No appender of its own: the general ones take it.
                                           RouteCase{"ota", true, false, false}, RouteCase{nullptr, true, false, false},
                                           RouteCase{"", true, false, false}));

TEST(Routing, SharedAppenderWritesEachMessageOnce)
{
    // The program registers one appender for its categories and as general.
    CaptureAppender appender;
    appender.setFormat(QStringLiteral("%{message}"));
    Logger logger;
    // The same pointer is registered for four categories and then twice as general, yet it must
    // still count as one target per message.
    for (const char *c : {"camwire", "framesmith", "ota", "main"})
        logger.registerCategoryAppender(QString::fromUtf8(c), &appender);
    logger.registerAppender(&appender);
    logger.registerAppender(&appender);
    // The cast gives the list a single element type; a bare nullptr among string literals would
    // not let it be deduced.
    for (const char *c : {"camwire", "framesmith", "ota", "main", static_cast<const char *>(nullptr)})
        logger.write(kTime, Logger::Info, __FILE__, __LINE__, Q_FUNC_INFO, c, QStringLiteral("m"));
    EXPECT_EQ(appender.lines().size(), 5);
}

// One removeAppender call must undo both kinds of registration, so one message goes by category
// and one has none.
TEST(Routing, RemovedAppenderGetsNothing)
{
    CaptureAppender appender;
    Logger logger;
    logger.registerAppender(&appender);
    logger.registerCategoryAppender(QStringLiteral("main"), &appender);
    logger.removeAppender(&appender);
    logger.write(kTime, Logger::Info, __FILE__, __LINE__, Q_FUNC_INFO, "main", QStringLiteral("m"));
    logger.write(kTime, Logger::Info, __FILE__, __LINE__, Q_FUNC_INFO, nullptr, QStringLiteral("m"));
    EXPECT_TRUE(appender.lines().isEmpty());
}

} // namespace
