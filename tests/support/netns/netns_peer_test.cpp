#include "netns_isolation.h"
#include "netns_peer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

using quillet::test::NetnsPeer;

int udpSocketBoundTo(const char *address, uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    inet_pton(AF_INET, address, &sa.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        close(fd);
        return -1;
    }
    timeval tv{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

TEST(NetnsPeer, BroadcastFromTheProcessReachesThePeerOnly)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();

    std::atomic<int> received{-1};
    std::thread listener = peer.threadInPeer([&] {
        const int fd = udpSocketBoundTo("0.0.0.0", 47001);
        char buffer[16];
        received = fd < 0 ? -2 : static_cast<int>(recv(fd, buffer, sizeof buffer, 0));
        if (fd >= 0)
            close(fd);
    });
    const int sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(sender, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(47001);
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    // The listener may not be bound yet: send a few times, bounded.
    for (int i = 0; i < 20 && received < 0; ++i) {
        sendto(sender, "hello", 5, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
        usleep(50 * 1000);
    }
    listener.join();
    close(sender);
    EXPECT_EQ(received.load(), 5);
}

TEST(NetnsPeer, TwoPeersAreSeparateAndRemovedAfterUse)
{
    QUILLET_REQUIRE_NETNS();
    std::string firstName;
    {
        NetnsPeer first;
        NetnsPeer second(NetnsPeer::Options{"198.18.1.1", "198.18.1.2", 24, false});
        ASSERT_TRUE(first.ok()) << first.error();
        ASSERT_TRUE(second.ok()) << second.error();
        EXPECT_NE(first.peerNamespace(), second.peerNamespace());
        firstName = first.peerNamespace();
        EXPECT_EQ(access(("/run/netns/" + firstName).c_str(), F_OK), 0);
    }
    EXPECT_NE(access(("/run/netns/" + firstName).c_str(), F_OK), 0);
}

} // namespace
