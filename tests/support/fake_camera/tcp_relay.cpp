/*
 * Listens on one IPv4 address and copies bytes between each accepted client and a fresh connection
 * to the target. acceptLoop() gives every client its own thread running pump(), which owns both
 * sockets and closes them at the end. All loops poll with a 200 ms limit, so they notice a cleared
 * running_ without being woken.
 */
#include "tcp_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

TcpRelay::~TcpRelay()
{
    stop();
}

bool TcpRelay::start(const std::string &listenAddress, uint16_t listenPort, const std::string &targetAddress,
                     uint16_t targetPort, std::string *error)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(listenPort);
    if (inet_pton(AF_INET, listenAddress.c_str(), &sa.sin_addr) != 1) {
        *error = "not an IPv4 address: " + listenAddress;
        return false;
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 || listen(fd, 16) != 0) {
        *error = "cannot listen on " + listenAddress + ": " + strerror(errno);
        if (fd >= 0)
            close(fd);
        return false;
    }
    // These are set before the accept thread starts, because it and the pumps read them without a
    // lock.
    listenFd_ = fd;
    target_ = targetAddress;
    targetPort_ = targetPort;
    running_ = true;
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
}

void TcpRelay::stop()
{
    // The accept thread is joined first: after that no pump can be added and nobody polls the
    // listening socket. A second call finds nothing left to do.
    running_ = false;
    if (acceptThread_.joinable())
        acceptThread_.join();
    for (Pump &p : pumps_)
        if (p.thread.joinable())
            p.thread.join();
    pumps_.clear();
    if (listenFd_ >= 0)
        close(listenFd_);
    listenFd_ = -1;
}

void TcpRelay::acceptLoop()
{
    while (running_) {
        pollfd pfd{listenFd_, POLLIN, 0};
        if (poll(&pfd, 1, 200) <= 0)
            continue;
        // Ended pumps are collected when the next client arrives, or else by stop().
        joinEndedPumps();
        const int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        Pump p;
        // The flag is shared on the heap, so it stays valid for the thread while the vector moves
        // its entries.
        p.done = std::make_shared<std::atomic<bool>>(false);
        p.thread = std::thread([this, client, done = p.done] {
            pump(client);
            *done = true;
        });
        pumps_.push_back(std::move(p));
    }
}

void TcpRelay::joinEndedPumps()
{
    for (auto it = pumps_.begin(); it != pumps_.end();) {
        if (*it->done) {
            it->thread.join();
            it = pumps_.erase(it);
        } else {
            ++it;
        }
    }
}

void TcpRelay::pump(int client)
{
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(targetPort_);
    inet_pton(AF_INET, target_.c_str(), &sa.sin_addr);
    if (server < 0 || connect(server, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        if (server >= 0)
            close(server);
        close(client);
        return;
    }
    char buffer[65536];
    bool open = true;
    while (running_ && open) {
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (poll(fds, 2, 200) <= 0)
            continue;
        for (int i = 0; i < 2 && open; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = recv(fds[i].fd, buffer, sizeof buffer, 0);
            // End of data or an error on either side ends both directions.
            if (n <= 0) {
                open = false;
                break;
            }
            const int to = i == 0 ? server : client;
            // send() may take only a part: of 5000 bytes it may accept 3000, and the next round
            // sends the other 2000. MSG_NOSIGNAL turns a closed peer into an error instead of a
            // SIGPIPE that would end the process.
            for (ssize_t sent = 0; sent < n && open;) {
                const ssize_t m = send(to, buffer + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
                if (m <= 0 && errno != EINTR)
                    open = false;
                sent += m > 0 ? m : 0;
            }
        }
    }
    close(server);
    close(client);
}
