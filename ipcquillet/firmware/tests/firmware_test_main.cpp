// The client's service thread and queued calls need a Qt application object;
// the client's log goes to stderr so that a failing case shows its cause.
#include "ConsoleAppender.h"
#include "Logger.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Left registered until the process ends: the logger outlives main().
    auto *console = new ConsoleAppender;
    console->setCategoryFormat(QStringLiteral("[%{time}{HH:mm:ss.zzz}] [%{type:-5}] %{message}\n"));
    console->setDetailsLevel(Logger::Info);
    cuteLogger->registerCategoryAppender(QStringLiteral("main"), console);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
