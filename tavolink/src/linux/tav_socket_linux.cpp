// POSIX sockets driven by poll with time-outs.
#include "tav_socket.h"

#include "tav_log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

// Gives the rest of the program blocking-style TCP calls with time limits, an eventfd-based signal
// that can interrupt a wait, an IPv4 text check and a thread starter. The connect, send and
// receive loops turn their time-out into one absolute deadline and poll through waitFor before
// touching the socket, so retries and partial transfers share a single time budget. A caller
// creates a socket, makes it non-blocking so that connecting can be timed, connects, then sends or
// receives. No state is kept between calls: descriptors belong to the caller, and a failed
// operation leaves them open.
#define TAV_LOG_TAG "Socket"

namespace
{

// Uses the monotonic clock, so a change of the system time neither shortens nor stretches a
// running deadline.
int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Waits for `events` on fd until `deadline`. 1 ready, 0 time-out, -1 error.
int waitFor(int fd, short events, int64_t deadline, short *revents = nullptr)
{
    for (;;) {
        // Recomputed on every pass, so an interrupted poll resumes with the time still left. The
        // clamp to 0 matters because poll takes a negative time-out as "wait forever"; a passed
        // deadline still gets one instant check.
        int64_t left = deadline - nowMs();
        if (left < 0)
            left = 0;
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r > 0 && revents)
            *revents = p.revents;
        // A result of 1 may also mean POLLERR, POLLHUP or POLLNVAL, which poll reports unasked;
        // callers that care pass `revents`.
        return r < 0 ? -1 : (r == 0 ? 0 : 1);
    }
}

} // namespace

int sock_create_tcp()
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return TAV_INVALID_SOCKET;
    return fd;
}

void sock_close(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// Ends traffic in both directions but keeps the descriptor, so a thread blocked on the socket
// wakes up while the number cannot yet be reused. sock_close is still needed.
void sock_shutdown(int fd)
{
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

int sock_set_nonblock(int fd)
{
    int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return -1;
    return 0;
}

// Takes the address in network order but the port in host order. The time-out works only on a
// non-blocking socket, where connect returns EINPROGRESS; on a blocking one connect itself does
// the waiting.
int sock_connect_timeout(int fd, uint32_t ip_be, uint16_t port, int timeout_ms)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = ip_be;
    addr.sin_port = htons(port);
    int r;
    do {
        r = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr));
    } while (r < 0 && errno == EINTR);
    if (r == 0)
        return 0;
    if (errno != EINPROGRESS) {
        TAV_LOGE("block connect failed");
        return -1;
    }
    short revents = 0;
    if (waitFor(fd, POLLOUT, nowMs() + timeout_ms, &revents) != 1) {
        TAV_LOGE("unblock connect failed1");
        return -1;
    }
    // Writability only says that the attempt has ended. SO_ERROR tells whether it succeeded, for
    // example 0 or ECONNREFUSED.
    int err = 0;
    socklen_t len = sizeof(err);
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) < 0 || err != 0) {
        TAV_LOGE("unblock connect failed2");
        return -1;
    }
    return 0;
}

// Returns the number of bytes handed to the kernel, so anything below `len` means a time-out or an
// error, and 0 also covers invalid arguments.
int sock_send_all(int fd, const void *buf, int len, int timeout_ms)
{
    if (fd < 0 || !buf || len <= 0)
        return 0;
    const auto *bytes = static_cast<const uint8_t *>(buf);
    const int64_t deadline = nowMs() + timeout_ms;
    int sent = 0;
    while (sent < len) {
        short revents = 0;
        int w = waitFor(fd, POLLOUT, deadline, &revents);
        if (w == 0) {
            TAV_LOGE("socket %d send timeout %d ms", fd, timeout_ms);
            break;
        }
        if (w < 0 || (revents & (POLLERR | POLLNVAL))) {
            TAV_LOGE("something wrong with socket %d", fd);
            break;
        }
        if (!(revents & POLLOUT)) {
            TAV_LOGE("socket %d is un-writeable", fd);
            break;
        }
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
        // SIGPIPE that would end the process.
        ssize_t n = ::send(fd, bytes + sent, static_cast<size_t>(len - sent), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            TAV_LOGE("something wrong with socket %d", fd);
            break;
        }
        sent += static_cast<int>(n);
    }
    return sent;
}

