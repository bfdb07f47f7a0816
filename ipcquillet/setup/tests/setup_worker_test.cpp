// The setup worker's device commands against scripted cameras: which device
// call each command makes, which key lands in the row, the order and the
// stop at the first failure of the "Other Parameters" items, the notices
// after reboot and reset, and the template snapshot a batch carries.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <functional>

#include "dev_ptz_para.h"
#include "device_password_cache.h"
#include "device_registry.h"
#include "fixed_text_field.h"
#include "ipc_setup_worker.h"
#include "setup_device_farm.h"
#include "setup_scripted_device.h"
#include "setup_test_support.h"

using namespace setup_test;

namespace
{

// Short waits keep the tests quick. The notice delay stays above zero so that a test can look at
// the state between the success text and the notice, and well below the 200 ms that the notice
// test waits to prove that nothing arrives.
IPCSetupWorker::Timings shortTimings()
{
    IPCSetupWorker::Timings t;
    t.noticeDelayMs = 50;
    t.clearCustomResetPauseMs = 1;
    t.accountReconnectPauseMs = 1;
    return t;
}

// Gives each test its own farm, hub, recorder and worker, while the device registry is shared by
// the whole process. Tests add a scripted device, send a command straight into the worker, then
// compare the device's recorded calls with the texts and events the recorder saw.
class SetupWorkerTest : public ::testing::Test
{
  protected:
    // Cleared before and after, so a test neither finds devices left by an earlier one nor leaves
    // its own behind.
    void SetUp() override { DeviceRegistry::clearForTest(); }
    void TearDown() override { DeviceRegistry::clearForTest(); }

    // The default protocol set 0x30 is the TAVO stream. The password stays empty, so tests that
    // depend on it build their traits themselves.
    QSharedPointer<SetupScriptedDevice> add(const QString &sn, int netProtocolSet = 0x30)
    {
        FakeDeviceTraits traits;
        traits.sn = sn;
        traits.netProtocolSet = netProtocolSet;
        return addDevice(farm_, traits);
    }

    // Goes directly to handleCommand without a trip through the hub's signal, so a test can check
    // calls and texts on the next line.
    template <auto Command> void send(const CommandArgs<Command> &args) { deliver(worker_, args); }

    SetupDeviceFarm farm_;
    // Declared before the recorder and the worker because both are constructed with its address.
    // Members are destroyed in reverse order, so the hub also outlives them.
    IPCEvent hub_;
    HubRecorder recorder_{&hub_};
    IPCSetupWorker worker_{shortTimings(), &hub_};
};

using Sender = std::function<void(IPCSetupWorker &worker, const QString &sn)>;

// A command for the serial number given later, with the other values now.
template <auto Command, typename... Values> Sender sender(Values... values)
{
    // The values are captured by copy when the sender is made and the serial number arrives at the
    // call. One sender can therefore be replayed for several devices, as the tables below do.
    return [=](IPCSetupWorker &worker, const QString &sn) { deliver(worker, CommandArgs<Command>(sn, values...)); };
}

// One row of the command table. The texts are dereferenced to see whether they are empty, so "no
// text" has to be "" and not a null pointer.
struct CommandCase {
    const char *name;
    Sender send;
    // The bare operation name, used as the key for scripting an answer. The field after it holds
    // the recorded form with arguments, for example "resetDevice" here and "resetDevice 1 0"
    // there.
    const char *operation; // the scripted answer that fails
    const char *call;      // the device call the command makes
    const char *success;   // row text on success, "" for none
    const char *failure;   // row text on failure, "" for none
};

} // namespace

