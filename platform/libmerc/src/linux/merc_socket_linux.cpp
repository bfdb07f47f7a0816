/*
 * Runs TCP over IPv4 on non-blocking sockets, with waits that a deadline bounds and a wake signal
 * can cut short. Sending and receiving try the system call first and turn to waitFor when the
 * kernel would block, so an expired deadline or a fired signal is noticed only when no progress is
 * possible at once. A failed connect leaves no descriptor behind; after a successful one the
 * caller owns the descriptor and has to close it.
 */
#include "merc_socket.h"

#include "tick/plat_tick.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace merc::net
{

namespace
{

// Waits for `events` on fd or for the wake signal, until the deadline.
IoResult waitFor(int fd, short events, uint64_t deadline, const WakeSignal &wake)
{
    // An interrupted or shortened poll comes back here and the time left is computed anew, so
    // neither stretches the deadline.
    for (;;) {
        const uint64_t left = plat::msUntil(deadline);
        if (left == 0)
            return IoResult::Timeout;
        pollfd fds[2] = {{fd, events, 0}, {wake.pollFd(), POLLIN, 0}};
        // poll takes an int, so long waits are cut into slices: 2500000 ms left gives waits of
        // 1000000, 1000000 and 500000.
        const int timeout = left > 1000000 ? 1000000 : int(left);
        const int n = ::poll(fds, 2, timeout);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return IoResult::Error;
        }
        if (n == 0)
            continue; // the loop re-reads the clock
        // Tested before the socket, so the wake signal wins when both are ready.
        if (fds[1].revents != 0)
            return IoResult::Woken;
        // Error and hang-up flags count as ready too; the caller's next system call then reports
        // the actual failure.
        if (fds[0].revents != 0)
            return IoResult::Ok;
    }
}

IoResult fromConnectError(int err)
{
    switch (err) {
    case ECONNREFUSED:
    case ECONNRESET:
        return IoResult::Refused;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case EADDRNOTAVAIL:
        return IoResult::Unreachable;
    case ETIMEDOUT:
        return IoResult::Timeout;
    default:
        return IoResult::Error;
    }
}

} // namespace

const char *ioResultText(IoResult r)
{
    switch (r) {
    case IoResult::Ok:
        return "ok";
    case IoResult::Timeout:
        return "timeout";
    case IoResult::Woken:
        return "interrupted";
    case IoResult::Closed:
        return "closed by peer";
    case IoResult::Refused:
        return "refused";
    case IoResult::Unreachable:
        return "unreachable";
    case IoResult::Error:
        return "socket error";
    }
    return "unknown";
}

// Non-blocking, so that fire() cannot hang. If eventfd fails, fd_ is -1 and the destructor has
// nothing to close.
WakeSignal::WakeSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeSignal::~WakeSignal()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void WakeSignal::fire()
{
    const uint64_t one = 1;
    ssize_t n;
    do {
        n = ::write(fd_, &one, sizeof one);
    } while (n < 0 && errno == EINTR);
    // Never read back: the signal stays raised for every later poll.
}

bool parseIpv4(const char *text, uint32_t &ipv4NetworkOrder)
{
    in_addr addr{};
    if (::inet_pton(AF_INET, text, &addr) != 1)
        return false;
    ipv4NetworkOrder = addr.s_addr;
    return true;
}

// The address is in network order but the port in host order. On a timeout or a wake-up sysError
// stays 0, because no system call failed.
IoResult connectTcp(uint32_t ipv4NetworkOrder, uint16_t port, uint64_t deadline, const WakeSignal &wake, int &fd,
                    int &sysError)
{
    fd = -1;
    sysError = 0;
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) {
        sysError = errno;
        return IoResult::Error;
    }
    const int one = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = ipv4NetworkOrder;
    int rc;
    do {
        rc = ::connect(s, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0 && errno != EINPROGRESS) {
        sysError = errno;
        ::close(s);
        return fromConnectError(sysError);
    }
    if (rc < 0) {
        const IoResult w = waitFor(s, POLLOUT, deadline, wake);
        if (w != IoResult::Ok) {
            ::close(s);
            return w;
        }
        // A writable socket means that the pending connect has ended, not that it worked; SO_ERROR
        // holds the outcome.
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) < 0)
            err = errno;
        if (err != 0) {
            sysError = err;
            ::close(s);
            return fromConnectError(err);
        }
    }
    fd = s;
    return IoResult::Ok;
}

// A result other than Ok may follow a partial send. The number of bytes sent is not reported, so
// the caller cannot resume the message.
IoResult sendAll(int fd, const uint8_t *data, size_t size, uint64_t deadline, const WakeSignal &wake)
{
    size_t sent = 0;
    while (sent < size) {
        // MSG_NOSIGNAL makes a write to a closed connection fail with EPIPE instead of raising
        // SIGPIPE, which by default ends the process.
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const IoResult w = waitFor(fd, POLLOUT, deadline, wake);
            if (w != IoResult::Ok)
                return w;
            continue;
        }
        return (n < 0 && (errno == EPIPE || errno == ECONNRESET)) ? IoResult::Closed : IoResult::Error;
    }
    return IoResult::Ok;
}

// Returns after the first chunk, however small. The capacity must not be zero, since a zero-length
// recv returns 0 and would read as Closed.
IoResult receiveSome(int fd, uint8_t *buffer, size_t capacity, size_t &received, uint64_t deadline,
                     const WakeSignal &wake)
{
    received = 0;
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, capacity, MSG_DONTWAIT);
        if (n > 0) {
            received = size_t(n);
            return IoResult::Ok;
        }
        if (n == 0)
            return IoResult::Closed;
        if (errno == EINTR)
            continue;
        if (errno == ECONNRESET)
            return IoResult::Closed;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return IoResult::Error;
        const IoResult w = waitFor(fd, POLLIN, deadline, wake);
        if (w != IoResult::Ok)
            return w;
    }
}

// Unlike close, this keeps the descriptor number reserved while it makes a thread polling the
// socket return.
void shutdownSocket(int fd)
{
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

void closeSocket(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace merc::net
