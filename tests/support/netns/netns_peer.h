#pragma once
// A peer host for tests: a named network namespace joined to the test
// process's own (private) namespace by a veth pair. The namespace and the
// pair are removed when the object goes away.
#include <functional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace quillet::test
{

class NetnsPeer
{
  public:
    struct Options {
        std::string localAddress = "198.18.0.1"; // on this process's side
        std::string peerAddress = "198.18.0.2";
        int prefixLength = 24;
        bool defaultRoutes = true; // routes that let 255.255.255.255 and multicast leave
    };

    NetnsPeer();
    explicit NetnsPeer(const Options &options);
    ~NetnsPeer();
    NetnsPeer(const NetnsPeer &) = delete;
    NetnsPeer &operator=(const NetnsPeer &) = delete;

    bool ok() const { return ok_; }
    const std::string &error() const { return error_; }

    const std::string &peerNamespace() const { return nsName_; }
    const std::string &localInterface() const { return localIf_; }
    const std::string &peerInterface() const { return peerIf_; }
    const std::string &localAddress() const { return options_.localAddress; }
    const std::string &peerAddress() const { return options_.peerAddress; }

    // Runs `fn` on a thread inside the peer namespace and waits for it.
    void runInPeer(const std::function<void()> &fn) const;
    // Starts a thread inside the peer namespace (sockets it opens live there).
    std::thread threadInPeer(std::function<void()> fn) const;
    // Starts a program inside the peer namespace; stop it with stopProgram().
    pid_t spawnInPeer(const std::vector<std::string> &argv) const;

    // `ip` commands on either side, e.g. ipLocal({"addr", "add", ...}).
    int ipLocal(const std::vector<std::string> &args) const;
    int ipPeer(const std::vector<std::string> &args) const;

  private:
    bool setUp();
    void tearDown();

    Options options_;
    std::string nsName_;
    std::string localIf_;
    std::string peerIf_;
    bool ok_ = false;
    std::string error_;
};

// Enters the named network namespace on the calling thread.
bool enterNamespace(const std::string &name);

} // namespace quillet::test