// Runs each row twice, once with the device answering success and once with failure. The device
// call must be the same both times; what changes is the text in the row.
TEST_F(SetupWorkerTest, CommandTableCallsTheDeviceAndReportsItsKey)
{
    // These values come back in the recorded call "ptzControl 18 5 7 0": the preset command, speed
    // 5, value 7 and channel 0.
    DevPtzPara ptz;
    ptz.cmd = PtzCallPreset;
    ptz.speed = 5;
    ptz.value = 7;
    KVideoQualityHigh quality;
    quality.frameRate = 25;
    quality.bitRate = 4096;
    // Simple and full recovery differ just in the first argument of resetDevice, 0 against 1.
    // Clear custom is sent with 0 here, so no reset follows and one call is expected. The last
    // three rows have empty texts because those commands leave the row alone on success and on
    // failure.
    const QList<CommandCase> cases = {
        {"sync time", sender<CMD_SYNC_TIME>(), "syncDeviceTime", "syncDeviceTime", "SyncTimeSuccess", "SyncTimeFail"},
        {"reboot", sender<CMD_REBOOT>(), "rebootDevice", "rebootDevice 0", "RebootDeviceSuccess", "RebootDeviceFail"},
        {"simple recovery", sender<CMD_SIMPLE_RECOVERY>(), "resetDevice", "resetDevice 0 0", "ResetDeviceSuccess",
         "ResetDeviceFail"},
        {"full recovery", sender<CMD_FULL_RECOVERY>(), "resetDevice", "resetDevice 1 0", "ResetDeviceSuccess",
         "ResetDeviceFail"},
        {"clear custom", sender<CMD_CLEAR_CUSTOM>(0), "clearCustomData", "clearCustomData", "ClearCustomSuccess",
         "ClearCustomFail"},
        {"ptz on channel 0", sender<CMD_PTZ_CONTROL>(ptz), "ptzControl", "ptzControl 18 5 7 0", "", ""},
        {"loudspeaker", sender<CMD_TEST_LOUDSPEAKER>(), "factoryTestSpeaker", "factoryTestSpeaker", "", ""},
        {"video quality record", sender<CMD_SET_VIDEO_QUALITY_HIGH>(quality), "setVideoQualityHigh",
         "setVideoQualityHigh 25 4096", "", ""},
    };
    for (const CommandCase &c : cases) {
        for (const bool fail : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fail ? " failing" : " succeeding"));
            DeviceRegistry::clearForTest();
            recorder_.clear();
            // The name and outcome make the serial number unique, for example "SN-reboot-1" for
            // the failing run. Scripted answers are stored per serial number, so one run's failure
            // cannot reach the next.
            const QString sn = QStringLiteral("SN-%1-%2").arg(QString::fromLatin1(c.name)).arg(int(fail));
            auto device = add(sn);
            farm_.setResult(sn, QString::fromLatin1(c.operation), fail ? RetFailed : RetSuccess);
            c.send(worker_, sn);
            // Compares the whole list, so an additional device call fails the test just as a
            // missing one does.
            EXPECT_EQ(device->calls(), QStringList{QString::fromLatin1(c.call)});
            const char *key = fail ? c.failure : c.success;
            // An empty key expects no row text at all, not a row with an empty text.
            EXPECT_EQ(recorder_.rowTexts(sn), *key ? QStringList{QString::fromLatin1(key)} : QStringList());
        }
    }
}

// The network command must carry the worker's own id and the address from the record, and turn the
// device's answer into one of two row texts.
TEST_F(SetupWorkerTest, SetNetSendsTheWorkersIdentityAndTheRecord)
{
    auto device = add(QStringLiteral("N1"));
    KNetPara para;
    // The bytes C6 12 00 05 are 198.18.0.5. The recorded call shows the same number in decimal,
    // 3323068421.
    para.ip = 0xC6120005u;
    send(CommandArgs<CMD_SET_NET>(QStringLiteral("N1"), para));
    ASSERT_EQ(device->calls().size(), 1);
    EXPECT_EQ(device->calls().first(),
              QStringLiteral("lanSetNetwork %1 %2").arg(QString::fromLatin1(worker_.id())).arg(0xC6120005u));
    // The id is sent along with the network call, so its length is pinned at 32 characters.
    EXPECT_EQ(worker_.id().size(), 32);
    EXPECT_EQ(recorder_.rowTexts(QStringLiteral("N1")), QStringList{QStringLiteral("SetIPSuccess")});

    // This overload takes no serial number: the answer is scripted for the operation itself,
    // unlike the per-device form used in the other tests.
    farm_.setResult(QStringLiteral("lanSetNetwork"), RetTimeout);
    send(CommandArgs<CMD_SET_NET>(QStringLiteral("N1"), para));
    // The success text of the first send is still recorded, so the timeout shows up as the last
    // entry. A timeout gets the same text as any other failure.
    EXPECT_EQ(recorder_.rowTexts(QStringLiteral("N1")).last(), QStringLiteral("SetIPFail"));
}

