// Log lines of libmerc and merc_ldrp enter the application log through the
// SDK's log callback: levels 0 to 3 only, trailing line feeds removed,
// without a category.

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "AbstractAppender.h"
#include "Logger.h"
#include "sdk_test_support.h"

namespace
{

// Collects what reaches the application log so that the test can compare it with the raw lines fed
// in through the fake libraries' log callbacks. The test alternates between the two libraries,
// then reads back a copy of the collected lines. Both append and lines take the mutex, so a line
// may arrive from another thread while the list is read.
class LineAppender : public AbstractAppender
{
  public:
    struct Line {
        Logger::LogLevel level;
        QString category;
        QString message;
    };
    std::vector<Line> lines()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return collected;
    }

  protected:
    void append(const QDateTime &, Logger::LogLevel level, const char *, int, const char *, const char *category,
                const QString &message) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        collected.push_back({level, QString::fromUtf8(category ? category : ""), message});
    }

  private:
    std::mutex mutex;
    std::vector<Line> collected;
};

TEST(SdkLibraryLog, LevelsAndLineFeeds)
{
    ScopedFakeSdk sdk;
    ASSERT_EQ(sdk.result, RetSuccess);
    LineAppender appender;
    // Accepts the lowest level, so a missing line was dropped before it got here.
    appender.setDetailsLevel(Logger::Trace);
    cuteLoggerInstance()->registerAppender(&appender);

    sdk.recorded.merc.log(0, "[ASSERT] a\n");
    sdk.recorded.ldrpLog(1, "[ERROR] b\n\n");
    sdk.recorded.merc.log(2, "[WARN] c");
    sdk.recorded.ldrpLog(3, "[INFO] d\n");
    sdk.recorded.merc.log(4, "[DEBUG] dropped\n");
    sdk.recorded.ldrpLog(5, "[VERBOSE] dropped\n");
    // Level 1 would pass the level limit, so it is the null text that keeps this line out.
    sdk.recorded.merc.log(1, nullptr);

    // Unregister before the first assertion that can return early, since the logger was given a
    // pointer to this local object.
    cuteLoggerInstance()->removeAppender(&appender);
    const auto lines = appender.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].level, Logger::Fatal);
    EXPECT_EQ(lines[0].message, "[ASSERT] a");
    EXPECT_EQ(lines[1].level, Logger::Error);
    EXPECT_EQ(lines[1].message, "[ERROR] b");
    EXPECT_EQ(lines[2].level, Logger::Warning);
    EXPECT_EQ(lines[3].level, Logger::Info);
    EXPECT_EQ(lines[3].message, "[INFO] d");
    for (const auto &line : lines)
        EXPECT_TRUE(line.category.isEmpty());
}

} // namespace
