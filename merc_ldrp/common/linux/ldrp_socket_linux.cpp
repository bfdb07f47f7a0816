/*
 * Wraps the Linux calls of the UDP transport and waits for sockets together with an eventfd.
 * Creating, setting options and binding are separate steps, and those that work on an existing
 * socket check the descriptor before the system call. Signalling a WakeEvent makes its eventfd
 * readable, which ends a poll in either wait function; that function then drains the event.
 * Receiving asks for no waiting on each call, while sending relies on the socket's non-blocking
 * mode and waits in poll when the buffer is full.
 */
#include "ldrp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ldrp
{
namespace
{

constexpr const char kTag[] = "Socket";

// Reads errno first, as logging may change it, so nothing should come between the failed call and
// this one. An fd of 0 leaves the number out of the line; utl_socket_create_udp passes it because
// it has no socket yet.
int fail(Logger &logger, int fd, const char *action)
{
    const int error = errno;
    if (fd == 0)
        LDRP_LOG(logger, kError, kTag, "%s: error=%d", action, error);
    else
        LDRP_LOG(logger, kError, kTag, "socket %d %s: error=%d", fd, action, error);
    return -1;
}

bool checkFd(Logger &logger, int fd)
{
    if (fd >= 0)
        return true;
    LDRP_LOG(logger, kError, kTag, "invalid socket %d", fd);
    return false;
}

int setIntOption(Logger &logger, int fd, int level, int name, int value, const char *action)
{
    if (!checkFd(logger, fd))
        return -1;
    if (setsockopt(fd, level, name, &value, sizeof value) != 0)
        return fail(logger, fd, action);
    return 0;
}

} // namespace

bool utl_check_ipv4(const char *text)
{
    if (!text || std::strlen(text) <= 6)
        return false;
    int parts = 0;
    int digits = 0;
    for (const char *p = text;; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (++digits > 3)
                return false;
        } else if (*p == '.' || *p == '\0') {
            if (digits == 0)
                return false;
            ++parts;
            digits = 0;
            if (*p == '\0')
                break;
        } else {
            return false;
        }
    }
    in_addr address{};
    return parts == 4 && inet_pton(AF_INET, text, &address) == 1;
}

int utl_socket_create_udp(Logger &logger)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(logger, 0, "create socket failed");
    return fd;
}

int utl_socket_bind(Logger &logger, int fd, const char *ip)
{
    if (!checkFd(logger, fd))
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (ip) {
        if (!utl_check_ipv4(ip)) {
            LDRP_LOG(logger, kError, kTag, "invalid bind ip %s", ip);
            return -1;
        }
        // The result needs no check, because utl_check_ipv4 has just converted the same text.
        inet_pton(AF_INET, ip, &address.sin_addr);
    }
    if (bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return fail(logger, fd, "bind failed");
    return 0;
}

int utl_socket_bind_to_device(Logger &logger, int fd, const char *iface)
{
    if (!checkFd(logger, fd))
        return -1;
    // The length is passed explicitly, so the name needs no terminator within IFNAMSIZ. With an
    // empty name Linux removes an existing binding.
    if (setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, iface, static_cast<socklen_t>(strnlen(iface, IFNAMSIZ))) != 0)
        return fail(logger, fd, "set SO_BINDTODEVICE failed");
    return 0;
}

int utl_socket_set_reuse(Logger &logger, int fd)
{
    return setIntOption(logger, fd, SOL_SOCKET, SO_REUSEADDR, 1, "set SO_REUSEADDR failed");
}

int utl_socket_set_block(Logger &logger, int fd)
{
    if (!checkFd(logger, fd))
        return -1;
    // The current flags are read first so that setting O_NONBLOCK keeps the others.
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return fail(logger, fd, "set block failed");
    return 0;
}

int utl_socket_set_broadcast(Logger &logger, int fd)
{
    return setIntOption(logger, fd, SOL_SOCKET, SO_BROADCAST, 1, "set BROADCAST failed");
}

int utl_socket_set_send_buf_size(Logger &logger, int fd, int size)
{
    // Linux limits the size to the system maximum and then doubles it for its own bookkeeping, so
    // reading the option back does not return the number set here.
    return setIntOption(logger, fd, SOL_SOCKET, SO_SNDBUF, size, "set SNDBUF failed");
}

int utl_socket_set_recv_buf_size(Logger &logger, int fd, int size)
{
    return setIntOption(logger, fd, SOL_SOCKET, SO_RCVBUF, size, "set RCVBUF failed");
}