TEST_F(SetupWorkerTest, UnknownSerialNumberOrEmptyLoudspeakerSerialReportsNothing)
{
    // With every item checked, a worker that went on without a device would have something to
    // apply and report. An empty template would stay silent anyway and prove nothing.
    ParamTemplate everything;
    for (int item = 0; item < kOthersSetupCmdCount; ++item)
        everything.checkedItems.insert(item, true);
    const QList<Sender> senders = {
        sender<CMD_SET_NET>(KNetPara()),
        sender<CMD_SET_OTHERS>(everything, IPCSetupWorker::newOthersBatch()),
        sender<CMD_PTZ_CONTROL>(DevPtzPara()),
        sender<CMD_SYNC_TIME>(),
        sender<CMD_REBOOT>(),
        sender<CMD_SIMPLE_RECOVERY>(),
        sender<CMD_FULL_RECOVERY>(),
        sender<CMD_CLEAR_CUSTOM>(1),
        sender<CMD_RESET_CONN_PARAM>(QStringLiteral("u"), QStringLiteral("p")),
        sender<CMD_TEST_LOUDSPEAKER>(),
        sender<CMD_SET_VIDEO_QUALITY_HIGH>(KVideoQualityHigh()),
    };
    // No device is registered in this test, so "gone" and the empty serial number both miss the
    // lookup.
    for (const Sender &send : senders) {
        send(worker_, QStringLiteral("gone"));
        send(worker_, QString());
    }
    // Both lists are checked because row texts and popups land in the results, while finished,
    // aborted and reboot notices land in the events.
    EXPECT_TRUE(recorder_.results().isEmpty());
    EXPECT_TRUE(recorder_.events().isEmpty());
}

// Calls handleCommand with raw values instead of using deliver, since CommandArgs would not let a
// wrong type through.
TEST_F(SetupWorkerTest, ValuesThatAreNotTheCommandsRecordAreRefused)
{
    auto device = add(QStringLiteral("V1"));
    KVideoQualityHigh quality;
    quality.frameRate = 30;
    quality.bitRate = 2048;
    // What went around the records: the serial number without the record.
    worker_.handleCommand(CMD_SET_VIDEO_QUALITY_HIGH, QStringLiteral("V1"), QVariant(), QVariant());
    // A valid record of the wrong type: the network record where the video quality record belongs.
    worker_.handleCommand(CMD_SET_VIDEO_QUALITY_HIGH, QStringLiteral("V1"), QVariant::fromValue(KNetPara()),
                          QVariant());
    // Here the template is in place but the third value, the batch, is absent.
    worker_.handleCommand(CMD_SET_OTHERS, QStringLiteral("V1"), QVariant::fromValue(ParamTemplate()), QVariant());
    EXPECT_TRUE(device->calls().isEmpty());
    // The record every sender builds.
    send(CommandArgs<CMD_SET_VIDEO_QUALITY_HIGH>(QStringLiteral("V1"), quality));
    // The same device accepts a proper record, which shows that the empty call list above came
    // from the refused values and not from a device that could not be reached.
    EXPECT_EQ(device->calls(), QStringList{QStringLiteral("setVideoQualityHigh 30 2048")});
}

// A successful reboot or recovery reports twice: the row text at once and a notice to the hub
// after the delay. The test looks at both moments.
TEST_F(SetupWorkerTest, RebootAndRecoveryNoticesFollowTheSuccessText)
{
    add(QStringLiteral("R1"));
    add(QStringLiteral("R2"));
    send(CommandArgs<CMD_REBOOT>(QStringLiteral("R1")));
    send(CommandArgs<CMD_FULL_RECOVERY>(QStringLiteral("R2")));
    // Armed, not yet fired: the texts come first.
    EXPECT_TRUE(recorder_.events().isEmpty());
    EXPECT_EQ(recorder_.rowTexts(QStringLiteral("R1")), QStringList{QStringLiteral("RebootDeviceSuccess")});
    // The wait runs the event loop, which lets the delayed notices arrive. It ends as soon as both
    // are there instead of taking a fixed time.
    ASSERT_TRUE(waitFor([this] { return recorder_.events().size() == 2; }));
    // Both notices have the same delay, so they arrive in the order in which the commands were
    // sent.
    EXPECT_EQ(recorder_.events(), (QStringList{QStringLiteral("rebooted:R1"), QStringLiteral("reseted:R2")}));

    // A failure arms nothing; clearing custom data never sends a notice.
    recorder_.clear();
    farm_.setResult(QStringLiteral("R1"), QStringLiteral("rebootDevice"), RetFailed);
    send(CommandArgs<CMD_REBOOT>(QStringLiteral("R1")));
    send(CommandArgs<CMD_CLEAR_CUSTOM>(QStringLiteral("R2"), 1));
    // The condition never holds, so this takes the full 200 ms, four times the notice delay. A
    // notice armed by mistake would show up within it.
    waitFor([] { return false; }, 200);
    EXPECT_TRUE(recorder_.events().isEmpty());
}

