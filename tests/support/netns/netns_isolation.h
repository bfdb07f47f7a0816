#pragma once
#include <string>
#include <vector>

namespace quillet::test
{

// Moves the whole process into a fresh network namespace holding only a
// loopback interface (brought up). Must run before the process starts any
// thread, so every later thread and child inherits it. Returns false with a
// reason when not permitted (not root).
bool isolateProcessNetwork(std::string *whyNot);

// Moves the whole process, as isolateProcessNetwork does, into a fresh
// network namespace that also holds an up veth pair `localIf`-`peerIf` with
// `localCidr` (e.g. "198.18.0.1/24") on `localIf`. For helper programs whose
// adapters must go away with them. False when any step fails.
bool isolateProcessWithVeth(const std::string &localIf, const std::string &peerIf, const std::string &localCidr);

// Runs `ip` with these arguments in the calling thread's namespace; its exit
// status, or -1 when it could not run.
int runIp(const std::vector<std::string> &args);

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
