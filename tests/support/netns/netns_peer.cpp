#include "netns_peer.h"

#include "netns_isolation.h"
#include "process_runner.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace quillet::test
{
namespace
{

std::atomic<int> peerCounter{0};

void enterNamespaceOrDie(void *context)
{
    if (!enterNamespace(*static_cast<const std::string *>(context)))
        _exit(126);
}

} // namespace

bool enterNamespace(const std::string &name)
{
    const std::string path = "/run/netns/" + name;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool entered = setns(fd, CLONE_NEWNET) == 0;
    close(fd);
    return entered;
}

NetnsPeer::NetnsPeer() : NetnsPeer(Options{}) {}

NetnsPeer::NetnsPeer(const Options &options) : options_(options)
{
    const int n = peerCounter.fetch_add(1);
    nsName_ = "iq" + std::to_string(getpid()) + "p" + std::to_string(n);
    localIf_ = "vq" + std::to_string(n);
    peerIf_ = "vp" + std::to_string(n);
    ok_ = setUp();
    if (!ok_)
        tearDown();
}

NetnsPeer::~NetnsPeer()
{
    tearDown();
}

bool NetnsPeer::setUp()
{
    const std::string local = options_.localAddress + "/" + std::to_string(options_.prefixLength);
    const std::string peer = options_.peerAddress + "/" + std::to_string(options_.prefixLength);
    struct Step {
        std::vector<std::string> argv;
        const char *what;
    };
    std::vector<Step> steps = {
        {{"ip", "netns", "add", nsName_}, "ip netns add"},
        {{"ip", "link", "add", localIf_, "type", "veth", "peer", "name", peerIf_, "netns", nsName_}, "veth"},
        {{"ip", "addr", "add", local, "dev", localIf_}, "local address"},
        {{"ip", "-n", nsName_, "addr", "add", peer, "dev", peerIf_}, "peer address"},
        {{"ip", "-n", nsName_, "link", "set", "lo", "up"}, "peer loopback"},
        {{"ip", "link", "set", localIf_, "up"}, "local link up"},
        {{"ip", "-n", nsName_, "link", "set", peerIf_, "up"}, "peer link up"},
    };
    if (options_.defaultRoutes) {
        steps.push_back({{"ip", "route", "replace", "default", "dev", localIf_}, "local route"});
        steps.push_back({{"ip", "-n", nsName_, "route", "add", "default", "dev", peerIf_}, "peer route"});
    }
    for (const Step &step : steps) {
        std::string output;
        if (runProgram(step.argv, &output) != 0) {
            error_ = std::string(step.what) + " failed: " + output;
            return false;
        }
    }
    return true;
}

void NetnsPeer::tearDown()
{
    // Deleting the namespace removes its end of the pair and so the pair.
    runProgram({"ip", "link", "del", localIf_});
    runProgram({"ip", "netns", "del", nsName_});
}

void NetnsPeer::runInPeer(const std::function<void()> &fn) const
{
    std::thread worker = threadInPeer(fn);
    worker.join();
}

std::thread NetnsPeer::threadInPeer(std::function<void()> fn) const
{
    const std::string name = nsName_;
    return std::thread([name, fn = std::move(fn)] {
        if (!enterNamespace(name))
            std::abort(); // never run peer code in the wrong namespace
        fn();
    });
}

pid_t NetnsPeer::spawnInPeer(const std::vector<std::string> &argv) const
{
    return startProgram(argv, enterNamespaceOrDie, const_cast<std::string *>(&nsName_));
}

int NetnsPeer::ipLocal(const std::vector<std::string> &args) const
{
    return runIp(args);
}

int NetnsPeer::ipPeer(const std::vector<std::string> &args) const
{
    std::vector<std::string> argv = {"ip", "-n", nsName_};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv);
}

} // namespace quillet::test
