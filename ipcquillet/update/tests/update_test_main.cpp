// The dialogs need a QApplication (offscreen); the client's log goes to
// stderr so that a failing case shows its cause.
#include "ConsoleAppender.h"
#include "Logger.h"

#include <QApplication>
#include <gtest/gtest.h>

// Qt's platform plugin keeps its screens past the application's end.
extern "C" __attribute__((visibility("default"), used)) const char *__lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\nleak:libdbus-1.so\nleak:libfontconfig.so\n";
}

int main(int argc, char **argv)
{
    // Test discovery runs the program without ctest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // Left registered until the process ends: the logger outlives main().
    auto *console = new ConsoleAppender;
    console->setCategoryFormat(QStringLiteral("[%{time}{HH:mm:ss.zzz}] [%{type:-5}] %{message}\n"));
    console->setDetailsLevel(Logger::Info);
    cuteLogger->registerCategoryAppender(QStringLiteral("ota"), console);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
