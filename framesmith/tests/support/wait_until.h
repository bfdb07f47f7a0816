#pragma once
// framesmith's tests find the shared wait helper under this name through
// their support folder. Their bound stays 20 s: decoding under the
// sanitizers is slow, and the bound only stops a broken test.
#include "../../../tests/support/wait/wait_until.h"

#include <QCoreApplication>

#include <utility>

template <typename Condition> bool waitUntil(Condition &&condition, int timeoutMs = 20000)
{
    return quillet::test::waitUntil(std::forward<Condition>(condition), timeoutMs);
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
