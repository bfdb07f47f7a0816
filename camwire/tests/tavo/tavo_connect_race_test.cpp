// A state report that reaches the device before TAVO_Connect has returned
// the session's handle. This program puts its own TAVO_Connect in front of
// tavolink's (the executable's definition comes first in symbol lookup): it
// calls the real one and, while racing is on, returns only after the
// session's connected report has entered the device. The report must not be
// lost: the device (or the stream) still ends connected.

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "../log_capture.h"
#include "tavo_test_support.h"

namespace
{

std::atomic<bool> g_racing{false};
std::atomic<int> g_delayedReturns{0};

// Set while racing: the log line that the device writes first thing when a
// report comes in.
LogCapture *g_capture = nullptr;

bool reportEntered()
{
    for (const QString &line : g_capture->all()) {
        if (line.contains(QLatin1String("connect state(1) change")))
            return true;
    }
    return false;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int TAVO_Connect(int send_size, int recv_size, const char *server_ip,
                                                                   int port, int channel, const char *user,
                                                                   const char *password, void *user_data,
                                                                   int user_data_len, void *user_context,
                                                                   int connect_timeout_ms, void **out_handle)
{
    using Real =
        int (*)(int, int, const char *, int, int, const char *, const char *, void *, int, void *, int, void **);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "TAVO_Connect"));
    const int result = real(send_size, recv_size, server_ip, port, channel, user, password, user_data, user_data_len,
                            user_context, connect_timeout_ms, out_handle);
    if (result == 100 && g_racing.load()) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!reportEntered() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (reportEntered())
            g_delayedReturns.fetch_add(1);
    }
    return result;
}

namespace tavo_test
{
namespace
{

class TavoConnectRace : public TavoDeviceTest
{
  protected:
    void SetUp() override
    {
        TavoDeviceTest::SetUp();
        g_capture = &capture;
        g_racing = true;
    }
    void TearDown() override
    {
        g_racing = false;
        TavoDeviceTest::TearDown();
        g_capture = nullptr;
    }
    LogCapture capture;
};

TEST_F(TavoConnectRace, CommandSessionReportBeforeTheHandle)
{
    const int before = g_delayedReturns.load();
    ASSERT_EQ(device->connect(3, 20), RetSuccess);
    // The report came in while TAVO_Connect had not returned yet.
    ASSERT_EQ(g_delayedReturns.load(), before + 1);
    EXPECT_TRUE(camera.waitFor([&] { return device->getConnectStatus() == ChannelConnected; }, kWaitMs))
        << device->getConnectStatus();
}

TEST_F(TavoConnectRace, StreamSessionReportBeforeTheHandle)
{
    g_racing = false;
    connectDevice();
    // Forget the command session's report (a new capture starts empty).
    LogCapture fresh;
    g_capture = &fresh;
    g_racing = true;
    const int before = g_delayedReturns.load();
    ASSERT_EQ(device->openStream(0, 0, 5000), RetSuccess);
    ASSERT_EQ(g_delayedReturns.load(), before + 1);
    EXPECT_TRUE(camera.waitFor(
        [&] {
            return device->getStreamStatus(0, 0) == ChannelConnected && !implementation(*device)->getStreamEnabled(0);
        },
        kWaitMs))
        << device->getStreamStatus(0, 0);
    // The switch-off that the connect owes went out.
    EXPECT_TRUE(camera.waitFor([&] { return camera.mediaControls() == std::vector<int>{3, 0}; }, kWaitMs));
    g_capture = &capture;
}

} // namespace
} // namespace tavo_test
