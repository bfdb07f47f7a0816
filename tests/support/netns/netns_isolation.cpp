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
        failure = "could not bring up loopback (is iproute2 installed?)";
    } else {
        isolated = true;
        failure.clear();
    }
    if (whyNot)
        *whyNot = failure;
    return isolated;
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