// A value of 1 asks for a reset after the clearing. The three devices cover both steps succeeding,
// the reset failing, and the clearing failing.
TEST_F(SetupWorkerTest, ClearCustomWithResetRecoversAndReportsAFailedReset)
{
    auto ok = add(QStringLiteral("C1"));
    send(CommandArgs<CMD_CLEAR_CUSTOM>(QStringLiteral("C1"), 1));
    // The reset has the same arguments as a full recovery and must come after the clearing. When
    // it succeeds it adds no text, so the row keeps the clearing's one.
    EXPECT_EQ(ok->calls(), (QStringList{QStringLiteral("clearCustomData"), QStringLiteral("resetDevice 1 0")}));
    EXPECT_EQ(recorder_.rowTexts(QStringLiteral("C1")), QStringList{QStringLiteral("ClearCustomSuccess")});

    auto failing = add(QStringLiteral("C2"));
    farm_.setResult(QStringLiteral("C2"), QStringLiteral("resetDevice"), RetFailed);
    send(CommandArgs<CMD_CLEAR_CUSTOM>(QStringLiteral("C2"), true)); // a bool counts as 1
    EXPECT_EQ(failing->countCalls(QStringLiteral("resetDevice")), 1);
    // The clearing did succeed, so its text stays and the reset's failure follows as a second
    // entry.
    EXPECT_EQ(recorder_.rowTexts(QStringLiteral("C2")),
              (QStringList{QStringLiteral("ClearCustomSuccess"), QStringLiteral("ResetDeviceFail")}));

    // A failed clearing resets nothing.
    auto notCleared = add(QStringLiteral("C3"));
    farm_.setResult(QStringLiteral("C3"), QStringLiteral("clearCustomData"), RetFailed);
    send(CommandArgs<CMD_CLEAR_CUSTOM>(QStringLiteral("C3"), 1));
    EXPECT_EQ(notCleared->calls(), QStringList{QStringLiteral("clearCustomData")});
    EXPECT_EQ(recorder_.rowTexts(QStringLiteral("C3")), QStringList{QStringLiteral("ClearCustomFail")});
}

