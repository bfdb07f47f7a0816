#pragma once
// TCP client sockets for the connections: every wait is bounded by a
// deadline (a plat::tickMs value) and ends early when the connection's wake
// signal fires, so disconnect and release never wait on the network.
#include <cstddef>
#include <cstdint>

namespace merc::net
{

enum class IoResult {
    Ok,
    Timeout,     // the deadline passed
    Woken,       // the wake signal fired
    Closed,      // the peer closed the connection
    Refused,     // nothing listens at the address
    Unreachable, // no route to the address
    Error,       // any other socket error
};

const char *ioResultText(IoResult r);

// A level-triggered wake signal that one thread fires and others poll.
class WakeSignal
{
  public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal &) = delete;
    WakeSignal &operator=(const WakeSignal &) = delete;

    bool ok() const { return fd_ >= 0; }
    void fire();
    int pollFd() const { return fd_; }

  private:
    int fd_ = -1;
};

// Connects to ipv4:port. On Ok `fd` is a connected non-blocking socket.
IoResult connectTcp(uint32_t ipv4NetworkOrder, uint16_t port, uint64_t deadline, const WakeSignal &wake, int &fd,
                    int &sysError);

// Sends all of `data`, never raising SIGPIPE.
IoResult sendAll(int fd, const uint8_t *data, size_t size, uint64_t deadline, const WakeSignal &wake);

// Waits until `fd` is readable, then reads what is there (at most `capacity`).
IoResult receiveSome(int fd, uint8_t *buffer, size_t capacity, size_t &received, uint64_t deadline,
                     const WakeSignal &wake);

// Parses dotted IPv4 text; false when it is not one.
bool parseIpv4(const char *text, uint32_t &ipv4NetworkOrder);

// Stops further traffic in both directions (wakes a blocked reader) and
// closes the socket.
void shutdownSocket(int fd);
void closeSocket(int fd);

} // namespace merc::net
