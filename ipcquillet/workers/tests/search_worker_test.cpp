// The search worker's evaluation of search passes against a scripted search
// source: what becomes of new, moved, changed, silent and rebooted devices,
// and which connection commands it asks for.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "account_settings.h"
#include "app_event.h"
#include "device_password_cache.h"
#include "device_registry.h"
#include "ipc_search_worker.h"
#include "scripted_device.h"
#include "setup_config.h"
#include "worker_settings.h"
#include "workers_test_support.h"

#include <limits>

namespace
{

class SearchWorkerTest : public WorkersTest
{
  protected:
    // The default loss time of 32 s is far longer than a test runs, so a device counts as lost in
    // a timed pass only where a test asks for a shorter time.
    static IPCSearchWorker::Timings fastTimings(qint64 lossMs = 32000)
    {
        IPCSearchWorker::Timings timings;
        timings.firstPassMs = 1;
        timings.periodMs = 3600 * 1000; // passes are started by the tests
        // The gap between a pass's start and its evaluation. Tests with overlapping passes do
        // their work inside it.
        timings.evaluationMs = 20;
        timings.lossMs = lossMs;
        return timings;
    }

    void SetUp() override
    {
        WorkersTest::SetUp();
        // Comes after the base class has reset the settings, because the worker looks at the
        // automatic search setting when it starts.
        makeWorker(fastTimings());
    }

    void TearDown() override
    {
        // The worker goes before the base class clears the registry, so no pending evaluation can
        // register a device afterwards.
        if (worker)
            worker->onStopService();
        worker.reset();
        WorkersTest::TearDown();
    }

    // Replaces the current worker, if there is one, and starts the new one by calling its slot
    // directly. It therefore runs in the test's thread, and its timers advance only while the test
    // processes events. Settings read at start must be set before this call.
    void makeWorker(const IPCSearchWorker::Timings &timings)
    {
        if (worker)
            worker->onStopService();
        worker.reset(new IPCSearchWorker(&hub, &library, timings));
        evaluated = 0;
        // With the worker as the context object, the connection ends when the worker is destroyed.
        QObject::connect(worker.data(), &IPCSearchWorker::sig_passEvaluated, worker.data(), [this] { ++evaluated; });
        worker->onStartService();
    }

    // One pass answered by `records`, run to the end of its evaluation.
    void pass(const QList<KDevSrchUserData> &records, bool timed = false)
    {
        library.source.setAnswers(records);
        // Taken before the pass begins, so that only an evaluation finishing after this point ends
        // the wait.
        const int before = evaluated;
        if (timed)
            QMetaObject::invokeMethod(worker.data(), "onSearchIpcTimeout", Qt::DirectConnection);
        else
            worker->onLanSearchOnce();
        ASSERT_TRUE(waitUntil([&] { return evaluated > before; }));
    }

    // Two cameras registered, then Search Devices answered by both, its
    // records received but not yet evaluated; the evaluations counted so far.
    int searchDevicesAnsweredByTwo()
    {
        pass({tavo("T1"), tavo("T2", "198.18.0.3")});
        // Drops the commands of the registering pass, so the callers count only what follows.
        commands.clear();
        const int before = evaluated;
        library.source.setAnswers({tavo("T1"), tavo("T2", "198.18.0.3")});
        worker->onLanSearchOnce();
        // 2 ms against an evaluation delay of 20 ms: the records are delivered while the
        // evaluation is still to come. Callers must act before they process events for longer.
        spinFor(2); // its records arrive
        return before;
    }

    static KDevSrchUserData tavo(const QString &sn, const QString &address = "198.18.0.2", int channels = 1)
    {
        return FakeSearchSource::makeRecord(sn, address, kTavoProtocols, CmdProtoTavo, channels);
    }
    static KDevSrchUserData merc(const QString &sn, const QString &address = "198.18.0.5")
    {
        return FakeSearchSource::makeRecord(sn, address, kMercProtocols, CmdProtoMerc);
    }

