#pragma once
// A fake WS-Discovery responder for tests inside a network namespace: a UDP
// socket on port 3702 that joins 239.255.255.250 and answers each Probe with
// a ProbeMatch (unicast to the prober). The answer text is given by the test;
// "%RELATES%" in it is replaced by the probe's MessageID. Every probe
// received is kept with the time the kernel took it in (not when this
// responder's thread got round to reading it, which a loaded machine delays).
//
// Threads: create and start it inside the peer namespace (NetnsPeer's
// runInPeer); it then receives on a thread of its own. Public methods may be
// called from any thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillet::test
{

struct FakeProbe {
    std::string text;
    std::string sender; // dotted address of the prober
    // Arrival as stamped by the kernel (system clock); for differences only.
    std::chrono::nanoseconds at{0};
};

class FakeWsDiscovery
{
  public:
    FakeWsDiscovery();
    ~FakeWsDiscovery();
    FakeWsDiscovery(const FakeWsDiscovery &) = delete;
    FakeWsDiscovery &operator=(const FakeWsDiscovery &) = delete;

    // Binds 0.0.0.0:3702 and joins the group on the interface holding
    // `localAddress`. Call inside the namespace that should answer.
    bool start(const std::string &localAddress);
    void stop();

    // Answers to send per probe (each one datagram); none means silent.
    void setAnswers(const std::vector<std::string> &answers);

    std::vector<FakeProbe> probes() const;
    bool waitForProbes(size_t count, int timeoutMs) const;

    // A ProbeMatch envelope: `xaddrs` and `scopes` go verbatim into the
    // d:XAddrs and d:Scopes elements (prefix d declared on the root).
    static std::string probeMatch(const std::string &xaddrs, const std::string &scopes);

  private:
    void run();

    int fd_ = -1;
    int wakeFd_ = -1;
    std::thread thread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> answers_;
    std::vector<FakeProbe> probes_;
};

} // namespace quillet::test
