#pragma once
// ScriptedPeer: a bare TCP listener on a loopback address of its own at the
// TAVO port, for the few session tests whose device must do what the fake
// camera never does (a short auth info block, no accept at all). The test
// thread drives it byte by byte; nothing runs in the background.
#include "fake_tavo_wire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tavo_test
{

class ScriptedPeer
{
  public:
    ~ScriptedPeer()
    {
        for (int fd : fds_)
            ::close(fd);
    }

    // Listens with the given backlog on a fresh 127.x address at port 8600.
    bool listen(int backlog)
    {
        std::random_device seed;
        std::mt19937 rng(seed());
        for (int attempt = 0; attempt < 50; ++attempt) {
            const uint32_t host = (127u << 24) | ((1 + rng() % 254) << 16) | ((rng() % 256) << 8) | (1 + rng() % 254);
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return false;
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(quillet::test::tavo_wire::kPort);
            addr.sin_addr.s_addr = htonl(host);
            if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0 && ::listen(fd, backlog) == 0) {
                char text[INET_ADDRSTRLEN];
                ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof(text));
                address_ = text;
                listenFd_ = fd;
                fds_.push_back(fd);
                return true;
            }
            ::close(fd);
        }
        return false;
    }
    const std::string &address() const { return address_; }

    // Fills the accept queue of a listener made with backlog 0, so that the
    // kernel drops every further SYN: a peer that never answers.
    bool fillAcceptQueue()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        fds_.push_back(fd);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(quillet::test::tavo_wire::kPort);
        ::inet_pton(AF_INET, address_.c_str(), &addr.sin_addr);
        return ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0;
    }

    // The next client, or -1 after `timeout_ms`.
    int accept(int timeout_ms)
    {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) != 1)
            return -1;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            fds_.push_back(fd);
        return fd;
    }

    static bool sendAll(int fd, const std::vector<uint8_t> &bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    // Exactly `n` bytes within `timeout_ms`, or fewer on a time-out or close.
    static std::vector<uint8_t> recvN(int fd, size_t n, int timeout_ms)
    {
        std::vector<uint8_t> out(n);
        size_t got = 0;
        while (got < n) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, timeout_ms) != 1)
                break;
            const ssize_t r = ::recv(fd, out.data() + got, n - got, 0);
            if (r <= 0)
                break;
            got += static_cast<size_t>(r);
        }
        out.resize(got);
        return out;
    }

  private:
    std::string address_;
    int listenFd_ = -1;
    std::vector<int> fds_;
};

} // namespace tavo_test
