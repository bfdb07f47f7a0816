#pragma once
// The Qt application object that the ONVIF tests need for event loops and
// sockets, made once per test process; and a wait that runs the event loop
// until a condition holds. Main test thread only.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <functional>

inline void ensureOnvifTestApp()
{
    static int argc = 1;
    static char name[] = "camwire_onvif_test";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// Runs the event loop until `done` holds or `timeoutMs` passed; the result of `done`.
inline bool processEventsUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}