// Sends up to 8 buffers in order as one stream without copying them together. Unlike sock_send_all
// it returns -1 for an error before the first byte went out; after that, an error or time-out
// yields the partial count.
int sock_send_pieces(int fd, const sock_piece *pieces, int count, int timeout_ms)
{
    if (fd < 0)
        return -1;
    if (!pieces || count <= 0 || count > 8)
        return 0;
    iovec iov[8];
    int total = 0;
    for (int i = 0; i < count; ++i) {
        iov[i].iov_base = const_cast<void *>(pieces[i].data);
        iov[i].iov_len = static_cast<size_t>(pieces[i].len);
        total += pieces[i].len;
    }
    const int64_t deadline = nowMs() + timeout_ms;
    int sent = 0;
    int first = 0;
    while (sent < total) {
        short revents = 0;
        int w = waitFor(fd, POLLOUT, deadline, &revents);
        if (w == 0) {
            TAV_LOGE("socket %d send timeout %d ms", fd, timeout_ms);
            break;
        }
        if (w < 0 || (revents & (POLLERR | POLLNVAL))) {
            TAV_LOGE("something wrong with socket %d", fd);
            return sent > 0 ? sent : -1;
        }
        msghdr msg{};
        msg.msg_iov = iov + first;
        msg.msg_iovlen = static_cast<size_t>(count - first);
        ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            TAV_LOGE("something wrong with socket %d", fd);
            return sent > 0 ? sent : -1;
        }
        sent += static_cast<int>(n);
        // Step over what went out.
        size_t left = static_cast<size_t>(n);
        // With pieces of 10, 20 and 5 bytes and n = 15, the first piece is used up, leaving 5; the
        // second then starts 5 bytes further on with 15 to go. The >= also steps over empty
        // pieces.
        while (first < count && left >= iov[first].iov_len) {
            left -= iov[first].iov_len;
            ++first;
        }
        if (first < count) {
            iov[first].iov_base = static_cast<uint8_t *>(iov[first].iov_base) + left;
            iov[first].iov_len -= left;
        }
    }
    return sent;
}

// Returns `n` when complete, and a smaller count, possibly 0, on time-out. An error or a close by
// the peer gives -1 even if some bytes had already arrived.
int sock_recv_n(int fd, void *buf, int n, int timeout_ms)
{
    if (fd < 0 || !buf || n <= 0)
        return -1;
    auto *bytes = static_cast<uint8_t *>(buf);
    const int64_t deadline = nowMs() + timeout_ms;
    int got = 0;
    while (got < n) {
        int w = waitFor(fd, POLLIN, deadline);
        if (w == 0) {
            // A quiet socket is normal for the callers' idle polls; only a
            // message cut short is worth a line.
            if (got > 0)
                TAV_LOGE("socket %d recv timeout %d ms", fd, timeout_ms);
            return got;
        }
        if (w < 0) {
            TAV_LOGE("select failed");
            return -1;
        }
        ssize_t r = ::recv(fd, bytes + got, static_cast<size_t>(n - got), 0);
        if (r < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            TAV_LOGE("recv failed");
            return -1;
        }
        if (r == 0)
            return -1; // peer closed
        got += static_cast<int>(r);
    }
    return got;
}

// Reads and drops `n` bytes to stay aligned with the stream: 0 done, 1 time-out, -1 error. The
// time-out applies to each piece anew, not to the whole skip. For n = 10000 the pieces are 4096,
// 4096 and 1808.
int sock_skip_n(int fd, uint64_t n, int timeout_ms)
{
    uint8_t scratch[4096];
    while (n > 0) {
        const int piece = n < sizeof(scratch) ? static_cast<int>(n) : static_cast<int>(sizeof(scratch));
        const int got = sock_recv_n(fd, scratch, piece, timeout_ms);
        if (got < 0)
            return -1;
        if (got < piece)
            return 1;
        n -= static_cast<uint64_t>(got);
    }
    return 0;
}

// Empties what has already arrived without waiting for more: the zero time-out makes poll return
// at once, and recv runs only after POLLIN.
void sock_discard_pending(int fd)
{
    if (fd < 0) {
        TAV_LOGE("invalid socket %d", fd);
        return;
    }
    uint8_t scratch[1024];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0 || !(p.revents & POLLIN))
            return;
        ssize_t n = ::recv(fd, scratch, sizeof(scratch), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
    }
}

