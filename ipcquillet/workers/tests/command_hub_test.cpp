// The command hub: dispatch by command number, setup commands one after
// another in their own thread, daemon commands side by side, nothing after
// stop, and the two forms of the result signal.
#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

#include "device_registry.h"
#include "ipc_daemon_worker.h"
#include "ipc_event.h"
#include "ipc_worker.h"
#include "ipc_worker_base.h"
#include "app_lifecycle.h"
#include "worker_lifecycle.h"
#include "scripted_device.h"
#include "workers_test_support.h"

namespace
{

// A setup worker whose handlers log when they begin and end.
class LoggingWorker : public IPCWorkerBase
{
  public:
    // handledUpTo is inclusive: LoggingWorker(1) has handlers for commands 0 and 1. With busyMs
    // above zero each handler sleeps between its two log lines, so handlers that overlapped would
    // show interleaved begin and end lines.
    explicit LoggingWorker(int handledUpTo, int busyMs = 0)
    {
        for (int cmd = 0; cmd <= handledUpTo; ++cmd) {
            setHandler(cmd, [this, cmd, busyMs](const QVariant &a1, const QVariant &, const QVariant &) {
                append(QStringLiteral("begin %1 %2").arg(cmd).arg(a1.toString()));
                thread = QThread::currentThread();
                if (busyMs > 0)
                    QThread::msleep(static_cast<unsigned long>(busyMs));
                append(QStringLiteral("end %1 %2").arg(cmd).arg(a1.toString()));
                // Counted only after the end line is stored, so a test that sees handled reach 4
                // can read a log that already holds all eight lines.
                ++handled;
                return 0;
            });
        }
    }

    QStringList log() const
    {
        // Handlers may append from another thread while a test reads, so the list is copied under
        // the lock.
        std::lock_guard<std::mutex> lock(mutex_);
        return log_;
    }

    std::atomic<int> handled{0};
    std::atomic<QThread *> thread{nullptr};

  private:
    void append(const QString &line)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        log_.append(line);
    }
    mutable std::mutex mutex_;
    QStringList log_;
};

class CommandHubTest : public WorkersTest
{
  protected:
    IPCEvent hub;
};

TEST_F(CommandHubTest, CommandWithoutHandlerIsIgnored)
{
    LoggingWorker worker(1);
    // One number above the handled range and one below zero: neither may reach a handler or index
    // outside the handlers.
    worker.handleCommand(17, "SN", {}, {});
    worker.handleCommand(-1, "SN", {}, {});
    EXPECT_TRUE(worker.log().isEmpty());
    // An empty function counts as no handler; calling it would throw std::bad_function_call.
    worker.setHandler(5, {}); // present but not callable
    worker.handleCommand(5, "SN", {}, {});
    EXPECT_TRUE(worker.log().isEmpty());
    worker.handleCommand(1, "SN", {}, {});
    EXPECT_EQ(worker.log(), (QStringList{"begin 1 SN", "end 1 SN"}));
}

TEST_F(CommandHubTest, WorkerIdIs32HexDigits)
{
    // Two workers made in a row must differ, so the id cannot be a constant of the class.
    LoggingWorker a(0), b(0);
    EXPECT_EQ(a.id().size(), 32);
    EXPECT_TRUE(QRegExp("[0-9a-f]{32}").exactMatch(QString::fromLatin1(a.id())));
    EXPECT_NE(a.id(), b.id());
}

