// Change watch over an rtnetlink socket: link up/down and IPv4 address
// add/delete of the namespace the socket was opened in.
#include "plat_net.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace plat
{

namespace
{
constexpr int kPollIntervalMs = 500;
// Kernel notifications come in bursts (link, then address, then flags);
// waiting this long after the last one reports the burst once.
constexpr int kSettleMs = 50;
} // namespace

NetChangeWatch::~NetChangeWatch()
{
    stop();
}

bool NetChangeWatch::start(Callback callback)
{
    if (thread_.joinable())
        return false;
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0)
        return false;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
    if (bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        close(fd);
        return false;
    }
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        close(fd);
        return false;
    }
    socket_ = fd;
    wakeFd_ = wake;
    callback_ = std::move(callback);
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
}

void NetChangeWatch::stop()
{
    if (!thread_.joinable())
        return;
    stopping_ = true;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
    thread_.join();
    close(socket_);
    close(wakeFd_);
    socket_ = wakeFd_ = -1;
}

void NetChangeWatch::run()
{
    char buffer[8192];
    bool pending = false;
    while (!stopping_) {
        pollfd fds[2] = {{socket_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int ready = poll(fds, 2, pending ? kSettleMs : kPollIntervalMs);
        if (ready < 0) {
            if (errno != EINTR)
                usleep(kSettleMs * 1000); // keep watching; never spin
            continue;
        }
        if (stopping_)
            break;
        if (ready == 0) {
            if (pending) {
                pending = false;
                ++changes_;
                if (callback_)
                    callback_();
            }
            continue;
        }
        if (fds[0].revents & (POLLIN | POLLERR)) {
            // Drain everything queued. An overrun (ENOBUFS) lost messages: it
            // still means something changed, which is all we report.
            for (;;) {
                const ssize_t n = recv(socket_, buffer, sizeof buffer, 0);
                if (n < 0) {
                    if (errno == ENOBUFS)
                        pending = true;
                    if (errno == EINTR || errno == ENOBUFS)
                        continue;
                    break;
                }
                if (n == 0)
                    break;
                int left = static_cast<int>(n);
                for (auto *h = reinterpret_cast<nlmsghdr *>(buffer); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
                    switch (h->nlmsg_type) {
                    case RTM_NEWLINK:
                    case RTM_DELLINK:
                    case RTM_NEWADDR:
                    case RTM_DELADDR:
                        pending = true;
                        break;
                    default:
                        break;
                    }
                }
            }
        }
    }
}

} // namespace plat
