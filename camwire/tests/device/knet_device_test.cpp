// The device handle: implementation by command protocol, answers for
// operations of another protocol, stream transport, registration lifetime.
#include "knet_device.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "device_abstract.h"
#include "knetsdk_impl.h"

namespace
{

QSharedPointer<DeviceAbstract> registered(quint64 id)
{
    return KNetSdkImpl::instance()->findDevice(id);
}

TEST(KNetDeviceProtocol, ImplementationFollowsTheCommandProtocol)
{
    struct Case {
        int proto;
        bool tavo; // TAVO-only operations reach it
        bool merc; // MERC-only operations reach it
        bool lan;  // has the LAN settings path
    };
    const Case cases[] = {{0, true, false, true},
                          {1, false, true, true},
                          {2, false, false, false},
                          {5, false, false, false},
                          {-1, false, false, false}};
    for (const Case &c : cases) {
        KNetDevice device(static_cast<KLanP2PCmdProto>(c.proto), 1, 2);
        EXPECT_EQ(device.getCmdProtocol(), c.proto);
        // Operations of the protocol reach the implementation: the TAVO and
        // MERC ones answer 13 while the SDK is not started; the ONVIF one
        // keeps no connection, so connecting only marks it connected.
        const bool deviceProtocol = c.tavo || c.merc;
        const KRetError reached = deviceProtocol ? RetNotInited : RetSuccess;
        EXPECT_EQ(device.openStream(0, 0, 5000), c.tavo ? RetNotInited : RetNotThisProtocol) << c.proto;
        EXPECT_EQ(device.resetConnectParam(), c.tavo ? RetNotInited : RetNotThisProtocol);
        EXPECT_EQ(device.vodStart(0, VodStartPara()), c.merc ? RetNotInited : RetNotThisProtocol) << c.proto;
        EXPECT_EQ(device.connect(3, 20), reached);
        // An ONVIF device has no LAN path; a LAN device without address
        // record gets the library's refusal.
        if (!c.lan) {
            EXPECT_EQ(device.lanSetFactoryTestMode(1), RetUnsupported);
        }
    }
}

TEST(KNetDeviceProtocol, OtherProtocolResults)
{
    KNetDevice tavo(CmdProtoTavo, 1, 2);
    KNetDevice merc(CmdProtoMerc, 1, 2);
    KFrameHeader header{};
    QList<VodFragment> fragments;
    int days = 0;
    KDevSrchUserData info;
    VodSdp sdp;

    struct Case {
        const char *name;
        std::function<int(KNetDevice &)> call;
        int other; // result on a device of the other protocol
    };
    const Case tavoOnly[] = {
        {"openStream", [](KNetDevice &d) { return int(d.openStream(0, 0, 5000)); }, RetNotThisProtocol},
        {"getStreamStatus", [](KNetDevice &d) { return int(d.getStreamStatus(0, 0)); }, ChannelConnected},
        {"isStreamOpenable", [](KNetDevice &d) { return int(d.isStreamOpenable(0, 0)); }, 0},
        {"resetConnectParam", [](KNetDevice &d) { return int(d.resetConnectParam()); }, RetNotThisProtocol},
        {"resetStreamParam", [](KNetDevice &d) { return int(d.resetStreamParam(0, 0)); }, RetNotThisProtocol},
        {"setMediaDataTimeout", [](KNetDevice &d) { return int(d.setMediaDataTimeout(0, 0, 3000)); },
         RetNotThisProtocol},
    };
    for (const Case &c : tavoOnly)
        EXPECT_EQ(c.call(merc), c.other) << c.name;
    merc.closeStream(0, 0); // nothing happens

    const Case mercOnly[] = {
        {"getSystemInfo", [&](KNetDevice &d) { return int(d.getSystemInfo(0, info)); }, RetNotThisProtocol},
        {"registerAlarmCallback", [](KNetDevice &d) { return int(d.registerAlarmCallback(0, {})); },
         RetNotThisProtocol},
        {"vodQueryDay", [&](KNetDevice &d) { return int(d.vodQueryDay(0, VodQueryDay(), fragments, 100)); },
         RetNotThisProtocol},
        {"vodQueryMonth", [&](KNetDevice &d) { return int(d.vodQueryMonth(0, VodQueryMonth(), days, 100)); },
         RetNotThisProtocol},
        {"vodStart", [](KNetDevice &d) { return int(d.vodStart(0, VodStartPara())); }, RetNotThisProtocol},
        {"vodDownloadStart", [](KNetDevice &d) { return int(d.vodDownloadStart(0, VodDownloadPara())); },
         RetNotThisProtocol},
        {"vodStop", [](KNetDevice &d) { return int(d.vodStop(0)); }, RetNotThisProtocol},
        {"vodPause", [](KNetDevice &d) { return int(d.vodPause(0)); }, RetNotThisProtocol},
        {"vodResume", [](KNetDevice &d) { return int(d.vodResume(0)); }, RetNotThisProtocol},
        {"vodDownloadStop", [](KNetDevice &d) { return int(d.vodDownloadStop(0)); }, RetNotThisProtocol},
        {"vodSeek", [](KNetDevice &d) { return int(d.vodSeek(0, QDateTime())); }, RetNotThisProtocol},
        {"vodSetSpeed", [](KNetDevice &d) { return int(d.vodSetSpeed(0, 2)); }, RetNotThisProtocol},
        {"vodReadFrame", [&](KNetDevice &d) { return int(d.vodReadFrame(0, &header, sizeof header, 0)); },
         RetNotThisProtocol},
        {"vodReadDLFrame", [&](KNetDevice &d) { return int(d.vodReadDLFrame(0, &header, sizeof header, 0)); },
         RetNotThisProtocol},
        {"vodGetDownloadSdp", [&](KNetDevice &d) { return int(d.vodGetDownloadSdp(0, sdp)); }, RetNotThisProtocol},
    };
    for (const Case &c : mercOnly)
        EXPECT_EQ(c.call(tavo), c.other) << c.name;
}

TEST(KNetDeviceProtocol, TavoStreamStatusUsesTheDevicesOwnLayout)
{
    KNetDevice tavo(CmdProtoTavo, 1, 2);
    EXPECT_EQ(tavo.getStreamStatus(0, 1), ChannelInit);
    EXPECT_TRUE(tavo.isStreamOpenable(0, 1));
    EXPECT_EQ(tavo.getStreamStatus(0, 2), ChannelNoProtocol);
    EXPECT_EQ(tavo.getStreamStatus(-1, 0), ChannelNoProtocol);
}

TEST(KNetDeviceStreamProtocol, FromTheRecordsProtocolSet)
{
    struct Case {
        int set;
        KTransportProtocol expected;
    };
    const Case cases[] = {{0xB4, TransportMerc}, {0x80, TransportMerc}, {0x07, TransportRtsp}, {0x04, TransportRtsp},
                          {0x37, TransportTavo}, {0x24, TransportTavo}, {0x00, TransportTavo}, {0x10, TransportTavo}};
    KNetDevice device(CmdProtoTavo, 1, 2);
    for (const Case &c : cases) {
        KDevSrchUserData record;
        record.NetProtocolSet = c.set;
        device.setUserData(record);
        EXPECT_EQ(device.getStreamProtocol(), c.expected) << std::hex << c.set;
    }
}

TEST(KNetDeviceLifetime, OnlyTheLastCopyUnregisters)
{
    quint64 id = 0;
    QWeakPointer<DeviceAbstract> weak;
    {
        auto first = std::make_unique<KNetDevice>(CmdProtoTavo, 1, 2);
        id = first->deviceId();
        weak = registered(id).toWeakRef();
        ASSERT_FALSE(weak.isNull());
        // The handle's shared pointer linked the implementation's shared-from-this.
        EXPECT_EQ(registered(id)->sharedFromThis(), registered(id));

        auto copy = std::make_unique<KNetDevice>(*first);
        EXPECT_EQ(copy->deviceId(), id);
        first.reset();
        EXPECT_FALSE(registered(id).isNull()) << "a copy going away unregistered the device";
        copy->setAlias(QStringLiteral("still here"));

        // Assigning another device to the last handle lets go of this one.
        KNetDevice other(CmdProtoMerc, 1, 2);
        *copy = other;
        EXPECT_TRUE(registered(id).isNull());
        EXPECT_FALSE(registered(other.deviceId()).isNull());
        EXPECT_EQ(copy->deviceId(), other.deviceId());
    }
    EXPECT_TRUE(weak.isNull()) << "the implementation outlived every handle";
}

TEST(KNetDeviceLifetime, ACallbackHoldsTheImplementationPastTheHandle)
{
    QSharedPointer<DeviceAbstract> held;
    quint64 id = 0;
    {
        KNetDevice device(CmdProtoMerc, 1, 2);
        id = device.deviceId();
        held = registered(id); // as a library callback does while it runs
        device.setAlias(QStringLiteral("cam"));
    }
    EXPECT_TRUE(registered(id).isNull());
    ASSERT_FALSE(held.isNull());
    EXPECT_EQ(held->getAlias(), QStringLiteral("cam"));
}

TEST(KNetDeviceForwarding, StateAndFramesReachTheImplementation)
{
    KNetDevice device(CmdProtoTavo, 1, 2);
    device.setParam(QStringLiteral("198.18.0.2"), 8600);
    device.setUserName(QStringLiteral("admin"));
    device.setPassword(QStringLiteral("pw"));
    device.setGroupName(QStringLiteral("roof"));
    device.setLan(false);
    device.setDevStatus(DevImporting);
    KDevSrchUserData record;
    camwire::setFieldText(record.SerialNo, "SN123");
    record.LensCount = 1;
    device.setUserData(record);

    EXPECT_EQ(device.serialNumber(), QStringLiteral("SN123"));
    EXPECT_EQ(device.getGroupName(), QStringLiteral("roof"));
    EXPECT_FALSE(device.isLan());
    EXPECT_EQ(device.getDevStatus(), DevImporting);
    EXPECT_EQ(device.getLensCount(), 1);
    EXPECT_EQ(device.getStreamCountPerChannel(), 2);
    EXPECT_TRUE(device.isConnectParaUsable());
    EXPECT_EQ(device.getRtspUrls().value(0), QStringLiteral("rtsp://admin:pw@198.18.0.2:554/stream1"));
    EXPECT_FALSE(device.isProtocolSetChanged(record.NetProtocolSet));
    // Reach the TAVO implementation, which refuses them without a started SDK.
    EXPECT_EQ(device.resetDevice(1, 0), RetNotInited);
    EXPECT_EQ(device.ptzControl(PtzUp, 3, 0, 0), RetNotInited);

    // Not connected yet: readers are refused before the queue is looked at.
    KFrameHeader header{};
    EXPECT_EQ(device.readFrame(0, 0, &header, sizeof header, 0), RetStreamNotConnected);
    KVideoEncPara v;
    KAudioEncPara a;
    v.width = 704;
    EXPECT_EQ(device.setCodecInfo(0, 1, v, a), RetSuccess);
    KVideoEncPara v2;
    EXPECT_EQ(device.getCodecInfo(0, 1, v2, a), RetSuccess);
    EXPECT_EQ(v2.width, 704);
}

} // namespace
