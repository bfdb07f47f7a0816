#pragma once
// Waits in a test's own thread until a condition holds or a bound passes.
// The bound only stops a broken test; a passing test waits just as long as
// the awaited thing takes. Called from the thread that runs the test body.
//
// In a test program that links Qt Core and has made a QCoreApplication, the
// wait runs the calling thread's events between checks, as the program's own
// event loop would: queued signals, timers and deleteLater() of objects that
// live on the test thread. Without Qt it only sleeps between checks.
#include <chrono>
#include <thread>
#include <utility>

#ifdef QT_CORE_LIB
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#endif

namespace quillet::test
{

// Time between two checks of the condition: short enough that waiting adds
// little to a test, long enough not to spin a loaded machine.
constexpr int kWaitStepMs = 2;
constexpr int kDefaultWaitBoundMs = 10000;

template <typename Condition> bool waitUntil(Condition &&condition, int timeoutMs = kDefaultWaitBoundMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
#ifdef QT_CORE_LIB
        if (QCoreApplication::instance() != nullptr) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, kWaitStepMs);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
#endif
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaitStepMs));
    }
    return true;
}

} // namespace quillet::test
