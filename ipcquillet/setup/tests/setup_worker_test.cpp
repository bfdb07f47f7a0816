// The setup worker's device commands against scripted cameras: which device
// call each command makes, which key lands in the row, the order and the
// stop at the first failure of the "Other Parameters" items, the notices
// after reboot and reset, and the template snapshot a batch carries.
#include <gtest/gtest.h>

#include <QElapsedTimer>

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

IPCSetupWorker::Timings shortTimings()
{
    IPCSetupWorker::Timings t;
    t.noticeDelayMs = 50;
    t.clearCustomResetPauseMs = 1;
    t.accountReconnectPauseMs = 1;
    return t;
}

class SetupWorkerTest : public ::testing::Test
{
  protected:
    void SetUp() override { DeviceRegistry::clearForTest(); }
    void TearDown() override { DeviceRegistry::clearForTest(); }

    QSharedPointer<SetupScriptedDevice> add(const QString &sn, int netProtocolSet = 0x30)
    {
        FakeDeviceTraits traits;
        traits.sn = sn;
        traits.netProtocolSet = netProtocolSet;
        return addDevice(farm_, traits);
    }

    void run(SetupCommand cmd, const QVariant &a1 = {}, const QVariant &a2 = {}, const QVariant &a3 = {})
    {
        worker_.handleCommand(cmd, a1, a2, a3);
    }

    SetupDeviceFarm farm_;
    IPCEvent hub_;
    HubRecorder recorder_{&hub_};
    IPCSetupWorker worker_{shortTimings(), &hub_};
};

struct CommandCase {
    const char *name;
    SetupCommand cmd;
    QVariant arg2;
    const char *operation; // the scripted answer that fails
    const char *call;      // the device call the command makes
    const char *success;   // row text on success, "" for none
    const char *failure;   // row text on failure, "" for none
};

} // namespace

TEST_F(SetupWorkerTest, CommandTableCallsTheDeviceAndReportsItsKey)
{
    DevPtzPara ptz;
    ptz.cmd = PtzCallPreset;
    ptz.speed = 5;
    ptz.value = 7;
    KVideoQualityHigh quality;
    quality.frameRate = 25;
    quality.bitRate = 4096;
    const QList<CommandCase> cases = {
        {"sync time", CMD_SYNC_TIME, {}, "syncDeviceTime", "syncDeviceTime", "SyncTimeSuccess", "SyncTimeFail"},
        {"reboot", CMD_REBOOT, {}, "rebootDevice", "rebootDevice 0", "RebootDeviceSuccess", "RebootDeviceFail"},
        {"simple recovery",
         CMD_SIMPLE_RECOVERY,
         {},
         "resetDevice",
         "resetDevice 0 0",
         "ResetDeviceSuccess",
         "ResetDeviceFail"},
        {"full recovery",
         CMD_FULL_RECOVERY,
         {},
         "resetDevice",
         "resetDevice 1 0",
         "ResetDeviceSuccess",
         "ResetDeviceFail"},
        {"clear custom", CMD_CLEAR_CUSTOM, 0, "clearCustomData", "clearCustomData", "ClearCustomSuccess",
         "ClearCustomFail"},
        {"ptz on channel 0", CMD_PTZ_CONTROL, QVariant::fromValue(ptz), "ptzControl", "ptzControl 18 5 7 0", "", ""},
        {"loudspeaker", CMD_TEST_LOUDSPEAKER, {}, "factoryTestSpeaker", "factoryTestSpeaker", "", ""},
        {"video quality snapshot", CMD_SET_VIDEO_QUALITY_HIGH, QVariant::fromValue(quality), "setVideoQualityHigh",
         "setVideoQualityHigh 25 4096", "", ""},
    };
    for (const CommandCase &c : cases) {
        for (const bool fail : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fail ? " failing" : " succeeding"));
            DeviceRegistry::clearForTest();
            recorder_.clear();
            const QString sn = QStringLiteral("SN-%1-%2").arg(int(c.cmd)).arg(int(fail));
            auto device = add(sn);
            farm_.setResult(sn, QString::fromLatin1(c.operation), fail ? RetFailed : RetSuccess);
            run(c.cmd, sn, c.arg2);
            EXPECT_EQ(device->calls(), QStringList{QString::fromLatin1(c.call)});
            const char *key = fail ? c.failure : c.success;
            EXPECT_EQ(recorder_.rowTexts(sn), *key ? QStringList{QString::fromLatin1(key)} : QStringList());
        }
    }
}