TEST_F(CommandHubTest, SetupCommandsRunOneAfterAnotherInTheSetupThread)
{
    // Each handler takes 20 ms, long enough for the four commands to pile up behind the first. The
    // test keeps ownership of the setup worker and deletes it only after stop.
    auto *setup = new LoggingWorker(CMD_SET_VIDEO_QUALITY_HIGH, 20);
    IPCDaemonWorker daemon;
    IPCWorker wiring(&hub, &daemon, setup);
    wiring.start();
    const QStringList serials{"S1", "S2", "S3", "S4"};
    for (const QString &sn : serials)
        emit hub.sig_sendCommand2(CMD_SYNC_TIME, sn, {}, {});
    // This command has no handler, so handled stays at 4 and S5 must not appear in the log.
    emit hub.sig_sendCommand2(SetupCommand(17), "S5", {}, {});
    ASSERT_TRUE(waitUntil([&] { return setup->handled == 4; }));
    // The wait above ends at the fourth command; the extra 50 ms give a wrongly delivered fifth
    // one time to show itself.
    spinFor(50);
    QStringList expected;
    for (const QString &sn : serials)
        expected << QStringLiteral("begin 3 %1").arg(sn) << QStringLiteral("end 3 %1").arg(sn);
    EXPECT_EQ(setup->log(), expected);
    EXPECT_NE(setup->thread.load(), QThread::currentThread());
    wiring.stop();
    delete setup;
}

TEST_F(CommandHubTest, DaemonCommandsRunSideBySide)
{
    IPCDaemonWorker daemon;
    IPCWorker wiring(&hub, &daemon);
    wiring.start();
    for (const QString sn : {"D1", "D2"}) {
        // CMD_CONNECT finds its device by serial, so both devices are registered before the
        // commands are sent.
        DevicePtr device(new KNetDevice(CmdProtoMerc, 1, 2));
        device->setUserData(FakeSearchSource::makeRecord(sn, "198.18.0.9", kMercProtocols, CmdProtoMerc));
        DeviceRegistry::insert(sn, device);
    }
    // With connects held, each handler stays inside its device call. Commands run one at a time
    // would leave callsInside at 1, and the wait for 2 would fail.
    farm.holdConnects();
    emit hub.sig_sendCommand(CMD_CONNECT, "D1", {}, {});
    emit hub.sig_sendCommand(CMD_CONNECT, "D2", {}, {});
    // The second command starts while the first still waits inside its call.
    EXPECT_TRUE(waitUntil([&] { return farm.callsInside() == 2; }));
    farm.releaseConnects();
    EXPECT_TRUE(waitUntil([&] { return farm.completedCalls() == 2; }));
    // Stopping first cuts off new commands, then waitForDone lets the pool finish while the
    // registered devices and the farm still exist.
    wiring.stop();
    daemon.waitForDone();
}

TEST_F(CommandHubTest, NothingIsDeliveredAfterStop)
{
    auto *setup = new LoggingWorker(CMD_SET_VIDEO_QUALITY_HIGH);
    IPCDaemonWorker daemon;
    daemon.setHandler(CMD_DISCONNECT, [](const QVariant &, const QVariant &, const QVariant &) {
        ADD_FAILURE() << "daemon command delivered after stop";
        return 0;
    });
    IPCWorker wiring(&hub, &daemon, setup);
    wiring.start();
    // The first reboot shows that the wiring does deliver, so the silence after stop means
    // something.
    emit hub.sig_sendCommand2(CMD_REBOOT, "S1", {}, {});
    ASSERT_TRUE(waitUntil([&] { return setup->handled == 1; }));
    wiring.stop();

    emit hub.sig_sendCommand2(CMD_REBOOT, "S2", {}, {});
    emit hub.sig_sendCommand(CMD_DISCONNECT, "D1", {}, {});
    spinFor(50);
    // A daemon command that had slipped through would run in the pool, so the pool is drained
    // before the test ends and its failure would still be recorded here.
    daemon.waitForDone();
    EXPECT_EQ(setup->handled, 1);
    delete setup;
}

