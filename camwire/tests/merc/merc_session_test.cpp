// The life cycle of a MERC device's command connection across reconnects:
// live streams start again after a disconnect and connect, a report that
// arrives while connect is still returning is not lost, and a disconnect
// during a connect closes what that connect opens.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "merc_device_fixture.h"

using namespace merc_device_test;

namespace
{

int requestCount(const FakeMercDevice &fake, uint16_t command)
{
    int n = 0;
    for (const auto &r : fake.received())
        n += r.command == command ? 1 : 0;
    return n;
}

// Holds the connecting thread at the device's log line that follows a
// successful library connect until the device has logged the arrival of a
// connection report: the report then always comes while connect is still
// returning, whatever the machine's load.
class ReportBeforeConnectReturns
{
  public:
    ReportBeforeConnectReturns() { camwire::setLogTap(&tap); }
    ~ReportBeforeConnectReturns() { camwire::setLogTap(nullptr); }
    ReportBeforeConnectReturns(const ReportBeforeConnectReturns &) = delete;
    ReportBeforeConnectReturns &operator=(const ReportBeforeConnectReturns &) = delete;

    static void reset()
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().reported = false;
        state().held = false;
    }
    // True when the connecting thread was held until the report came.
    static bool held()
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        return state().held;
    }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool reported = false;
        bool held = false;
    };
    static State &state()
    {
        static State s;
        return s;
    }
    static void tap(camwire::LogLevel, const QString &line)
    {
        State &s = state();
        std::unique_lock<std::mutex> lock(s.mutex);
        if (line.contains(QStringLiteral("connect state("))) {
            s.reported = true;
            s.changed.notify_all();
        } else if (line.contains(QStringLiteral("succuess!"))) {
            // The report comes whatever the device does with it; the bound
            // only keeps a broken build from hanging.
            s.held = s.changed.wait_for(lock, std::chrono::seconds(20), [&s] { return s.reported; });
        }
    }
};

// A fake that reports or closes right after accepting the log-in.
class MercReportAfterLoginTest : public MercDeviceTest, public ::testing::WithParamInterface<int>
{
  protected:
    FakeMercDevice::Options fakeOptions() const override
    {
        FakeMercDevice::Options options;
        if (GetParam() == 0)
            options.closeAfterLogin = true;
        else
            options.statusAfterLogin = GetParam();
        return options;
    }
};

} // namespace

TEST_F(MercDeviceTest, LiveMediaStartsAgainAfterDisconnectAndConnect)
{
    connectDevice();
    ASSERT_EQ(device_.enableMediaTransmit(0, 0, true), RetSuccess);
    std::atomic<int> alarms{0};
    ASSERT_EQ(device_.registerAlarmCallback(0, [&alarms](const KIPCAlarm &) { ++alarms; }), RetSuccess);
    FakeMercDevice::Frame frame;
    frame.payload = {1, 2, 3};
    fake_->sendLiveFrame(0, 0, frame);
    // The alarm comes after the frame on the same connection: once it is
    // handled, the frame is in the queue.
    fake_->sendAlarm(0, R"({"Type":"MotionDetect","Status":1})");
    ASSERT_TRUE(waitUntil([&] { return alarms == 1; }));

    device_.disconnect();
    ASSERT_TRUE(fake_->waitOpenSessions(0, 2000));
    connectDevice();
    const int startsBefore = requestCount(*fake_, wire::CmdLiveStart);
    EXPECT_EQ(device_.enableMediaTransmit(0, 0, true), RetSuccess) << "the stream ended with the connection";
    EXPECT_EQ(requestCount(*fake_, wire::CmdLiveStart), startsBefore + 1) << "and is asked for again";
    std::vector<uint8_t> buffer(4096);
    EXPECT_EQ(device_.readFrame(0, 0, reinterpret_cast<KFrameHeader *>(buffer.data()), buffer.size(), 50), RetTimeout)
        << "no frame of the old connection is left in the queue";
}

TEST_P(MercReportAfterLoginTest, AReportWhileConnectReturnsIsKept)
{
    const KChannelStatus expected = GetParam() == 0 ? ChannelClosedByDevice : ChannelUpgrading;
    ReportBeforeConnectReturns order;
    ReportBeforeConnectReturns::reset();
    ASSERT_EQ(device_.connect(5, 0), RetSuccess);
    EXPECT_TRUE(ReportBeforeConnectReturns::held());
    EXPECT_TRUE(waitUntil([&] { return device_.getConnectStatus() == expected; }))
        << "status " << device_.getConnectStatus();
    EXPECT_EQ(device_.rebootDevice(0), RetNotConnected);
    EXPECT_TRUE(device_.isConnectable());
}

INSTANTIATE_TEST_SUITE_P(StatusOrClose, MercReportAfterLoginTest, ::testing::Values(0, 133),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return info.param == 0 ? std::string("closed") : "status" + std::to_string(info.param);
                         });

TEST_F(MercDeviceTest, ADisconnectDuringConnectClosesWhatTheConnectOpens)
{
    fake_->holdLoginAnswers(true);
    std::atomic<int> result{-1};
    std::thread connecting([&] { result = device_.connect(10, 0); });
    const bool attempted = waitUntil([&] { return fake_->logins().size() == 1; });
    if (attempted) {
        EXPECT_EQ(device_.getConnectStatus(), ChannelConnecting);
        device_.disconnect();
        EXPECT_EQ(device_.getConnectStatus(), ChannelDisconnected) << "at once, not when the connect returns";
        EXPECT_TRUE(device_.isConnectable());
    }
    fake_->holdLoginAnswers(false);
    connecting.join();
    ASSERT_TRUE(attempted);
    EXPECT_EQ(result, RetFailed);
    EXPECT_EQ(device_.getConnectStatus(), ChannelDisconnected);
    EXPECT_TRUE(fake_->waitOpenSessions(0, 5000)) << "the connection it opened was closed";
    EXPECT_EQ(fake_->byeCount(), 1);
    EXPECT_EQ(device_.rebootDevice(0), RetNotConnected);

    connectDevice();
    EXPECT_EQ(device_.rebootDevice(0), RetSuccess) << "a later connect works";
}

TEST_F(MercDeviceTest, AConnectAfterADisconnectDuringConnectStands)
{
    fake_->holdLoginAnswers(true);
    std::atomic<int> first{-1};
    std::atomic<int> second{-1};
    std::thread connecting([&] { first = device_.connect(10, 0); });
    std::thread again;
    const bool attempted = waitUntil([&] { return fake_->logins().size() == 1; });
    if (attempted) {
        device_.disconnect();
        again = std::thread([&] { second = device_.connect(10, 0); });
        EXPECT_TRUE(waitUntil([&] { return device_.getConnectStatus() == ChannelConnecting; }));
    }
    fake_->holdLoginAnswers(false);
    connecting.join();
    if (again.joinable())
        again.join();
    ASSERT_TRUE(attempted);
    EXPECT_EQ(first, RetFailed);
    EXPECT_EQ(second, RetSuccess);
    EXPECT_EQ(device_.getConnectStatus(), ChannelConnected);
    EXPECT_TRUE(fake_->waitOpenSessions(1, 5000)) << "only the second connection stays";
    EXPECT_EQ(fake_->byeCount(), 1);
    EXPECT_EQ(device_.rebootDevice(0), RetSuccess);
}
