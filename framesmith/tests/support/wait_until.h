#pragma once
// Waits for a condition, polling every 10 ms, up to a generous bound; the
// bound only stops a broken test, it is never what a test measures.
#include <functional>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    return true;
}

// The application object some Qt parts need (event loops of other threads);
// made once per test program.
inline QCoreApplication &testApplication()
{
    static int argc = 1;
    static char name[] = "framesmith_test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *application = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return application ? *application : *QCoreApplication::instance();
}