TEST_F(CommandHubTest, TwoArgumentResultIsThePopupFalseForm)
{
    QList<bool> popups;
    QObject receiver;
    QObject::connect(&hub, &IPCEvent::sig_cmdResult, &receiver,
                     [&](const QString &, const QString &, bool popup) { popups.append(popup); });
    // Receivers that name the two-argument form get every result too.
    QSignalSpy twoArgument(&hub, SIGNAL(sig_cmdResult(QString, QString)));
    // The signal has a default for popup, which gives it a second, two-argument signature in the
    // meta-object. A spy on that string form is valid only while the default exists.
    ASSERT_TRUE(twoArgument.isValid());

    emit hub.sig_cmdResult("SN1", "SetIPSuccess");
    emit hub.sig_cmdResult("", "batch", true);
    EXPECT_EQ(popups, (QList<bool>{false, true}));
    // Both emissions arrive, including the one with popup true, but with the flag cut off.
    ASSERT_EQ(twoArgument.size(), 2);
    EXPECT_EQ(twoArgument.at(0).at(1).toString(), "SetIPSuccess");
}

TEST_F(CommandHubTest, SignalOrderAndCommandTypesAreRegistered)
{
    const QMetaObject *meta = hub.metaObject();
    const char *signatures[] = {
        "sig_sendCommand(DaemonCommand,QVariant,QVariant,QVariant)",
        "sig_sendCommand2(SetupCommand,QVariant,QVariant,QVariant)",
        "sig_cmdResult(QString,QString,bool)",
        "sig_cmdResult(QString,QString)",
        "sig_checkFileResult(int,QString,bool)",
        "sig_fileModelNotMatched()",
        "sig_upgradeAbort()",
        "sig_importAbort()",
        "sig_upgradeDone(bool)",
        "sig_importDone(bool)",
        "sig_ipcRebooted(QString)",
        "sig_ipcReseted(QString)",
    };
    // Subtracting methodOffset leaves the position among the class's own methods. The two-argument
    // form takes its own place right after the full one, so inserting or moving a signal shifts
    // the positions behind it and fails here.
    for (int i = 0; i < int(std::size(signatures)); ++i)
        EXPECT_EQ(meta->indexOfSignal(signatures[i]) - meta->methodOffset(), i) << signatures[i];
    EXPECT_NE(QMetaType::type("DaemonCommand"), 0);
    EXPECT_NE(QMetaType::type("SetupCommand"), 0);
    EXPECT_EQ(QMetaType::sizeOf(QMetaType::type("DaemonCommand")), 4);
    EXPECT_NE(QMetaType::type("KNetPara"), 0);
    EXPECT_NE(QMetaType::type("KDevSrchUserData"), 0);
}

} // namespace

namespace
{

// Index of a part's name in a start or stop sequence, -1 when absent.
int indexOf(const std::vector<const char *> &sequence, const char *name)
{
    // The names are compared as text, because equal literals from different places need not share
    // an address.
    for (size_t i = 0; i < sequence.size(); ++i) {
        if (std::string(sequence[i]) == name)
            return int(i);
    }
    return -1;
}

// Starting puts the NetSDK worker before the search worker and the command workers. Stopping
// leaves it to the end, after the daemon pool, so the library is still up while the others wind
// down.
TEST(WorkerLifecycle, PartsStartAndStopInOrder)
{
    registerDeviceWorkerParts();
    registerDeviceWorkerParts(); // once is enough
    const auto starts = AppLifecycle::instance().startSequence();
    const auto stops = AppLifecycle::instance().stopSequence();
    int count = 0;
    for (const char *name : starts)
        count += std::string(name) == "search worker" ? 1 : 0;
    EXPECT_EQ(count, 1);
    EXPECT_LT(indexOf(starts, "NetSDK worker"), indexOf(starts, "search worker"));
    EXPECT_LT(indexOf(starts, "search worker"), indexOf(starts, "command workers"));
    EXPECT_LT(indexOf(stops, "search worker"), indexOf(stops, "command workers"));
    EXPECT_LT(indexOf(stops, "command workers"), indexOf(stops, "daemon pool"));
    EXPECT_LT(indexOf(stops, "daemon pool"), indexOf(stops, "NetSDK worker"));
    // An absent name gives -1, which would pass as less than any real index; this check makes the
    // start comparisons above count.
    EXPECT_GE(indexOf(starts, "NetSDK worker"), 0);
}

} // namespace
