#pragma once
// The host's network adapters as the calling thread's network namespace sees
// them, and a watch that reports when adapters or their IPv4 addresses change.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plat
{

struct NetAdapter {
    std::string name;       // interface name, e.g. "eth0"
    unsigned index = 0;     // interface index
    uint32_t address = 0;   // first IPv4 address, network byte order (0: none)
    uint32_t netmask = 0;   // network byte order
    uint32_t broadcast = 0; // subnet broadcast, network byte order (0: none)
    std::array<uint8_t, 6> mac{};
    bool hasMac = false;
    bool up = false;      // administratively up
    bool running = false; // carrier present
    bool loopback = false;
};

// Every interface of the calling thread's namespace with at least one IPv4
// address, in the order the system lists them. Loopback interfaces are left
// out unless asked for. Returns false (and an empty list) when the system
// refuses the query.
bool listAdapters(std::vector<NetAdapter> &out, bool includeLoopback = false);

// Dotted text of an address in network byte order.
std::string ipv4Text(uint32_t address);

// Reports link and IPv4 address changes of the namespace in which start() is
// called. The callback runs on the watch's own thread, once per burst of
// kernel notifications, and must not call stop().
class NetChangeWatch
{
  public:
    using Callback = std::function<void()>;

    NetChangeWatch() = default;
    ~NetChangeWatch();
    NetChangeWatch(const NetChangeWatch &) = delete;
    NetChangeWatch &operator=(const NetChangeWatch &) = delete;

    // Opens the kernel notification socket and starts the thread. False when
    // already started or when the socket cannot be opened.
    bool start(Callback callback);
    void stop();
    bool running() const { return thread_.joinable(); }

    // Number of bursts reported so far (for tests and diagnostics).
    uint64_t changeCount() const { return changes_.load(); }

  private:
    void run();

    Callback callback_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<uint64_t> changes_{0};
    int socket_ = -1;
    int wakeFd_ = -1;
};

} // namespace plat
