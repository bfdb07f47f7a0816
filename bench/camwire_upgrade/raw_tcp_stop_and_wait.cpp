/*
 * Times a number of chunks sent over a loopback TCP connection when each must be answered before
 * the next one goes out. The calling thread connects, sends and keeps the time, while a second
 * thread accepts and replies to every whole chunk it receives. No lengths travel on the wire, so
 * both ends rely on the same chunk size, count and reply size.
 */
#include "raw_tcp_stop_and_wait.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace bench
{
namespace
{

constexpr std::size_t kReplyBytes = 16;

// send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into a
// false result instead of a SIGPIPE that would end the process.
bool sendAll(int fd, const unsigned char *p, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool receiveAll(int fd, unsigned char *p, std::size_t n)
{
    while (n > 0) {
        const ssize_t r = ::recv(fd, p, n, 0);
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

// Without this, Nagle's algorithm could hold back the small tail of a chunk and add waiting to the
// figure.
void noDelay(int fd)
{
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

} // namespace

double rawTcpStopAndWait(std::size_t chunkBytes, int count)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname below writes it back into address for
    // connect.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(listener);
        return -1;
    }
    // The receiving side: takes each whole chunk, then answers.
    std::thread receiver([listener, chunkBytes, count] {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        noDelay(fd);
        std::vector<unsigned char> chunk(chunkBytes);
        unsigned char reply[kReplyBytes] = {1};
        for (int i = 0; i < count; ++i)
            if (!receiveAll(fd, chunk.data(), chunk.size()) || !sendAll(fd, reply, sizeof reply))
                break;
        ::close(fd);
    });
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    double seconds = -1;
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        noDelay(fd);
        std::vector<unsigned char> chunk(chunkBytes, 0x5A);
        unsigned char reply[kReplyBytes];
        bool ok = true;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count && ok; ++i)
            ok = sendAll(fd, chunk.data(), chunk.size()) && receiveAll(fd, reply, sizeof reply);
        if (ok)
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (fd >= 0)
        ::close(fd);
    // If connect never succeeded, the receiver still waits in accept4 and join would hang; on
    // Linux this shutdown wakes it.
    if (seconds < 0)
        ::shutdown(listener, SHUT_RDWR);
    receiver.join();
    ::close(listener);
    return seconds;
}

} // namespace bench
