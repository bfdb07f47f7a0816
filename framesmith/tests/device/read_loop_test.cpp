// The run loop of the device-protocol stream thread, driven by a scripted
// frame read: the read-time-out flag, the read-error limit and the end of
// the stream. Each scripted read records the flags as the loop left them.
#include <deque>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "fs_log_capture.h"
#include "live_fixture.h"
#include "tavo_live_thread.h"
#include "wait_until.h"

namespace
{

class ScriptedReadThread : public TAVOLiveThread
{
  public:
    explicit ScriptedReadThread(std::vector<int> script) : results(script.begin(), script.end()) {}

    // What isReadTimeout() was when each read began.
    std::vector<bool> timeoutBeforeRead() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }

  protected:
    int readFrame(KFrameHeader *buffer, std::size_t, int) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(isReadTimeout());
        if (results.empty()) {
            stop();
            return ReadNoFrame;
        }
        const int result = results.front();
        results.pop_front();
        if (result == ReadFrame) {
            *buffer = KFrameHeader{};
            buffer->magic = kFrameHeaderMagic;
            buffer->frameType = 2; // a video frame that is not a key frame
        }
        return result;
    }

  private:
    mutable std::mutex mutex;
    std::deque<int> results;
    std::vector<bool> seen;
};

class ReadLoopTest : public LiveDeviceTest
{
  protected:
    void runScript(ScriptedReadThread &thread)
    {
        makeDevice(TransportTavo);
        ASSERT_EQ(thread.bindDevice(device), 0);
        thread.setOpenSleepTime(100);
        thread.start();
        ASSERT_TRUE(thread.wait(60000));
    }
};

constexpr int F = PvProtoVideoThread::ReadFrame;
constexpr int N = PvProtoVideoThread::ReadNoFrame;
constexpr int E = PvProtoVideoThread::ReadError;
constexpr int End = PvProtoVideoThread::ReadEnd;

} // namespace

TEST_F(ReadLoopTest, SixthEmptyReadRaisesTheTimeOutFlagAndAFrameClearsIt)
{
    ScriptedReadThread thread({N, N, N, N, N, N, N, F, N, End});
    runScript(thread);
    const std::vector<bool> seen = thread.timeoutBeforeRead();
    ASSERT_EQ(seen.size(), 10u);
    const std::vector<bool> expected{false, false, false, false, false, false, true, true, false, false};
    EXPECT_EQ(seen, expected);
    // Every empty read switched the media on again.
    int switchOns = 0;
    for (const auto &call : fake->mediaCalls())
        if (call.enable)
            ++switchOns;
    EXPECT_EQ(switchOns, 1 + 8);
}

TEST_F(ReadLoopTest, FourthReadErrorInARowEndsTheRun)
{
    FsLogCapture log;
    ScriptedReadThread thread({E, E, E, F, E, E, E, E, F, F});
    runScript(thread);
    EXPECT_EQ(thread.timeoutBeforeRead().size(), 8u);
    EXPECT_EQ(log.count(QStringLiteral("(pvptvthr) read frame error")), 7);
    EXPECT_TRUE(log.contains(QStringLiteral("(pvptvthr) exit thread")));
}

TEST_F(ReadLoopTest, EndOfStreamEndsTheRunAndTheThreadCanRunAgain)
{
    FsLogCapture log;
    ScriptedReadThread thread({F, End, F, End});
    std::atomic<int> finished{0};
    QObject::connect(&thread, &AbstractVideoThread::receivePlayFinsh, [&](QObject *) { ++finished; });
    runScript(thread);
    EXPECT_EQ(log.count(QStringLiteral("(pvptvthr) end of file 1")), 1);
    EXPECT_EQ(finished.load(), 1);
    thread.play();
    ASSERT_TRUE(thread.wait(60000));
    EXPECT_EQ(log.count(QStringLiteral("(pvptvthr) end of file 1")), 2);
    EXPECT_EQ(finished.load(), 2);
}