TEST_F(SetupWorkerTest, SetNetSendsTheWorkersIdentityAndTheRecord)
{
    auto device = add(QStringLiteral("N1"));
    KNetPara para;
    para.ip = 0xC6120005u;
    run(CMD_SET_NET, QStringLiteral("N1"), QVariant::fromValue(para));
    ASSERT_EQ(device->calls().size(), 1);
    EXPECT_EQ(device->calls().first(),
              QStringLiteral("lanSetNetwork %1 %2").arg(QString::fromLatin1(worker_.id())).arg(0xC6120005u));
    EXPECT_EQ(worker_.id().size(), 32);
    EXPECT_EQ(recorder_.rowTexts(QStringLiteral("N1")), QStringList{QStringLiteral("SetIPSuccess")});

    farm_.setResult(QStringLiteral("lanSetNetwork"), RetTimeout);
    run(CMD_SET_NET, QStringLiteral("N1"), QVariant::fromValue(para));
    EXPECT_EQ(recorder_.rowTexts(QStringLiteral("N1")).last(), QStringLiteral("SetIPFail"));
}

TEST_F(SetupWorkerTest, UnknownSerialNumberOrEmptyLoudspeakerSerialReportsNothing)
{
    for (SetupCommand cmd : {CMD_SET_NET, CMD_SET_OTHERS, CMD_PTZ_CONTROL, CMD_SYNC_TIME, CMD_REBOOT,
                             CMD_SIMPLE_RECOVERY, CMD_FULL_RECOVERY, CMD_CLEAR_CUSTOM, CMD_RESET_CONN_PARAM,
                             CMD_TEST_LOUDSPEAKER, CMD_SET_VIDEO_QUALITY_HIGH}) {
        run(cmd, QStringLiteral("gone"), IPCSetupWorker::templateSnapshot());
        run(cmd, QString());
    }
    EXPECT_TRUE(recorder_.results().isEmpty());
    EXPECT_TRUE(recorder_.events().isEmpty());
}

TEST_F(SetupWorkerTest, RebootAndRecoveryNoticesFollowTheSuccessText)
{
    add(QStringLiteral("R1"));
    add(QStringLiteral("R2"));
    run(CMD_REBOOT, QStringLiteral("R1"));
    run(CMD_FULL_RECOVERY, QStringLiteral("R2"));
    // Armed, not yet fired: the texts come first.
    EXPECT_TRUE(recorder_.events().isEmpty());
    EXPECT_EQ(recorder_.rowTexts(QStringLiteral("R1")), QStringList{QStringLiteral("RebootDeviceSuccess")});
    ASSERT_TRUE(waitFor([this] { return recorder_.events().size() == 2; }));
    EXPECT_EQ(recorder_.events(), (QStringList{QStringLiteral("rebooted:R1"), QStringLiteral("reseted:R2")}));

    // A failure arms nothing; clearing custom data never sends a notice.
    recorder_.clear();
    farm_.setResult(QStringLiteral("R1"), QStringLiteral("rebootDevice"), RetFailed);
    run(CMD_REBOOT, QStringLiteral("R1"));
    run(CMD_CLEAR_CUSTOM, QStringLiteral("R2"), 1);
    waitFor([] { return false; }, 200);
    EXPECT_TRUE(recorder_.events().isEmpty());
}

TEST_F(SetupWorkerTest, ClearCustomWithResetRecoversAndReportsAFailedReset)
{
    auto ok = add(QStringLiteral("C1"));
    run(CMD_CLEAR_CUSTOM, QStringLiteral("C1"), 1);
    EXPECT_EQ(ok->calls(), (QStringList{QStringLiteral("clearCustomData"), QStringLiteral("resetDevice 1 0")}));
    EXPECT_EQ(recorder_.rowTexts(QStringLiteral("C1")), QStringList{QStringLiteral("ClearCustomSuccess")});

    auto failing = add(QStringLiteral("C2"));
    farm_.setResult(QStringLiteral("C2"), QStringLiteral("resetDevice"), RetFailed);
    run(CMD_CLEAR_CUSTOM, QStringLiteral("C2"), true); // a bool counts as 1
    EXPECT_EQ(failing->countCalls(QStringLiteral("resetDevice")), 1);
    EXPECT_EQ(recorder_.rowTexts(QStringLiteral("C2")),
              (QStringList{QStringLiteral("ClearCustomSuccess"), QStringLiteral("ResetDeviceFail")}));

    // A failed clearing resets nothing.
    auto notCleared = add(QStringLiteral("C3"));
    farm_.setResult(QStringLiteral("C3"), QStringLiteral("clearCustomData"), RetFailed);
    run(CMD_CLEAR_CUSTOM, QStringLiteral("C3"), 1);
    EXPECT_EQ(notCleared->calls(), QStringList{QStringLiteral("clearCustomData")});
    EXPECT_EQ(recorder_.rowTexts(QStringLiteral("C3")), QStringList{QStringLiteral("ClearCustomFail")});
}

