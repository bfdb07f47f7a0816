#pragma once
#include <string>

namespace quillet::test
{

// Moves the whole process into a fresh network namespace holding only a
// loopback interface (brought up). Must run before the process starts any
// thread, so every later thread and child inherits it. Returns false with a
// reason when not permitted (not root).
bool isolateProcessNetwork(std::string *whyNot);

// Whether isolateProcessNetwork succeeded in this process, and why not.
bool processNetworkIsolated();
const std::string &isolationFailure();

} // namespace quillet::test

// Skips the current test unless the process runs in its own namespace.
#define QUILLET_REQUIRE_NETNS()                                                                                        \
    do {                                                                                                               \
        if (!::quillet::test::processNetworkIsolated())                                                                \
            GTEST_SKIP() << "needs root to make network namespaces: " << ::quillet::test::isolationFailure();          \
    } while (0)
