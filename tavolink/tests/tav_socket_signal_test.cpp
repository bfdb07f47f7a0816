// The wake signal of the socket layer, which session threads wait on
// together with their socket: what a wait reports, that a raise is seen
// even when it came before the wait, and that the wait clears it.
#include "tav_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{

// Ends any wait that a missing raise would leave hanging.
constexpr int kHangGuardMs = 10000;

class TavSocketSignal : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        sig = sock_signal_create();
        ASSERT_GE(sig, 0);
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    }
    void TearDown() override
    {
        sock_signal_close(sig);
        ::close(pair[0]);
        if (pair[1] >= 0)
            ::close(pair[1]);
    }
    int sig = TAV_INVALID_SOCKET;
    int pair[2] = {-1, -1};
};

} // namespace

TEST_F(TavSocketSignal, ARaiseBeforeTheWaitCountsOnceAndIsCleared)
{
    sock_signal_raise(sig);
    sock_signal_raise(sig);
    EXPECT_EQ(sock_wait_readable_or_signal(TAV_INVALID_SOCKET, sig, kHangGuardMs), SOCK_WAIT_SIGNALLED);
    EXPECT_EQ(sock_wait_readable_or_signal(TAV_INVALID_SOCKET, sig, 0), 0) << "cleared by the wait";
    sock_signal_raise(sig);
    sock_signal_clear(sig);
    EXPECT_EQ(sock_wait_readable_or_signal(TAV_INVALID_SOCKET, sig, 0), 0) << "cleared without a wait";
}

TEST_F(TavSocketSignal, SocketAndSignalAreReportedApart)
{
    const int fd = pair[0];
    EXPECT_EQ(sock_wait_readable_or_signal(fd, sig, 0), 0);
    ASSERT_EQ(::write(pair[1], "x", 1), 1);
    EXPECT_EQ(sock_wait_readable_or_signal(fd, sig, 0), SOCK_WAIT_READABLE);
    sock_signal_raise(sig);
    EXPECT_EQ(sock_wait_readable_or_signal(fd, sig, 0), SOCK_WAIT_READABLE | SOCK_WAIT_SIGNALLED);
    EXPECT_EQ(sock_wait_readable_or_signal(fd, TAV_INVALID_SOCKET, 0), SOCK_WAIT_READABLE) << "socket alone";
    char byte;
    ASSERT_EQ(::read(fd, &byte, 1), 1);
    // A peer that goes away makes the socket ready too: the reader learns of it.
    ::close(pair[1]);
    pair[1] = -1;
    EXPECT_EQ(sock_wait_readable_or_signal(fd, sig, kHangGuardMs), SOCK_WAIT_READABLE);
    EXPECT_EQ(sock_wait_readable_or_signal(TAV_INVALID_SOCKET, TAV_INVALID_SOCKET, 0), 0) << "nothing to wait for";
}

TEST_F(TavSocketSignal, ARaiseFromAnotherThreadEndsAnUnboundedWait)
{
    std::thread raiser([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sock_signal_raise(sig);
    });
    EXPECT_EQ(sock_wait_readable_or_signal(pair[0], sig, -1), SOCK_WAIT_SIGNALLED);
    raiser.join();
}