// The signal is an eventfd counter that stays readable from the first raise until it is cleared,
// so a raise before the wait begins is not lost.
int sock_signal_create()
{
    const int sig = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return sig < 0 ? TAV_INVALID_SOCKET : sig;
}

void sock_signal_close(int sig)
{
    if (sig >= 0)
        ::close(sig);
}

void sock_signal_raise(int sig)
{
    if (sig < 0)
        return;
    const uint64_t one = 1;
    // EAGAIN means the counter is full: the signal is raised all the same.
    while (::write(sig, &one, sizeof(one)) < 0 && errno == EINTR) {
    }
}

// One read resets the counter to zero, so several raises collapse into one. If nothing was raised,
// the non-blocking read fails with EAGAIN and the loop ends.
void sock_signal_clear(int sig)
{
    if (sig < 0)
        return;
    uint64_t count;
    while (::read(sig, &count, sizeof(count)) < 0 && errno == EINTR) {
    }
}

// Returns a mask of the SOCK_WAIT bits, both if both are due, 0 on time-out and -1 on a poll
// failure. A negative `timeout_ms` waits without limit.
int sock_wait_readable_or_signal(int fd, int sig, int timeout_ms)
{
    const int64_t deadline = timeout_ms < 0 ? -1 : nowMs() + timeout_ms;
    for (;;) {
        int wait = -1;
        if (deadline >= 0) {
            const int64_t left = deadline - nowMs();
            wait = left < 0 ? 0 : static_cast<int>(left);
        }
        // poll() skips entries with a negative descriptor.
        pollfd p[2] = {{fd, POLLIN, 0}, {sig, POLLIN, 0}};
        const int r = ::poll(p, 2, wait);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            TAV_LOGE("poll failed, error=%d", errno);
            return -1;
        }
        int ready = 0;
        // Any event counts, including a hang-up or error, so that the caller's next read finds out
        // about it.
        if (fd >= 0 && p[0].revents != 0)
            ready |= SOCK_WAIT_READABLE;
        if (sig >= 0 && p[1].revents != 0) {
            // Consumed here, otherwise the next wait would return at once for the same signal.
            sock_signal_clear(sig);
            ready |= SOCK_WAIT_SIGNALLED;
        }
        return ready;
    }
}

// A size of 0 or less leaves that buffer alone, and the second is set even if the first fails.
int sock_set_buffer_sizes(int fd, int send_size, int recv_size)
{
    int rc = 0;
    if (send_size > 0 && ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &send_size, sizeof(send_size)) < 0)
        rc = -1;
    if (recv_size > 0 && ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &recv_size, sizeof(recv_size)) < 0)
        rc = -1;
    return rc;
}

// With port 0 the kernel picks a free port, which sock_local_port can then report.
int sock_bind(int fd, uint32_t ip_be, uint16_t port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = ip_be;
    addr.sin_port = htons(port);
    return ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0 ? 0 : -1;
}

int sock_local_port(int fd)
{
    sockaddr_in addr{};
    socklen_t len = sizeof(addr);
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) < 0)
        return -1;
    return ntohs(addr.sin_port);
}

bool sock_check_ipv4(const char *text, uint32_t *ip_be)
{
    if (!text)
        return false;
    int a, b, c, d;
    char tail;
    if (std::sscanf(text, "%d.%d.%d.%d%c", &a, &b, &c, &d, &tail) != 4)
        return false;
    for (int v : {a, b, c, d}) {
        if (v < 0 || v > 255)
            return false;
    }
    const uint32_t host = (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(b) << 16) |
                          (static_cast<uint32_t>(c) << 8) | static_cast<uint32_t>(d);
    if (host == 0xFFFFFFFFu)
        return false;
    if (ip_be)
        *ip_be = htonl(host);
    return true;
}

#undef TAV_LOG_TAG
#define TAV_LOG_TAG "TAG"

// Returns 0 or the pthread error number itself; errno is not used. A thread started without
// `detached` has to be joined or detached by the caller to free its resources.
int tav_thread_create(pthread_t *thread, void *(*entry)(void *), void *arg, bool detached)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (detached)
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    int rc = pthread_create(thread, &attr, entry, arg);
    pthread_attr_destroy(&attr);
    if (rc != 0)
        TAV_LOGE("pthread_create failed with %d", rc);
    return rc;
}
