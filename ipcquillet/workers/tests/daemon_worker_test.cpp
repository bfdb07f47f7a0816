// The daemon worker's handlers against scripted devices, and its pool: 32
// handlers at once, the rest queued, none lost.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "command_args.h"
#include "device_registry.h"
#include "ipc_daemon_worker.h"
#include "scripted_device.h"
#include "setup_config.h"
#include "workers_test_support.h"

namespace
{

// Runs the real handlers on devices whose calls are recorded by the farm, so a test can compare
// both the return value and the exact order of device calls.
class DaemonWorkerTest : public WorkersTest
{
  protected:
    DaemonWorkerTest() : worker(shortTimings()) {}

    // Short pauses keep the tests quick: 5 ms at a teardown and 30 ms before a deleted device is
    // let go.
    static IPCDaemonWorker::Timings shortTimings()
    {
        IPCDaemonWorker::Timings timings;
        timings.teardownPauseMs = 5;
        timings.retireMs = 30;
        return timings;
    }

    // A registered device, already pointed at its address.
    QSharedPointer<ScriptedDevice> addDevice(const QString &sn, KLanP2PCmdProto proto = CmdProtoTavo,
                                             int protocols = kTavoProtocols, int channels = 1,
                                             const QString &address = "198.18.0.2")
    {
        // Each channel gets two streams, so the stream count follows from the channel count. The
        // caller receives the scripted side of the device, which holds the call log, while the
        // registry keeps the device itself.
        DevicePtr device(new KNetDevice(proto, channels, channels * 2));
        device->setUserData(FakeSearchSource::makeRecord(sn, address, protocols, proto, channels));
        DeviceRegistry::insert(sn, device);
        return farm.newestOf(sn);
    }

    // Changes only the stored record. An existing connection stays on the old address until a
    // command reconnects it.
    void setAddress(const QString &sn, const QString &address)
    {
        const DevicePtr device = DeviceRegistry::find(sn);
        KDevSrchUserData record = device->getUserData();
        camwire::setFieldText(record.Address, address.toLatin1().constData());
        device->setUserData(record);
    }

    // Calls the handler directly on the test's thread, without the pool, so its result can be
    // read.
    int run(int cmd, const QVariant &a1, const QVariant &a2 = {}, const QVariant &a3 = {})
    {
        return worker.handler(cmd)(a1, a2, a3);
    }

