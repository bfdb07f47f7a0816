#pragma once
// Socket utilities of the UDP transport. Each logs one ERROR line with the
// tag "Socket" when it fails and returns -1.
#include "ldrp_log.h"

#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <vector>

namespace ldrp
{

constexpr int kSocketBufferSize = 262144;

// True for dotted-quad text longer than 6 characters that converts to IPv4.
bool utl_check_ipv4(const char *text);

int utl_socket_create_udp(Logger &logger);
// Binds to `ip` (or to any address when null) with port 0.
int utl_socket_bind(Logger &logger, int fd, const char *ip);
// Ties the socket to one interface: it then sends out of it and receives
// (also broadcasts) only what arrives on it.
int utl_socket_bind_to_device(Logger &logger, int fd, const char *iface);
int utl_socket_set_reuse(Logger &logger, int fd);
// Puts the socket in non-blocking mode.
int utl_socket_set_block(Logger &logger, int fd);
int utl_socket_set_broadcast(Logger &logger, int fd);
int utl_socket_set_send_buf_size(Logger &logger, int fd, int size = kSocketBufferSize);
int utl_socket_set_recv_buf_size(Logger &logger, int fd, int size = kSocketBufferSize);
// Sends one datagram to `ipv4`:`port` (both network byte order); waits at
// most `waitMs` for room in the send buffer. Returns the bytes sent or -1.
ssize_t utl_socket_sendto(Logger &logger, int fd, uint32_t ipv4, uint16_t port, const void *data, size_t length,
                          int waitMs = 200);
// Receives one datagram without waiting. Returns the datagram's real size
// (which may exceed `capacity`: the excess is cut), -2 when nothing is
// waiting, or -1 on error; `ipv4` and `port` (network byte order) name the sender.
ssize_t utl_socket_recvfrom(int fd, void *buffer, size_t capacity, uint32_t *ipv4, uint16_t *port);
void utl_socket_close(int fd);

// A wake-up for threads blocked in poll(): readable once signalled.
class WakeEvent
{
  public:
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent &) = delete;
    WakeEvent &operator=(const WakeEvent &) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void signal();
    void drain();

  private:
    int fd_ = -1;
};

// Waits for any of `fds` (or the wake event) to become readable, at most
// `timeoutMs`; `ready[i]` tells which. Returns the count ready, 0 on timeout
// or wake, -1 on error (EINTR counts as a wake).
int waitAnyReadable(const std::vector<int> &fds, WakeEvent &wake, int timeoutMs, std::vector<bool> *ready);

// Waits for `fd` (and the wake event) to become readable, at most `timeoutMs`;
// fd -1 waits for the wake event alone. A wake-up is consumed by the wait it
// ends. Returns 1 when fd is readable, 0 on timeout or wake, -1 on error.
int waitReadable(int fd, WakeEvent &wake, int timeoutMs);

} // namespace ldrp
