#pragma once
// Relays TCP connections accepted on one address and port to another, both
// ways, so that a server bound to a loopback address can be reached at an
// address of the namespace's network interface.
#include <atomic>
#include <cstdint>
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
    void acceptLoop();
    void pump(int client);

    int listenFd_ = -1;
    std::string target_;
    uint16_t targetPort_ = 0;
    std::atomic<bool> running_{false};
    std::thread acceptThread_;
    std::vector<std::thread> pumps_;
};
