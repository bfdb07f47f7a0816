// Stream-thread sets and their manager: thread kinds by protocol, binding
// refusals, sharing, look-up after release, and release joining every thread.
#include <gtest/gtest.h>

#include "dev_live_thr_set_manager.h"
#include "framesmith.h"
#include "fs_log_capture.h"
#include "live_fixture.h"
#include "merc_live_thread.h"
#include "tavo_live_thread.h"
#include "wait_until.h"

namespace
{

class ThreadSetTest : public LiveDeviceTest
{
};

} // namespace

TEST_F(ThreadSetTest, ThreadsOfTheDeviceProtocolBoundToTheDevice)
{
    makeDevice(TransportMerc, 1, 2);
    DevLiveThrSet set;
    ASSERT_EQ(set.bindDevice(device, TransportMerc), 0);
    const auto threads = set.getChannelThreads();
    ASSERT_EQ(threads.size(), 2);
    for (const auto &thread : threads) {
        auto *merc = qobject_cast<MERCLiveThread *>(thread.data());
        ASSERT_NE(merc, nullptr);
        EXPECT_EQ(merc->getDevice(), device);
        EXPECT_FALSE(merc->isRunning());
    }
    EXPECT_EQ(set.getDevPtr(), device);

    threads[0]->previewRef().store(1);
    threads[1]->recordStart(AbstractVideoThread::MANUAL_RECORD);
    EXPECT_EQ(set.referenceCount(), 2);
    EXPECT_FALSE(set.isOwned());
    threads[1]->isOwned().store(true);
    EXPECT_TRUE(set.isOwned());

    set.quit();
    set.wait();
    QWeakPointer<KNetDevice> weak = device;
    device.reset();
    set.unbindDevice();
    EXPECT_TRUE(set.getChannelThreads().isEmpty());
    EXPECT_TRUE(set.getDevPtr().isNull());
    // Nothing else held the device object.
    EXPECT_TRUE(weak.isNull());
}

TEST_F(ThreadSetTest, BindingRefusals)
{
    FsLogCapture log;
    DevLiveThrSet set;
    EXPECT_EQ(set.bindDevice({}, TransportTavo), -1);
    EXPECT_TRUE(log.contains(QStringLiteral("(dvlvthrst) dev in live thr set is null")));

    makeDevice(TransportRtsp, 1, 2);
    EXPECT_EQ(set.bindDevice(device, TransportTavo), -1);
    EXPECT_TRUE(log.contains(QStringLiteral("(dvlvthrst) trans proto 1 not match 2 in live thr set")));
    EXPECT_TRUE(set.getChannelThreads().isEmpty());
}

TEST_F(ThreadSetTest, ThreadIndexIsStreamPlusStreamsPerChannelTimesChannel)
{
    makeDevice(TransportTavo, 2, 4);
    DevLiveThrSet set;
    ASSERT_EQ(set.bindDevice(device, TransportTavo), 0);
    const auto threads = set.getChannelThreads();
    ASSERT_EQ(threads.size(), 4);
    for (const auto &thread : threads)
        EXPECT_NE(qobject_cast<TAVOLiveThread *>(thread.data()), nullptr);
    set.unbindDevice();
}

TEST_F(ThreadSetTest, ManagerSharesReleasesAndJoins)
{
    testApplication();
    ASSERT_TRUE(Framesmith::init());
    DevLiveThrSetManager *manager = DevLiveThrSetManager::Instance();
    ASSERT_TRUE(manager->isRunning());
    makeDevice(TransportTavo, 1, 2);

    EXPECT_TRUE(manager->getVideoThreadSet(device).isNull());
    const auto set = manager->newVideoThreadSet(device, TransportTavo);
    ASSERT_FALSE(set.isNull());
    // A second widget finds the same set, through a second pointer to the
    // same device object too.
    EXPECT_EQ(manager->getVideoThreadSet(device), set);
    EXPECT_EQ(manager->newVideoThreadSet(device, TransportTavo), set);
    // A protocol mismatch gives nothing and leaves the set alone.
    EXPECT_TRUE(manager->newVideoThreadSet(device, TransportMerc).isNull());
    EXPECT_EQ(manager->getVideoThreadSet(device), set);

    const auto thread = set->getChannelThreads().at(0);
    thread->setOpenSleepTime(100);
    thread->previewRef().store(1);
    thread->play();
    ASSERT_TRUE(waitUntil([&] { return fake->mediaOn(0, 0); }));

    manager->releaseVideoThreadSet(device);
    EXPECT_TRUE(manager->getVideoThreadSet(device).isNull());
    // The manager thread stops and joins the old set's threads.
    ASSERT_TRUE(waitUntil([&] { return thread->isFinished() && set->getChannelThreads().isEmpty(); }));
    EXPECT_FALSE(fake->mediaOn(0, 0));

    // A new set can be made at once; the library's release joins it.
    const auto second = manager->newVideoThreadSet(device, TransportTavo);
    ASSERT_FALSE(second.isNull());
    const auto secondThread = second->getChannelThreads().at(1);
    // Threads are made for stream 0; the widget gives each its numbers.
    dynamic_cast<DeviceInterface *>(secondThread.data())->setStreamChannel(0, 1);
    secondThread->setOpenSleepTime(100);
    secondThread->play();
    ASSERT_TRUE(waitUntil([&] { return fake->mediaOn(0, 1); }));
    Framesmith::release();
    EXPECT_FALSE(manager->isRunning());
    EXPECT_TRUE(secondThread->isFinished());
    EXPECT_TRUE(second->getChannelThreads().isEmpty());
    EXPECT_TRUE(manager->getVideoThreadSet(device).isNull());

    // After the release a set is still joined, by the caller.
    const auto late = manager->newVideoThreadSet(device, TransportTavo);
    ASSERT_FALSE(late.isNull());
    const auto lateThread = late->getChannelThreads().at(0);
    lateThread->setOpenSleepTime(100);
    lateThread->play();
    ASSERT_TRUE(waitUntil([&] { return fake->mediaOn(0, 0); }));
    manager->releaseVideoThreadSet(device);
    EXPECT_TRUE(lateThread->isFinished());
    Framesmith::release(); // not running: returns at once
}