    IPCEvent hub;
    FakeDeviceLibrary library;
    CommandRecorder commands{&hub};
    // Declared after the hub and the library it points to, so it is destroyed before them.
    QScopedPointer<IPCSearchWorker> worker;
    int evaluated = 0;
};

TEST_F(SearchWorkerTest, NewTavoDeviceIsConnectedAndItsStreamsOpened)
{
    // The stream number to open on each channel. It comes back as the third argument of the open
    // commands, while the second carries the channel.
    SetupConfig::startStream = 1;
    pass({tavo("T1", "198.18.0.2", 2)});
    const DevicePtr device = DeviceRegistry::find("T1");
    ASSERT_FALSE(device.isNull());
    EXPECT_EQ(device->getUserName(), AccountSettings::builtInDeviceUser());
    EXPECT_EQ(device->getPassword(), AccountSettings::builtInDevicePassword());
    EXPECT_EQ(commands.count(CMD_CONNECT, "T1"), 1);
    const QList<SentCommand> opens = commands.of(CMD_OPEN_STREAM, "T1");
    ASSERT_EQ(opens.size(), 2);
    EXPECT_EQ(opens[0].arg2.toInt(), 0);
    EXPECT_EQ(opens[1].arg2.toInt(), 1);
    EXPECT_EQ(opens[0].arg3.toInt(), 1);
    // One connect and two opens, one for each channel, and nothing else.
    EXPECT_EQ(commands.all().size(), 3);
}

TEST_F(SearchWorkerTest, MercDeviceGetsTheDefaultAccountOrItsStoredPassword)
{
    // Stored ahead of the pass, since the account is given to the device when it is registered. M1
    // has no stored password and shows the fallback.
    storeDevicePassword("M2", "stored-secret");
    pass({merc("M1"), merc("M2", "198.18.0.6")});
    const DevicePtr plain = DeviceRegistry::find("M1");
    const DevicePtr stored = DeviceRegistry::find("M2");
    ASSERT_FALSE(plain.isNull());
    ASSERT_FALSE(stored.isNull());
    EXPECT_EQ(plain->getUserName(), AccountSettings::defaultDeviceUser());
    EXPECT_EQ(plain->getPassword(), AccountSettings::defaultDevicePassword());
    EXPECT_EQ(stored->getUserName(), AccountSettings::defaultDeviceUser());
    EXPECT_EQ(stored->getPassword(), "stored-secret");
    EXPECT_EQ(commands.count(CMD_OPEN_STREAM), 0);
}

TEST_F(SearchWorkerTest, MovedTavoDeviceIsReconnectedAndItsStreamsReopened)
{
    pass({tavo("T1", "198.18.0.2", 2)});
    commands.clear();
    pass({tavo("T1", "198.18.0.3", 2)});
    // The move keeps the device object: the farm has still made only one, so handles held
    // elsewhere stay valid for the new address.
    EXPECT_EQ(farm.madeCount(), 1);
    EXPECT_EQ(commands.count(CMD_RECONNECT, "T1"), 1);
    // One reopen for each of the two channels.
    EXPECT_EQ(commands.count(CMD_REOPEN_STREAM, "T1"), 2);
    EXPECT_EQ(commands.count(CMD_CONNECT), 0);
}

TEST_F(SearchWorkerTest, ChangedProtocolSetMakesANewDeviceObject)
{
    pass({tavo("T1")});
    const DevicePtr before = DeviceRegistry::find("T1");
    commands.clear();
    KDevSrchUserData changed = tavo("T1");
    // 0x37 with 0x80 added gives 0xB7. Serial number and address stay the same, so the protocol
    // set alone causes the replacement.
    changed.NetProtocolSet = kTavoProtocols | 0x80;
    pass({changed});
    const DevicePtr after = DeviceRegistry::find("T1");
    ASSERT_FALSE(after.isNull());
    EXPECT_NE(before, after);
    EXPECT_EQ(farm.madeCount(), 2);
    // The old object is kept as retired and can still be found by its serial number after the new
    // one has taken its place.
    EXPECT_EQ(DeviceRegistry::findRetired("T1"), before);
    EXPECT_EQ(commands.count(CMD_DELETE_IPC, "T1"), 1);
    EXPECT_EQ(commands.count(CMD_CONNECT, "T1"), 1);
}

TEST_F(SearchWorkerTest, OnDemandPassDropsEveryDeviceThatDidNotAnswer)
{
    // Both devices are registered first, and T1 then stays silent in the two passes below. Only
    // the kind of pass differs between them.
    pass({tavo("T1"), tavo("T2", "198.18.0.3")});
    commands.clear();
    // A timed pass keeps a device heard from within the loss time...
    pass({tavo("T2", "198.18.0.3")}, true);
    EXPECT_FALSE(DeviceRegistry::find("T1").isNull());
    EXPECT_EQ(commands.count(CMD_DELETE_IPC), 0);
    // ...an on-demand pass drops it at once.
    pass({tavo("T2", "198.18.0.3")});
    EXPECT_TRUE(DeviceRegistry::find("T1").isNull());
    EXPECT_FALSE(DeviceRegistry::findRetired("T1").isNull());
    EXPECT_EQ(commands.count(CMD_DELETE_IPC, "T1"), 1);
    EXPECT_FALSE(DeviceRegistry::find("T2").isNull());
}

TEST_F(SearchWorkerTest, TimedPassDropsDevicesSilentForLongerThanTheLossTime)
{
    // The loss time is fixed when a worker is made, so the fixture's worker is replaced before the
    // first pass.
    makeWorker(fastTimings(100));
    pass({tavo("T1"), merc("M1")});
    // Only the MERC device has a reconnect timer; the TAVO device registered in the same pass has
    // none.
    ASSERT_EQ(worker->reconnectTimerSerials(), QStringList{"M1"});
    // 150 ms of silence against a loss time of 100 ms, so both devices are overdue at the next
    // timed pass.
    spinFor(150);
    pass({}, true);
    EXPECT_TRUE(DeviceRegistry::all().isEmpty());
    EXPECT_EQ(commands.count(CMD_DELETE_IPC), 2);
    EXPECT_TRUE(worker->reconnectTimerSerials().isEmpty());
}

TEST_F(SearchWorkerTest, MercDeviceKeepsOneReconnectTimerUntilLost)
{
    // An ONVIF device gets a reconnect timer as a MERC device does.
    KDevSrchUserData onvif = FakeSearchSource::makeRecord("O1", "198.18.0.7", 0x04, CmdProtoOnvif);
    for (int i = 0; i < 3; ++i)
        pass({merc("M1"), onvif});
    // Sorted because the order in which the worker lists its timers is not part of what is
    // checked.
    QStringList timers = worker->reconnectTimerSerials();
    timers.sort();
    EXPECT_EQ(timers, (QStringList{"M1", "O1"}));
    // One attempt when first evaluated; later ones come from the timer.
    EXPECT_EQ(commands.count(CMD_CONNECT, "M1"), 1);
    pass({});
    // Every protocol's timer goes with its device.
    EXPECT_TRUE(worker->reconnectTimerSerials().isEmpty());
}

TEST_F(SearchWorkerTest, ReconnectTimerRetriesWhileTheDeviceIsConnectable)
{
    // Set before the pass, because the timer takes its interval when the device is registered. One
    // second keeps the wait for a retry short.
    SetupConfig::reconnectInterval = 1;
    pass({merc("M1")});
    EXPECT_EQ(commands.count(CMD_CONNECT, "M1"), 1);
    EXPECT_TRUE(waitUntil([&] { return commands.count(CMD_CONNECT, "M1") >= 2; }));
    // Connected: the timer asks for nothing more.
    farm.newestOf("M1")->setConnectStatus(ChannelConnected);
    // Read after the status change, so that a retry made before it is not held against the timer.
    const int asked = commands.count(CMD_CONNECT, "M1");
    // Longer than the 1 s interval, so a timer that still asked would add at least one command.
    spinFor(1300);
    EXPECT_EQ(commands.count(CMD_CONNECT, "M1"), asked);
}

TEST_F(SearchWorkerTest, AnyReconnectIntervalKeepsTheTimerRunning)
{
    struct Case {
        int seconds;
        int wantMs;
    };
    // 2147483647 / 1000 is 2147483 in whole seconds, which gives 2147483000 ms. One second more
    // would be 2147484000 ms, past the largest int.
    const int longest = WorkerSettings::kMaxReconnectIntervalSec * 1000;
    // Zero and negative settings are raised to one second, 2147483 is the last value kept as it
    // is, and everything above it is cut to that value.
    const Case cases[] = {
        {30, 30000},
        {0, 1000},
        {-5, 1000},
        {2147483, 2147483000},
        {2147484, longest},
        {3000000, longest},
        {std::numeric_limits<int>::max(), longest},
    };
    for (const Case &c : cases) {
        // Names the setting in the failure message, as all the cases share the same checks.
        SCOPED_TRACE(c.seconds);
        SetupConfig::reconnectInterval = c.seconds;
        EXPECT_EQ(WorkerSettings::reconnectIntervalSec() * 1000, c.wantMs);
        pass({merc("M1")});
        EXPECT_EQ(worker->reconnectTimerIntervalMs("M1"), c.wantMs);
        pass({}); // lost: the timer goes with it
        // -1 stands for no timer. Losing the device in each round makes the next round create a
        // new timer with the new interval.
        EXPECT_EQ(worker->reconnectTimerIntervalMs("M1"), -1);
    }
}

TEST_F(SearchWorkerTest, FactoryModeIsAskedAtEveryPassUntilReported)
{
    SetupConfig::enableFactoryTest = 1;
    KDevSrchUserData notYet = tavo("T1");
    // Only T1 reports that the mode is off. T2 keeps what the record maker filled in and is
    // expected to be left alone.
    notYet.factoryTestMode = 0;
    const KDevSrchUserData already = tavo("T2", "198.18.0.3");
    pass({notYet, already});
    pass({notYet, already});
    const QList<SentCommand> asked = commands.of(CMD_LAN_SET_FACTORY_TEST);
    // Two passes with one device to ask each time. The request is repeated because T1's second
    // record still reports the mode as off.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].sn, "T1");
    EXPECT_EQ(asked[0].arg2, QVariant(true));

    SetupConfig::enableFactoryTest = 0;
    pass({notYet, already});
    // Still the two from before: with the setting off, the same records ask for nothing.
    EXPECT_EQ(commands.count(CMD_LAN_SET_FACTORY_TEST), 2);
}

TEST_F(SearchWorkerTest, ProtocolVersionWarningComesOnce)
{
    QSignalSpy warnings(AppEvent::Instance(), &AppEvent::sig_mismatchFwToolVersion);
    // Both records below carry a higher version than this, 0x10002 and 0x20000, so either could
    // cause the warning.
    library.merpVersion = 0x10001;
    KDevSrchUserData newer = merc("M1");
    newer.MERPVersion = 0x10002;
    KDevSrchUserData alsoNewer = merc("M2", "198.18.0.6");
    alsoNewer.MERPVersion = 0x20000;
    pass({tavo("T1")});
    EXPECT_EQ(warnings.size(), 0);
    // Two newer devices in one pass and one of them again in the next: three occasions, but a
    // single warning.
    pass({newer, alsoNewer});
    pass({newer});
    EXPECT_EQ(warnings.size(), 1);
    // The warning does not keep the device out of the registry.
    EXPECT_FALSE(DeviceRegistry::find("M1").isNull());
}

TEST_F(SearchWorkerTest, RecordsWithoutSerialNumberAreIgnored)
{
    // The record without a serial number comes first, so this also shows that it does not end the
    // handling of those after it.
    pass({tavo(""), tavo("T1", "198.18.0.3")});
    EXPECT_EQ(DeviceRegistry::all().keys(), QStringList{"T1"});
    // No device object was made for the ignored record, not even a temporary one.
    EXPECT_EQ(farm.madeCount(), 1);
}

TEST_F(SearchWorkerTest, RebootedDeviceIsDroppedAndComesBackAsANewDevice)
{
    pass({tavo("T1")});
    const DevicePtr before = DeviceRegistry::find("T1");
    commands.clear();
    // The device is dropped within this call; no search pass is needed.
    worker->onIpcRebootedOrReseted("T1");
    EXPECT_TRUE(DeviceRegistry::find("T1").isNull());
    EXPECT_EQ(DeviceRegistry::findRetired("T1"), before);
    EXPECT_EQ(commands.count(CMD_DELETE_IPC, "T1"), 1);

    worker->onIpcRebootedOrReseted("UNKNOWN"); // only logged
    // Still the one delete command of T1, so the unknown serial number added nothing.
    EXPECT_EQ(commands.all().size(), 1);

    pass({tavo("T1")});
    const DevicePtr after = DeviceRegistry::find("T1");
    ASSERT_FALSE(after.isNull());
    EXPECT_NE(after, before);
    // The new object starts again with the built-in account.
    EXPECT_EQ(after->getPassword(), AccountSettings::builtInDevicePassword());
}

TEST_F(SearchWorkerTest, EachOfOverlappingPassesJudgesByWhatItReceived)
{
    // The pass started in the helper is still waiting for its evaluation here.
    const int before = searchDevicesAnsweredByTwo();
    // ...then a timed pass begins before it is evaluated, and the library
    // holds the repeated replies back: it hears nothing new.
    library.source.setAnswers({});
    QMetaObject::invokeMethod(worker.data(), "onSearchIpcTimeout", Qt::DirectConnection);
    // Both passes are evaluated separately: the on-demand one with two replies, the timed one with
    // none. The timed one drops nobody, as both cameras were heard well within the 32 s loss time.
    ASSERT_TRUE(waitUntil([&] { return evaluated == before + 2; }));
    EXPECT_EQ(commands.count(CMD_DELETE_IPC), 0) << "a camera that answered Search Devices was dropped";
    EXPECT_FALSE(DeviceRegistry::find("T1").isNull());
    EXPECT_FALSE(DeviceRegistry::find("T2").isNull());

    // An on-demand pass that began later judges by its own records only.
    library.source.setAnswers({tavo("T2", "198.18.0.3")});
    worker->onLanSearchOnce();
    ASSERT_TRUE(waitUntil([&] { return evaluated == before + 3; }));
    // The replies to the earlier on-demand pass do not count for this one, so T1 is dropped
    // although it answered moments before.
    EXPECT_TRUE(DeviceRegistry::find("T1").isNull());
    EXPECT_EQ(commands.count(CMD_DELETE_IPC, "T1"), 1);
}

TEST_F(SearchWorkerTest, ARebootNoticeForgetsOnlyThatDevicesReplies)
{
    const int before = searchDevicesAnsweredByTwo();
    // The notice arrives between the replies and their evaluation. T1 is dropped at once, and its
    // waiting reply must go too, or the evaluation would register it again from old data.
    worker->onIpcRebootedOrReseted("T1");
    ASSERT_TRUE(waitUntil([&] { return evaluated == before + 1; }));
    EXPECT_FALSE(DeviceRegistry::find("T2").isNull()) << "the other camera answered";
    EXPECT_TRUE(DeviceRegistry::find("T1").isNull()) << "the reply from before its reboot is forgotten";
    // The single delete comes from the notice; the evaluation adds none for either camera.
    EXPECT_EQ(commands.count(CMD_DELETE_IPC), 1);
}

TEST_F(SearchWorkerTest, AutoSearchStartsTimedPassesOnlyWhenSetAtStart)
{
    // Off at start: nothing until asked.
    library.source.setAnswers({tavo("T1")});
    // The first timed pass would come after 1 ms, so 60 ms is ample to show that none was set up.
    spinFor(60);
    EXPECT_EQ(library.source.passes(), 0);

    // Must be set before makeWorker(), as the fixture's worker started with the setting off and
    // does not pick up the change.
    SetupConfig::autoSearch = 1;
    IPCSearchWorker::Timings timings = fastTimings();
    timings.periodMs = 30;
    makeWorker(timings);
    // More than one evaluation shows that the passes repeat after the first one.
    ASSERT_TRUE(waitUntil([&] { return evaluated >= 3; }));
    EXPECT_FALSE(DeviceRegistry::find("T1").isNull());
}

TEST_F(SearchWorkerTest, StartedInItsOwnThread)
{
    // The fixture's worker ran in the test's thread and is stopped there. makeWorker() cannot be
    // used for the new one, since it would start the service in this thread as well.
    worker->onStopService();
    worker.reset(new IPCSearchWorker(&hub, &library, fastTimings()));
    SetupConfig::autoSearch = 1;
    library.source.setAnswers({tavo("T1")});
    worker->start();
    // Nothing is connected to this worker's signal, so the registry shows when its pass has been
    // evaluated.
    EXPECT_TRUE(waitUntil([] { return !DeviceRegistry::find("T1").isNull(); }));
    worker->stop();
    // Leaves the pointer null, so TearDown() does not call the stop slot from the test's thread.
    worker.reset();
}

} // namespace
