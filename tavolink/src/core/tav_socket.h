#pragma once
// Socket and thread utilities. Every blocking send and receive is bounded by
// a time-out (poll on non-blocking sockets), EINTR is retried and sends never
// raise SIGPIPE. Log tags "Socket" and "TAG".
#include <cstdint>
#include <pthread.h>

constexpr int TAV_INVALID_SOCKET = -1;

// Creates a non-blocking TCP socket; TAV_INVALID_SOCKET on failure (errno kept).
int sock_create_tcp();
void sock_close(int fd);
// Ends both directions without closing: a reader on another thread wakes up.
void sock_shutdown(int fd);
int sock_set_nonblock(int fd);

// Connects within `timeout_ms`. 0 on success, -1 on failure or time-out.
int sock_connect_timeout(int fd, uint32_t ip_be, uint16_t port, int timeout_ms);

// Sends all of `len` bytes within `timeout_ms` (one deadline for the whole
// buffer). Returns the number of bytes sent, which is below `len` on a
// time-out or an error.
int sock_send_all(int fd, const void *buf, int len, int timeout_ms);

// The same for several buffers sent as one stream write (so a frame header
// and its payload do not wait for each other's acknowledgement). Returns the
// bytes sent in total (0 when the socket took nothing within the wait), or -1
// when the socket failed before any byte went out.
struct sock_piece {
    const void *data;
    int len;
};
int sock_send_pieces(int fd, const sock_piece *pieces, int count, int timeout_ms);

// Receives exactly `n` bytes within `timeout_ms`. Returns `n`, fewer on a
// time-out (0 when nothing came), or -1 on an error or when the peer closed.
int sock_recv_n(int fd, void *buf, int n, int timeout_ms);

// Reads and throws away exactly `n` bytes, waiting up to `timeout_ms` for
// each further piece. 0 when all are gone, 1 when the peer went quiet before
// the end, -1 on an error or when the peer closed.
int sock_skip_n(int fd, uint64_t n, int timeout_ms);

// Reads and throws away whatever waits on the socket right now.
void sock_discard_pending(int fd);

// A wake-up signal that one thread raises and another waits on together with
// a socket, so a waiting thread needs no time-out just to look at its flags.
// Raising it several times before the wait ends counts once. Returns
// TAV_INVALID_SOCKET when none could be made (errno kept).
int sock_signal_create();
void sock_signal_close(int sig);
void sock_signal_raise(int sig);
// Clears a signal raised earlier without waiting.
void sock_signal_clear(int sig);

// Waits until `fd` is readable (or closed, or failed) or `sig` is raised,
// up to `timeout_ms` (negative: no limit). Either may be TAV_INVALID_SOCKET.
// A raised signal is cleared. Returns the SOCK_WAIT_* bits of what is ready,
// 0 on a time-out, -1 on an error.
constexpr int SOCK_WAIT_READABLE = 1;
constexpr int SOCK_WAIT_SIGNALLED = 2;
int sock_wait_readable_or_signal(int fd, int sig, int timeout_ms);

int sock_set_buffer_sizes(int fd, int send_size, int recv_size);
int sock_bind(int fd, uint32_t ip_be, uint16_t port);
// Local port of a bound or connected socket, or -1.
int sock_local_port(int fd);

// True for four dot-separated numbers 0..255 that are not 255.255.255.255;
// the address goes to `ip_be` (network order) when given.
bool sock_check_ipv4(const char *text, uint32_t *ip_be);

// Starts a thread; 0 on success, else the error code (logged
// "pthread_create failed with %d").
int tav_thread_create(pthread_t *thread, void *(*entry)(void *), void *arg, bool detached);