    IPCDaemonWorker worker;
};

TEST_F(DaemonWorkerTest, UnknownDeviceGivesMinusOne)
{
    for (int cmd = CMD_DELETE_IPC; cmd <= CMD_REOPEN_STREAM; ++cmd)
        EXPECT_EQ(run(cmd, "NOPE", 0, 0), -1) << cmd;
    // A registered device is not a retired one.
    addDevice("R1");
    // Delete looks among the retired devices only, so a live one counts as unknown and gives -1.
    EXPECT_EQ(run(CMD_DELETE_IPC, "R1"), -1);
}

TEST_F(DaemonWorkerTest, ConnectUsesTheRecordAddressOnceConnectable)
{
    auto device = addDevice("C1");
    EXPECT_EQ(run(CMD_CONNECT, "C1"), 0);
    EXPECT_EQ(device->calls(), QStringList{"connect 198.18.0.2:0"});
    EXPECT_EQ(device->getConnectStatus(), ChannelConnected);

    // Connected (and connecting) devices are left alone.
    EXPECT_EQ(run(CMD_CONNECT, "C1"), 0);
    // The status is forced to connecting, so this third connect must also be skipped: three
    // commands leave one device call.
    device->setConnectStatus(ChannelConnecting);
    EXPECT_EQ(run(CMD_CONNECT, "C1"), 0);
    EXPECT_EQ(device->countCalls("connect"), 1);

    // An unusable address is never connected to.
    auto unusable = addDevice("C2", CmdProtoTavo, kTavoProtocols, 1, "0.0.0.0");
    // Skipping an unusable address is not an error: the result is 0 although no call is made.
    EXPECT_EQ(run(CMD_CONNECT, "C2"), 0);
    EXPECT_EQ(unusable->countCalls("connect"), 0);

    // A failed start of the attempt is reported.
    auto failing = addDevice("C3", CmdProtoMerc, kMercProtocols);
    // The scripted failure makes connect itself return an error, which the handler turns into -1.
    farm.setConnectResult(RetTimeout);
    EXPECT_EQ(run(CMD_CONNECT, "C3"), -1);
}

TEST_F(DaemonWorkerTest, ReconnectTearsDownThenConnectsToTheNewAddress)
{
    auto device = addDevice("R1");
    ASSERT_EQ(run(CMD_CONNECT, "R1"), 0);
    setAddress("R1", "198.18.0.3");
    EXPECT_EQ(run(CMD_RECONNECT, "R1"), 0);
    // The old link goes down before the new address is used; the handler reads the record again
    // instead of reusing the address of the first connect.
    EXPECT_EQ(device->calls(), (QStringList{"connect 198.18.0.2:0", "disconnect", "connect 198.18.0.3:0"}));

    // A device that is not up is connected without a teardown.
    auto idle = addDevice("R2");
    EXPECT_EQ(run(CMD_RECONNECT, "R2"), 0);
    EXPECT_EQ(idle->calls(), QStringList{"connect 198.18.0.2:0"});
}

TEST_F(DaemonWorkerTest, StreamCommands)
{
    auto device = addDevice("T1", CmdProtoTavo, kTavoProtocols, 2);
    // Traced through the log: the first open gives "open 1/0", the second adds nothing, the reopen
    // gives "close 1/0" and "open 1/0". Reopening 0/1, which is not open, gives only "open 0/1".
    EXPECT_EQ(run(CMD_OPEN_STREAM, "T1", 1, 0), 0);
    EXPECT_EQ(run(CMD_OPEN_STREAM, "T1", 1, 0), 0); // open already: nothing
    EXPECT_EQ(run(CMD_REOPEN_STREAM, "T1", 1, 0), 0);
    EXPECT_EQ(run(CMD_REOPEN_STREAM, "T1", 0, 1), 0); // not open: no close first
    EXPECT_EQ(run(CMD_CLOSE_STREAM, "T1", 0, 1), 0);
    EXPECT_EQ(run(CMD_DISCONNECT, "T1"), 0);
    EXPECT_EQ(device->calls(),
              (QStringList{"open 1/0", "close 1/0", "open 1/0", "open 0/1", "close 0/1", "disconnect"}));

    farm.setOpenStreamResult(RetFailed);
    EXPECT_EQ(run(CMD_OPEN_STREAM, "T1", 0, 0), -1);
}

TEST_F(DaemonWorkerTest, FactoryTestMode)
{
    auto device = addDevice("F1");
    EXPECT_EQ(run(CMD_LAN_SET_FACTORY_TEST, "F1", true), 0);
    EXPECT_EQ(device->calls(), QStringList{"factory 1"});
    farm.setFactoryResult(RetDeviceError);
    EXPECT_EQ(run(CMD_LAN_SET_FACTORY_TEST, "F1", true), -1);
}

TEST_F(DaemonWorkerTest, DeleteClosesTheRetiredDeviceAndDropsItLater)
{
    // Stream 1 is the chosen one, so a device with two channels has 0/1 and 1/1 closed.
    SetupConfig::startStream = 1;
    auto scripted = addDevice("X1", CmdProtoTavo, kTavoProtocols, 2);
    DevicePtr device = DeviceRegistry::find("X1");
    // Delete expects the device to be out of the live registry and in the retired list, so the
    // test makes that move first.
    DeviceRegistry::remove("X1");
    DeviceRegistry::addRetired(device);
    QWeakPointer<KNetDevice> weak = device;
    // The test gives up its own handle, so the weak pointer becomes null as soon as the code under
    // test has let go.
    device.reset();

    EXPECT_EQ(run(CMD_DELETE_IPC, "X1"), 0);
    EXPECT_EQ(scripted->calls(), (QStringList{"disconnect", "close 0/1", "close 1/1"}));
    // Kept (retired and held by the timer) until the timer fires.
    EXPECT_FALSE(DeviceRegistry::findRetired("X1").isNull());
    // The retired entry is dropped first, and the object goes when its last holder does, so the
    // two are waited for separately.
    EXPECT_TRUE(waitUntil([] { return DeviceRegistry::findRetired("X1").isNull(); }));
    EXPECT_TRUE(waitUntil([&] { return weak.isNull(); }));

    // A MERC device has no TAVO streams to close.
    auto merc = addDevice("X2", CmdProtoMerc, kMercProtocols);
    DeviceRegistry::addRetired(DeviceRegistry::find("X2"));
    DeviceRegistry::remove("X2");
    EXPECT_EQ(run(CMD_DELETE_IPC, "X2"), 0);
    EXPECT_EQ(merc->calls(), QStringList{"disconnect"});
}

TEST_F(DaemonWorkerTest, DispatchRunsOnThePool)
{
    auto device = addDevice("P1");
    farm.holdConnects();
    // Should dispatch run the handler itself, the hold ends here instead of
    // the test hanging: the connect would then be over when dispatch returns.
    std::promise<void> finished;
    std::thread watchdog([this, done = finished.get_future()] {
        done.wait_for(std::chrono::seconds(5));
        farm.releaseConnects();
    });
    // The record is encoded as a sender would do it, then handed to dispatch without a hub in
    // between.
    const auto wire = commandWire(CommandArgs<CMD_CONNECT>("P1"));
    worker.handleCommand(CMD_CONNECT, wire[0], wire[1], wire[2]);
    // A number without a handler must not occupy a pool thread, which is why the active count
    // below is still 1.
    worker.handleCommand(99, "P1", {}, {});
    // Dispatch has returned while the connect still waits inside the device.
    EXPECT_TRUE(waitUntil([this] { return farm.callsInside() == 1; }, 2000));
    EXPECT_EQ(worker.pool()->activeThreadCount(), 1);
    farm.releaseConnects();
    worker.waitForDone();
    // Wakes the watchdog at once, which otherwise would sleep out its five seconds; it must be
    // joined before its std::thread is destroyed.
    finished.set_value();
    watchdog.join();
    EXPECT_EQ(device->countCalls("connect"), 1);
}

// With 40 connects held, 32 sit inside their devices and 8 wait in the queue. Once released, the
// waiting ones take over the freed threads and all 40 complete.
TEST_F(DaemonWorkerTest, FortyConnectsRunThirtyTwoAtOnceAndAllComplete)
{
    constexpr int kDevices = 40;
    for (int i = 0; i < kDevices; ++i)
        addDevice(QStringLiteral("POOL%1").arg(i), CmdProtoMerc, kMercProtocols);
    farm.holdConnects();
    for (int i = 0; i < kDevices; ++i)
        worker.handleCommand(CMD_CONNECT, QStringLiteral("POOL%1").arg(i), {}, {});
    ASSERT_TRUE(waitUntil([&] { return farm.callsInside() == IPCDaemonWorker::kMaxThreads; }));
    // Reaching 32 does not prove a limit, so a 33rd call gets 50 ms to appear before the count is
    // read again.
    spinFor(50);
    EXPECT_EQ(farm.callsInside(), IPCDaemonWorker::kMaxThreads);
    EXPECT_EQ(worker.pool()->activeThreadCount(), IPCDaemonWorker::kMaxThreads);
    farm.releaseConnects();
    worker.waitForDone();
    EXPECT_EQ(farm.completedCalls(), kDevices);
    // The peak over the whole run is checked as well, since the queued 8 start only after the
    // release.
    EXPECT_EQ(farm.maxConcurrentCalls(), IPCDaemonWorker::kMaxThreads);
    for (const auto &device : farm.devices())
        EXPECT_EQ(device->getConnectStatus(), ChannelConnected) << qPrintable(device->serialNumber());
}

} // namespace