TEST_F(SetupWorkerTest, OthersRunCheckedItemsInOrderAndStopAtTheFirstFailure)
{
    // One template application: which items are checked, which operation fails, and the exact
    // calls and texts that must result.
    struct OthersCase {
        const char *name;
        QList<int> checked;
        const char *failing; // operation that fails, "" for none
        QStringList calls;
        QStringList texts;
    };
    // The keys of "every item" are listed backwards while the expected calls run from 0 to 9, so
    // the order has to come from the item values. With {8, 9} and a failing GB28181 call, the
    // account call must not appear. With {9, 0}, setQWT succeeds silently and the one text is the
    // account's failure. Nothing checked means no text, not even "SetSuccess".
    const QList<OthersCase> cases = {
        {"nothing checked", {}, "", {}, {}},
        {"every item",
         {9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
         "",
         {"setQWT", "setAudioEncoder", "setVideoEncoder", "setVideoOSD", "setVideoColor", "setLamp", "setSystem",
          "setSystemMaintenance", "setGB28181 sip-fixed", "setDefaultUser admin2"},
         {"SetSuccess"}},
        {"audio fails before osd", {1, 3}, "setAudioEncoder", {"setAudioEncoder"}, {"SetAudioFail"}},
        {"qwt", {0}, "setQWT", {"setQWT"}, {"SetQwtFail"}},
        {"video", {2, 9}, "setVideoEncoder", {"setVideoEncoder"}, {"SetVideoFail"}},
        {"osd", {3}, "setVideoOSD", {"setVideoOSD"}, {"SetOSDFail"}},
        {"image", {4}, "setVideoColor", {"setVideoColor"}, {"SetImageFail"}},
        {"lamp", {5}, "setLamp", {"setLamp"}, {"SetLampFail"}},
        {"system", {6}, "setSystem", {"setSystem"}, {"SetSystemFail"}},
        {"maintenance", {7}, "setSystemMaintenance", {"setSystemMaintenance"}, {"SetSystemMaintenaceFail"}},
        {"gb28181", {8, 9}, "setGB28181", {"setGB28181 sip-fixed"}, {"SetGB28181Fail"}},
        {"account last", {9, 0}, "setDefaultUser", {"setQWT", "setDefaultUser admin2"}, {"SetUserFail"}},
    };
    ParamTemplate tpl;
    tpl.gb28181.sipUserName = QStringLiteral("sip-fixed");
    // The template's password equals the device's own, so the account item brings no password
    // change into this test. That case has its own test below.
    writeFixedTextField(tpl.account.name, QStringLiteral("admin2"));
    writeFixedTextField(tpl.account.password, QStringLiteral("same"));
    for (const OthersCase &c : cases) {
        SCOPED_TRACE(c.name);
        DeviceRegistry::clearForTest();
        recorder_.clear();
        const QString sn = QStringLiteral("O-") + QString::fromLatin1(c.name);
        FakeDeviceTraits traits;
        traits.sn = sn;
        traits.password = QStringLiteral("same");
        auto device = addDevice(farm_, traits);
        if (*c.failing)
            farm_.setResult(sn, QString::fromLatin1(c.failing), RetFailed);
        tpl.checkedItems.clear();
        for (int item : c.checked)
            tpl.checkedItems.insert(item, true);
        // Writes the lamp entry back with its present value. When lamp is unchecked this leaves an
        // explicit false instead of a missing key, so the cases cover both ways of being
        // unchecked.
        tpl.checkedItems.insert(OTHER_CMD_SET_LAMP, tpl.checkedItems.value(OTHER_CMD_SET_LAMP, false));
        send(CommandArgs<CMD_SET_OTHERS>(sn, tpl, IPCSetupWorker::newOthersBatch()));
        EXPECT_EQ(device->calls(), c.calls);
        EXPECT_EQ(recorder_.rowTexts(sn), c.texts);
    }
}

// The command must hold its own copy of the template. If it referred to the program-wide one, the
// later edit would change the user name and add an audio call.
TEST_F(SetupWorkerTest, OthersApplyTheSnapshotSentWithTheCommandNotTheLiveTemplate)
{
    auto device = add(QStringLiteral("S1"));
    paramTemplate().checkedItems.clear();
    paramTemplate().checkedItems.insert(OTHER_CMD_SET_GB28181, true);
    paramTemplate().gb28181.sipUserName = QStringLiteral("when-sent");
    const CommandArgs<CMD_SET_OTHERS> command(QStringLiteral("S1"), paramTemplate(), IPCSetupWorker::newOthersBatch());
    // The user edits the template after pressing Apply.
    paramTemplate().gb28181.sipUserName = QStringLiteral("edited-later");
    paramTemplate().checkedItems.insert(OTHER_CMD_SET_AUDIO, true);
    send(command);
    EXPECT_EQ(device->calls(), QStringList{QStringLiteral("setGB28181 when-sent")});
    // The template is shared by the process and SetUp does not touch it, so it is emptied here for
    // the tests that follow.
    paramTemplate() = ParamTemplate();
}

// Changing the account on the camera also means that the stored login has to follow. What is
// updated depends on the stream protocol and on whether the password really changed.
TEST_F(SetupWorkerTest, AccountKeepsTheLoginInStepByStreamProtocol)
{
    ParamTemplate tpl;
    tpl.checkedItems.insert(OTHER_CMD_SET_ACCOUNT, true);
    writeFixedTextField(tpl.account.name, QStringLiteral("ops"));
    writeFixedTextField(tpl.account.password, QStringLiteral("n3w-pass"));
    struct AccountCase {
        const char *sn;
        int protocolSet;
        const char *password;
        bool connectable;
        QStringList calls;
        bool cached;
    };
    // An unchanged password caches nothing. TAVO caches the new one but leaves the device object's
    // login alone, MERC updates both, and RTSP also disconnects and connects again. The busy row
    // cannot be connected, so its calls end after the disconnect.
    const QList<AccountCase> cases = {
        {"A-same", 0x80, "n3w-pass", true, {"setDefaultUser ops"}, false},
        {"A-tavo", 0x30, "old", true, {"setDefaultUser ops"}, true},
        {"A-merc", 0x80, "old", true, {"setDefaultUser ops"}, true},
        {"A-rtsp", 0x04, "old", true, {"setDefaultUser ops", "disconnect", "connect"}, true},
        {"A-rtsp-busy", 0x04, "old", false, {"setDefaultUser ops", "disconnect"}, true},
    };
    for (const AccountCase &c : cases) {
        SCOPED_TRACE(c.sn);
        const QString sn = QString::fromLatin1(c.sn);
        FakeDeviceTraits traits;
        traits.sn = sn;
        traits.netProtocolSet = c.protocolSet;
        traits.password = QString::fromLatin1(c.password);
        auto device = addDevice(farm_, traits);
        device->setParam(QStringLiteral("198.18.0.9"), 80);
        device->setUserName(QStringLiteral("admin"));
        device->setConnectable(c.connectable);
        send(CommandArgs<CMD_SET_OTHERS>(sn, tpl, IPCSetupWorker::newOthersBatch()));
        EXPECT_EQ(device->calls(), c.calls);
        QString cached;
        // Each row has its own serial number, so a password cached for one row cannot satisfy the
        // check of another.
        EXPECT_EQ(lookupDevicePassword(sn, &cached), c.cached);
        if (c.cached) {
            EXPECT_EQ(cached, QStringLiteral("n3w-pass"));
        }
        // For A-merc, 0x80 differs from 0x30 and the password was cached, so the login becomes
        // "n3w-pass". A-tavo is cached too but keeps "old". A-same is not cached and keeps its own
        // password, which happens to be the same text.
        const bool loginChanged = c.protocolSet != 0x30 && c.cached;
        EXPECT_EQ(device->getPassword(), loginChanged ? QStringLiteral("n3w-pass") : QString::fromLatin1(c.password));
        // The row shows success in every case, including the one that could not connect again.
        EXPECT_EQ(recorder_.rowTexts(sn), QStringList{QStringLiteral("SetSuccess")});
    }
}

// New credentials take a different path per protocol: pushed into a live connection, or stored and
// followed by a connect command through the hub.
TEST_F(SetupWorkerTest, ResetConnParamByStreamProtocol)
{
    QList<QVariantList> connects;
    QObject::connect(&hub_, &IPCEvent::sig_sendCommand, &hub_,
                     [&connects](DaemonCommand cmd, const QVariant &sn, const QVariant &, const QVariant &) {
                         // Keeps the command and the serial number and drops the other two values,
                         // which this test does not compare.
                         connects.append({int(cmd), sn});
                     });
    // TAVO: pushed into the connection, then every channel's stream.
    auto tavo = add(QStringLiteral("T1"));
    send(CommandArgs<CMD_RESET_CONN_PARAM>(QStringLiteral("T1"), QStringLiteral("u"), QStringLiteral("p")));
    EXPECT_EQ(tavo->getUserName(), QStringLiteral("u"));
    EXPECT_EQ(tavo->getPassword(), QStringLiteral("p"));
    EXPECT_EQ(tavo->calls().first(), QStringLiteral("resetConnectParam"));
    // One call per channel, compared with the device's own channel count so that the test does not
    // depend on a fixed number.
    EXPECT_EQ(tavo->countCalls(QStringLiteral("resetStreamParam")), tavo->getChannelCount());

    // MERC already connected: credentials stored, no connect command.
    auto merc = add(QStringLiteral("M1"), 0x80);
    merc->setParam(QStringLiteral("198.18.0.7"), 80);
    // Not connectable stands for a device that is already connected. Its credentials change, but
    // neither a device call nor a connect command may follow.
    merc->setConnectable(false);
    send(CommandArgs<CMD_RESET_CONN_PARAM>(QStringLiteral("M1"), QStringLiteral("u2"), QStringLiteral("p2")));
    EXPECT_EQ(merc->getPassword(), QStringLiteral("p2"));
    EXPECT_TRUE(merc->calls().isEmpty());
    EXPECT_TRUE(connects.isEmpty());
    // The same command is repeated with just this switched, so the connect command that now
    // appears can be put down to it.
    merc->setConnectable(true);
    send(CommandArgs<CMD_RESET_CONN_PARAM>(QStringLiteral("M1"), QStringLiteral("u2"), QStringLiteral("p2")));
    ASSERT_EQ(connects.size(), 1);
    EXPECT_EQ(connects.first(), (QVariantList{int(CMD_CONNECT), QStringLiteral("M1")}));

    // RTSP: a failed push stops before the streams.
    auto rtsp = add(QStringLiteral("P1"), 0x04);
    farm_.setResult(QStringLiteral("P1"), QStringLiteral("resetConnectParam"), RetFailed);
    send(CommandArgs<CMD_RESET_CONN_PARAM>(QStringLiteral("P1"), QStringLiteral("u"), QStringLiteral("p")));
    EXPECT_EQ(rtsp->calls(), QStringList{QStringLiteral("resetConnectParam")});
    // Checked at the end, so it covers all the sends above: this command reports nothing in the
    // row, even when the push fails.
    EXPECT_TRUE(recorder_.results().isEmpty());
}