TEST_F(SetupWorkerTest, OthersRunCheckedItemsInOrderAndStopAtTheFirstFailure)
{
    struct OthersCase {
        const char *name;
        QList<int> checked;
        const char *failing; // operation that fails, "" for none
        QStringList calls;
        QStringList texts;
    };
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
        tpl.checkedItems.insert(OTHER_CMD_SET_LAMP, tpl.checkedItems.value(OTHER_CMD_SET_LAMP, false));
        run(CMD_SET_OTHERS, sn, QVariant::fromValue(tpl));
        EXPECT_EQ(device->calls(), c.calls);
        EXPECT_EQ(recorder_.rowTexts(sn), c.texts);
    }
}

TEST_F(SetupWorkerTest, OthersApplyTheSnapshotSentWithTheCommandNotTheLiveTemplate)
{
    auto device = add(QStringLiteral("S1"));
    paramTemplate().checkedItems.clear();
    paramTemplate().checkedItems.insert(OTHER_CMD_SET_GB28181, true);
    paramTemplate().gb28181.sipUserName = QStringLiteral("when-sent");
    const QVariant snapshot = IPCSetupWorker::templateSnapshot();
    // The user edits the template after pressing Apply.
    paramTemplate().gb28181.sipUserName = QStringLiteral("edited-later");
    paramTemplate().checkedItems.insert(OTHER_CMD_SET_AUDIO, true);
    run(CMD_SET_OTHERS, QStringLiteral("S1"), snapshot);
    EXPECT_EQ(device->calls(), QStringList{QStringLiteral("setGB28181 when-sent")});
    // Without a snapshot nothing is applied.
    run(CMD_SET_OTHERS, QStringLiteral("S1"));
    EXPECT_EQ(device->calls().size(), 1);
    paramTemplate() = ParamTemplate();
}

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
        run(CMD_SET_OTHERS, sn, QVariant::fromValue(tpl));
        EXPECT_EQ(device->calls(), c.calls);
        QString cached;
        EXPECT_EQ(lookupDevicePassword(sn, &cached), c.cached);
        if (c.cached) {
            EXPECT_EQ(cached, QStringLiteral("n3w-pass"));
        }
        const bool loginChanged = c.protocolSet != 0x30 && c.cached;
        EXPECT_EQ(device->getPassword(), loginChanged ? QStringLiteral("n3w-pass") : QString::fromLatin1(c.password));
        EXPECT_EQ(recorder_.rowTexts(sn), QStringList{QStringLiteral("SetSuccess")});
    }
}

TEST_F(SetupWorkerTest, ResetConnParamByStreamProtocol)
{
    QList<QVariantList> connects;
    QObject::connect(&hub_, &IPCEvent::sig_sendCommand, &hub_,
                     [&connects](DaemonCommand cmd, const QVariant &sn, const QVariant &, const QVariant &) {
                         connects.append({int(cmd), sn});
                     });
    // TAVO: pushed into the connection, then every channel's stream.
    auto tavo = add(QStringLiteral("T1"));
    run(CMD_RESET_CONN_PARAM, QStringLiteral("T1"), QStringLiteral("u"), QStringLiteral("p"));
    EXPECT_EQ(tavo->getUserName(), QStringLiteral("u"));
    EXPECT_EQ(tavo->getPassword(), QStringLiteral("p"));
    EXPECT_EQ(tavo->calls().first(), QStringLiteral("resetConnectParam"));
    EXPECT_EQ(tavo->countCalls(QStringLiteral("resetStreamParam")), tavo->getChannelCount());

    // MERC already connected: credentials stored, no connect command.
    auto merc = add(QStringLiteral("M1"), 0x80);
    merc->setParam(QStringLiteral("198.18.0.7"), 80);
    merc->setConnectable(false);
    run(CMD_RESET_CONN_PARAM, QStringLiteral("M1"), QStringLiteral("u2"), QStringLiteral("p2"));
    EXPECT_EQ(merc->getPassword(), QStringLiteral("p2"));
    EXPECT_TRUE(merc->calls().isEmpty());
    EXPECT_TRUE(connects.isEmpty());
    merc->setConnectable(true);
    run(CMD_RESET_CONN_PARAM, QStringLiteral("M1"), QStringLiteral("u2"), QStringLiteral("p2"));
    ASSERT_EQ(connects.size(), 1);
    EXPECT_EQ(connects.first(), (QVariantList{int(CMD_CONNECT), QStringLiteral("M1")}));

    // RTSP: a failed push stops before the streams.
    auto rtsp = add(QStringLiteral("P1"), 0x04);
    farm_.setResult(QStringLiteral("P1"), QStringLiteral("resetConnectParam"), RetFailed);
    run(CMD_RESET_CONN_PARAM, QStringLiteral("P1"), QStringLiteral("u"), QStringLiteral("p"));
    EXPECT_EQ(rtsp->calls(), QStringList{QStringLiteral("resetConnectParam")});
    EXPECT_TRUE(recorder_.results().isEmpty());
}
