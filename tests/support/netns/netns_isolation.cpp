/*
 * Moves the process into its own network namespace and remembers the outcome for later queries.
 * The two variables below hold that outcome; they have no lock, so isolation belongs before any
 * thread starts. The ip commands run as child processes, which inherit the new namespace and
 * therefore change only that one.
 */
#include "netns_isolation.h"

#include "process_runner.h"

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <unistd.h>

namespace quillet::test
{
namespace
{
bool isolated = false;
std::string failure = "isolation not attempted";
} // namespace

bool isolateProcessNetwork(std::string *whyNot)
{
    if (geteuid() != 0) {
        failure = "not running as root";
    } else if (unshare(CLONE_NEWNET) != 0) {
        failure = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
    } else if (runProgram({"ip", "link", "set", "lo", "up"}) != 0) {
        // By now unshare() has succeeded, so the process has already left the host's network
        // although the result is false.
        failure = "could not bring up loopback (is iproute2 installed?)";
    } else {
        isolated = true;
        failure.clear();
    }
    if (whyNot)
        *whyNot = failure;
    return isolated;
}

bool isolateProcessWithVeth(const std::string &localIf, const std::string &peerIf, const std::string &localCidr)
{
    // The address and link steps need the pair to exist, so the chain stops at the first failure.
    return isolateProcessNetwork(nullptr) &&
           runIp({"link", "add", localIf, "type", "veth", "peer", "name", peerIf}) == 0 &&
           runIp({"addr", "add", localCidr, "dev", localIf}) == 0 && runIp({"link", "set", localIf, "up"}) == 0 &&
           runIp({"link", "set", peerIf, "up"}) == 0;
}

int runIp(const std::vector<std::string> &args)
{
    std::vector<std::string> argv{"ip"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv);
}

bool processNetworkIsolated()
{
    return isolated;
}

const std::string &isolationFailure()
{
    return failure;
}

} // namespace quillet::test
