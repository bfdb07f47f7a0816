#pragma once
// Relays TCP connections accepted on one address and port to another, both
// ways, so that a server bound to a loopback address can be reached at an
// address of the namespace's network interface. The relay's own threads
// (one accepting, one per connection) are started by start() and joined by
// stop(); a connection's thread is joined as soon as it ends.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class TcpRelay
{
  public:
    TcpRelay() = default;
    ~TcpRelay();
    TcpRelay(const TcpRelay &) = delete;
    TcpRelay &operator=(const TcpRelay &) = delete;

    bool start(const std::string &listenAddress, uint16_t listenPort, const std::string &targetAddress,
               uint16_t targetPort, std::string *error);
    void stop();

  private:
    struct Pump {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void acceptLoop();
    void pump(int client);
    // Joins the threads of connections that ended.
    void joinEndedPumps();

    int listenFd_ = -1;
    std::string target_;
    uint16_t targetPort_ = 0;
    std::atomic<bool> running_{false};
    std::thread acceptThread_;
    std::vector<Pump> pumps_; // only the accepting thread (and stop() after it) touch it
};
