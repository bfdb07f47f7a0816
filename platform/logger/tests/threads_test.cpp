// Many threads logging at once must give whole lines, none lost.
#include "FileAppender.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// Eight threads share one logger and one appender registered both as general and for "main", so
// lines in two formats compete for the same file. The checks then look for torn, lost and repeated
// lines.
TEST(ConcurrentLogging, WholeLinesFromManyThreads)
{
    constexpr int kThreads = 8;
    constexpr int kLinesPerThread = 400;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + QStringLiteral("/quilletlog");
    FileAppender appender(path);
    appender.setFormat(QStringLiteral("%{message}\n"));
    appender.setCategoryFormat(QStringLiteral("[%{type:-5}][%{category:-6}] (%{line:-4}) %{message}\n"));
    Logger logger;
    logger.registerAppender(&appender);
    logger.registerCategoryAppender(QStringLiteral("main"), &appender);

    const QString payload(200, QLatin1Char('x'));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing t; everything
        // else is shared by reference and outlives the joins below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLinesPerThread; ++i)
                logger.write(Logger::Info, __FILE__, 1, Q_FUNC_INFO, (i % 2) ? "main" : nullptr,
                             QStringLiteral("t%1 i%2 %3 end").arg(t).arg(i).arg(payload));
        });
    }
    // Formats may change while others write.
    appender.setDetailsLevel(Logger::Debug);
    for (auto &th : threads)
        th.join();
    // Closed after the last writer has finished, so the file is complete before it is read.
    appender.closeFile();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), kThreads * kLinesPerThread + 1); // last one empty after the final newline
    QSet<QByteArray> seen;
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        ASSERT_TRUE(line.endsWith(" end")) << line.constData();
        // The category prefix is 23 characters long: 7 for the level, 8 for the category, 6 for
        // the line number and two spaces.
        const QByteArray body = line.startsWith("[Info ][main  ] (1   ) ") ? line.mid(23) : line;
        ASSERT_TRUE(body.startsWith('t')) << line.constData();
        // Keeps the text up to the second space, such as "t3 i17", which is unique to one message.
        // A repeated line would therefore shrink the set below 3200.
        seen.insert(body.left(body.indexOf(' ', body.indexOf(' ') + 1)));
    }
    EXPECT_EQ(seen.size(), kThreads * kLinesPerThread);
}
