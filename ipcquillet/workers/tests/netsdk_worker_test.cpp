// The NetSDK worker: the device library's start arguments, what a failed
// start leaves out, the release of both libraries, and the delayed
// packet-capture warning.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

#include "app_event.h"
#include "netsdk_worker.h"
#include "setup_config.h"
#include "worker_settings.h"
#include "workers_test_support.h"

namespace
{

class NetSdkWorkerTest : public WorkersTest
{
  protected:
    // Both callbacks capture the fixture and run from the worker, so they touch only atomics. The
    // first returns the result the test has set, and both count their calls.
    NetSDKWorker::MediaLibrary media()
    {
        return {[this] {
                    ++mediaInits;
                    return mediaInitResult.load();
                },
                [this] { ++mediaReleases; }};
    }

    // Starts a worker in its own thread and waits until the library started.
    void runWorker(NetSDKWorker &worker)
    {
        // The wait ends as soon as the device library's init is recorded, and the media library
        // may not have been started by then. Tests therefore stop the worker before they check the
        // media counts.
        worker.start();
        ASSERT_TRUE(waitUntil([&] {
            std::lock_guard<std::mutex> lock(library.mutex);
            return !library.inits.isEmpty();
        }));
    }

    FakeDeviceLibrary library;
    std::atomic<int> mediaInits{0};
    std::atomic<int> mediaReleases{0};
    std::atomic<bool> mediaInitResult{true};
};

TEST_F(NetSdkWorkerTest, InitArguments)
{
    // The mask differs only in its lowest bit: 4 with the broadcast search off, 5 with it on.
    const struct {
        int broadcast;
        int syncTime;
        int reconnect;
        int maxConn;
        int expectedMask;
    } cases[] = {
        {0, 0, 30, 0, 4},
        {1, 1, 7, 0, 5},
        {1, 0, 30, 64, 5},
    };
    for (const auto &c : cases) {
        SetupConfig::enableBCSearch = c.broadcast;
        SetupConfig::syncSystemTime = c.syncTime;
        SetupConfig::reconnectInterval = c.reconnect;
        WorkerSettings::setMaxConnNum(c.maxConn);
        {
            std::lock_guard<std::mutex> lock(library.mutex);
            // Without this, runWorker() would find the previous case's record and return at once.
            // The inner block gives the mutex back before the worker's init needs it.
            library.inits.clear();
        }
        NetSDKWorker worker(&library, media(), 1000);
        runWorker(worker);
        worker.stop();
        std::lock_guard<std::mutex> lock(library.mutex);
        ASSERT_EQ(library.inits.size(), 1);
        const FakeDeviceLibrary::InitCall &call = library.inits.first();
        EXPECT_TRUE(call.nameIsNull);
        // setMaxConnNum() stores the default for counts below 1, so 0 arrives as 128 while 64
        // passes unchanged.
        EXPECT_EQ(call.maxConnNum, c.maxConn < 1 ? 128 : c.maxConn);
        EXPECT_EQ(call.autoReconnect, 1);
        EXPECT_EQ(call.reconnectInterval, c.reconnect);
        EXPECT_EQ(call.searchDedupMs, 10000);
        EXPECT_EQ(call.syncTime, c.syncTime);
        EXPECT_EQ(call.heartbeatA, 1u);
        EXPECT_EQ(call.heartbeatB, 3u);
        EXPECT_EQ(call.searchMask, c.expectedMask);
        // The libraries are started in the worker's thread, not the caller's.
        EXPECT_NE(library.callThread, QThread::currentThreadId());
    }
    // Three cases, each with one start and one release of each library.
    EXPECT_EQ(mediaInits, 3);
    EXPECT_EQ(mediaReleases, 3);
    EXPECT_EQ(library.releases, 3);
}

TEST_F(NetSdkWorkerTest, FailedDeviceLibraryLeavesTheMediaLibraryUnstartedButBothAreReleased)
{
    library.initResult = RetFailed;
    NetSDKWorker worker(&library, media(), 1000);
    runWorker(worker);
    worker.stop();
    EXPECT_EQ(mediaInits, 0);
    // The media library is released although its init never ran, so its release must bear being
    // called alone.
    EXPECT_EQ(mediaReleases, 1);
    EXPECT_EQ(library.releases, 1);
}

TEST_F(NetSdkWorkerTest, FailedMediaLibraryIsOnlyLogged)
{
    mediaInitResult = false;
    NetSDKWorker worker(&library, media(), 1000);
    runWorker(worker);
    worker.stop();
    EXPECT_EQ(mediaInits, 1);
    EXPECT_EQ(library.releases, 1);
}

TEST_F(NetSdkWorkerTest, MissingPacketCaptureWarnsAfterTheDelay)
{
    constexpr int kDelayMs = 200;
    library.npcapRunning = false;
    NetSDKWorker worker(&library, media(), kDelayMs);
    // Both spies are connected before the worker starts, so an early signal is counted too.
    QSignalSpy appWarnings(AppEvent::Instance(), &AppEvent::sig_npcapStartupException);
    QSignalSpy warnings(&worker, &NetSDKWorker::sig_npcapMissing);
    QElapsedTimer elapsed;
    // Started ahead of the worker, so the measured time covers the whole delay and a warning sent
    // too soon fails the check below.
    elapsed.start();
    runWorker(worker);
    ASSERT_TRUE(waitUntil([&] { return appWarnings.size() == 1; }));
    EXPECT_GE(elapsed.elapsed(), kDelayMs);
    EXPECT_EQ(warnings.size(), 1);
    worker.stop();
}

TEST_F(NetSdkWorkerTest, RunningPacketCaptureGivesNoWarning)
{
    NetSDKWorker worker(&library, media(), 20);
    QSignalSpy warnings(&worker, &NetSDKWorker::sig_npcapMissing);
    runWorker(worker);
    // Five times the 20 ms delay, long enough for a wrong warning to show up.
    spinFor(100);
    EXPECT_EQ(warnings.size(), 0);
    worker.stop();
}

} // namespace