ssize_t utl_socket_sendto(Logger &logger, int fd, uint32_t ipv4, uint16_t port, const void *data, size_t length,
                          int waitMs)
{
    if (!checkFd(logger, fd))
        return -1;
    // Zero is the same in both byte orders, so the port needs no conversion for this test.
    if (port == 0) {
        LDRP_LOG(logger, kError, kTag, "invalid dst port %d", 0);
        return -1;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = port;
    to.sin_addr.s_addr = ipv4;
    bool waited = false;
    for (;;) {
        const ssize_t sent = sendto(fd, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        if (sent >= 0)
            return sent;
        // An interrupted send is repeated without using up the one wait below.
        if (errno == EINTR)
            continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && !waited) {
            // The socket is non-blocking: give the send buffer one bounded chance to drain.
            pollfd p{fd, POLLOUT, 0};
            // Allows a single poll per datagram: if the buffer is full again after it, the send
            // fails, so a full buffer delays the caller by about waitMs at most.
            waited = true;
            if (poll(&p, 1, waitMs) > 0)
                continue;
        }
        return fail(logger, fd, "sendto failed");
    }
}

ssize_t utl_socket_recvfrom(int fd, void *buffer, size_t capacity, uint32_t *ipv4, uint16_t *port)
{
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    ssize_t received;
    do {
        // MSG_TRUNC: the result is the datagram's size even when it did not fit.
        received =
            recvfrom(fd, buffer, capacity, MSG_TRUNC | MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from), &fromLength);
    } while (received < 0 && errno == EINTR);
    // The sender is stored only after this test, so with -1 or -2 the caller's ipv4 and port keep
    // their old values.
    if (received < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? -2 : -1;
    *ipv4 = from.sin_addr.s_addr;
    *port = from.sin_port;
    // A datagram of 2000 bytes read into 1500 returns 2000, so callers must compare the result
    // with capacity before using it as a length. An empty datagram returns 0.
    return received;
}

void utl_socket_close(int fd)
{
    if (fd >= 0)
        close(fd);
}

// Non-blocking, so that draining an event nobody signalled returns at once.
WakeEvent::WakeEvent() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeEvent::~WakeEvent()
{
    if (fd_ >= 0)
        close(fd_);
}

void WakeEvent::signal()
{
    // An eventfd adds up what is written: three signals before a wait leave 3, and one read
    // returns it and resets the counter to 0. A signal sent before the wait begins is therefore
    // kept, and several may end just one wait.
    const uint64_t one = 1;
    ssize_t ignored = write(fd_, &one, sizeof one);
    (void)ignored;
}

void WakeEvent::drain()
{
    uint64_t value = 0;
    ssize_t ignored = read(fd_, &value, sizeof value);
    (void)ignored;
}

int waitAnyReadable(const std::vector<int> &fds, WakeEvent &wake, int timeoutMs, std::vector<bool> *ready)
{
    std::vector<pollfd> polled;
    polled.reserve(fds.size() + 1);
    // The wake event takes entry 0, so fds[i] is found at polled[i + 1].
    polled.push_back(pollfd{wake.fd(), POLLIN, 0});
    for (int fd : fds)
        polled.push_back(pollfd{fd, POLLIN, 0});
    // Reset before polling, so that a timeout or an error leaves no marks from an earlier round.
    ready->assign(fds.size(), false);
    const int rc = poll(polled.data(), polled.size(), timeoutMs);
    if (rc < 0)
        return errno == EINTR ? 0 : -1;
    if (polled[0].revents & POLLIN)
        wake.drain();
    int count = 0;
    for (size_t i = 0; i < fds.size(); ++i) {
        // An error counts as readable, so that the caller's next receive picks it up.
        if (polled[i + 1].revents & (POLLIN | POLLERR)) {
            (*ready)[i] = true;
            ++count;
        }
    }
    return count;
}

int waitReadable(int fd, WakeEvent &wake, int timeoutMs)
{
    // When both are ready the event is drained and the result is still 1, so a caller must test
    // its own stop flag rather than rely on 0, as Capture::run does on each round.
    pollfd fds[2] = {{wake.fd(), POLLIN, 0}, {fd, POLLIN, 0}};
    const int count = fd >= 0 ? 2 : 1;
    const int rc = poll(fds, count, timeoutMs);
    if (rc < 0)
        return errno == EINTR ? 0 : -1;
    // Left signalled, the event would end every later wait at once: the
    // receive thread's 100 ms pause on a busy table would turn into a spin.
    if (fds[0].revents & POLLIN)
        wake.drain();
    if (count == 2 && (fds[1].revents & (POLLIN | POLLERR | POLLHUP)))
        return 1;
    return 0;
}

} // namespace ldrp
