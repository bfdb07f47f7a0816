// Shared device state: construction and stream slot layout, firmware gates,
// connection status, RTSP and web addresses.
#include "test_device.h"

#include <gtest/gtest.h>

#include "../log_capture.h"
#include "ring_buffer.h"
#include "stream_frame_queue.h"

namespace
{

struct SlotLayoutCase {
    int channels;
    int streams;
    std::vector<uint32_t> ringSizes; // per slot; empty: no slots
};

class DeviceSlotLayout : public ::testing::TestWithParam<SlotLayoutCase>
{
};

TEST_P(DeviceSlotLayout, RingSizesFollowTheFirstStreamOfEachChannel)
{
    const SlotLayoutCase &c = GetParam();
    LogCapture log;
    TestDevice device(c.channels, c.streams);
    ASSERT_EQ(device.getStreamSlotCount(), static_cast<int>(c.ringSizes.size()));
    for (std::size_t i = 0; i < c.ringSizes.size(); ++i) {
        ring_buffer_s *ring = device.getStreamBuf(static_cast<int>(i));
        ASSERT_NE(ring, nullptr) << "slot " << i;
        EXPECT_EQ(ring->size, c.ringSizes[i]) << "slot " << i;
        EXPECT_NE(device.getFrameSemaphore(static_cast<int>(i)), nullptr);
        EXPECT_FALSE(device.getStreamEnabled(static_cast<int>(i)));
    }
    if (c.ringSizes.empty()) {
        EXPECT_TRUE(log.contains(QStringLiteral("channelCount:%1, streamCount:%2").arg(c.channels).arg(c.streams)));
    }
}

constexpr uint32_t kMain = 0x200000;
constexpr uint32_t kSub = 0x80000;

INSTANTIATE_TEST_SUITE_P(Counts, DeviceSlotLayout,
                         ::testing::Values(SlotLayoutCase{1, 2, {kMain, kSub}},
                                           SlotLayoutCase{2, 4, {kMain, kSub, kMain, kSub}},
                                           SlotLayoutCase{1, 1, {kMain}}, SlotLayoutCase{3, 3, {kMain, kMain, kMain}},
                                           SlotLayoutCase{0, 2, {}}, SlotLayoutCase{2, 1, {}},
                                           SlotLayoutCase{-1, 4, {}}, SlotLayoutCase{1, -2, {}}));

TEST(DeviceAbstractConstruction, CountsFromTheNetworkAreCappedBeforeAllocating)
{
    LogCapture log;
    // 1000 channels of 2 streams would be 1000 rings of 2 MiB.
    TestDevice device(1000, 2000);
    EXPECT_EQ(device.getStreamSlotCount(), DeviceAbstract::kMaxStreamSlots);
    EXPECT_TRUE(log.contains(QStringLiteral("exceed 64 streams")));
    // The layout of the channels kept is unchanged.
    EXPECT_EQ(device.getStreamBuf(0)->size, kMain);
    EXPECT_EQ(device.getStreamBuf(1)->size, kSub);
    EXPECT_EQ(device.getStreamBuf(2)->size, kMain);

    TestDevice huge(1, 0x7fffffff);
    EXPECT_EQ(huge.getStreamSlotCount(), DeviceAbstract::kMaxStreamSlots);
}

TEST(DeviceAbstractConstruction, StartsWithTheDefaultRecordAndUniqueIds)
{
    TestDevice a(1, 2);
    TestDevice b(1, 2);
    EXPECT_GE(a.deviceId(), 1u);
    EXPECT_GT(b.deviceId(), a.deviceId());

    const KDevSrchUserData record = a.getUserData();
    EXPECT_EQ(record.DeviceType, 0xA0000001u);
    EXPECT_EQ(record.RTSPPort, 554);
    EXPECT_EQ(record.HTTPPort, 80);
    EXPECT_EQ(record.ChannelNum, 1);
    EXPECT_EQ(record.StreamNumPerChannel, 2);
    EXPECT_EQ(record.StreamCount, 2);
    EXPECT_EQ(record.NetProtocolSet, 55);
    EXPECT_EQ(record.MERPVersion, 0x10001);
    EXPECT_EQ(record.LensCount, 0);
    EXPECT_EQ(a.getConnectStatus(), ChannelInit);
    EXPECT_EQ(a.getDevStatus(), DevIdle);
    EXPECT_TRUE(a.isLan());
    EXPECT_EQ(a.setHeartbeatParam(5, 6), RetSuccess);
}

struct VersionCase {
    const char *version;
    const char *firmwareVersion;
    bool heartbeat;
    bool utf8Osd;
};

class FirmwareVersionGates : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(FirmwareVersionGates, ReadAndCompareAsText)
{
    const VersionCase &c = GetParam();
    TestDevice device(1, 2);
    device.setUserData(recordWith(c.version));
    EXPECT_EQ(device.getFirmwareVersion(), QString::fromLatin1(c.firmwareVersion));
    EXPECT_EQ(device.isHeartbeatParamSupported(), c.heartbeat);
    EXPECT_EQ(device.isUtf8OsdSupported(), c.utf8Osd);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, FirmwareVersionGates,
    ::testing::Values(VersionCase{"V1.12.55", "01.12.55", true, true}, VersionCase{"V1.12.54", "01.12.54", false, true},
                      // The gates upper-case the text; the version text does not.
                      VersionCase{"v1.12.60", "00.00.00", true, true}, VersionCase{"", "00.00.00", false, false},
                      VersionCase{"V1.9.45", "01.09.45", false, true}, VersionCase{"V1.9.44", "01.09.44", false, false},
                      VersionCase{"V2.0.0", "02.00.00", true, true},
                      // Three digits compare by their leading digits.
                      VersionCase{"V1.100.0", "01.100.00", false, true}, VersionCase{"V1.12", "01.12.00", false, true},
                      VersionCase{"garbage", "00.00.00", false, false},
                      VersionCase{"V1000.2.3", "1000.02.03", true, true},
                      VersionCase{"V99999999999999999.1.1", "999999999.00.00", true, true}));

TEST(DeviceConnectStatus, UpgradeReportedByTheDeviceShowsWhileConnected)
{
    struct Case {
        KChannelStatus stored;
        bool upgradingFlag;
        KDevStatus busy;
        KChannelStatus expected;
    };
    const Case cases[] = {
        {ChannelConnected, true, DevIdle, ChannelUpgrading},
        {ChannelConnected, true, DevUpgrading, ChannelConnected}, // our own upgrade runs
        {ChannelConnected, true, DevImporting, ChannelUpgrading},
        {ChannelConnected, false, DevIdle, ChannelConnected},
        {ChannelDisconnected, true, DevIdle, ChannelDisconnected},
        {ChannelConnecting, true, DevIdle, ChannelConnecting},
    };
    for (const Case &c : cases) {
        TestDevice device(1, 2);
        device.setConnectStatus(c.stored);
        device.setDeviceUpgrading(c.upgradingFlag);
        device.setDevStatus(c.busy);
        EXPECT_EQ(device.getConnectStatus(), c.expected)
            << "stored " << c.stored << " flag " << c.upgradingFlag << " busy " << c.busy;
    }
}

struct RtspCase {
    const char *name;
    int streamCount;
    int lensCount;
    const char *user;
    const char *password;
    QStringList expected;
};

class RtspUrls : public ::testing::TestWithParam<RtspCase>
{
};

TEST_P(RtspUrls, BuiltFromTheRecordAndCredentials)
{
    const RtspCase &c = GetParam();
    TestDevice device(1, 2);
    KDevSrchUserData record;
    record.StreamCount = c.streamCount;
    record.LensCount = c.lensCount;
    record.RTSPPort = 8554;
    device.setUserData(record);
    device.setParam(QStringLiteral("198.18.0.2"), 0);
    device.setUserName(QString::fromUtf8(c.user));
    device.setPassword(QString::fromUtf8(c.password));
    EXPECT_EQ(device.getRtspUrls(), c.expected) << c.name;
}

const QString kPrefix = QStringLiteral("rtsp://admin:pw@198.18.0.2:8554/");

QStringList urls(std::initializer_list<const char *> paths, const QString &prefix = kPrefix)
{
    QStringList list;
    for (const char *p : paths)
        list << prefix + QString::fromLatin1(p);
    return list;
}

INSTANTIATE_TEST_SUITE_P(
    Records, RtspUrls,
    ::testing::Values(
        RtspCase{"two streams one lens", 2, 1, "admin", "pw", urls({"stream1", "stream2", "stream11", "stream12"})},
        RtspCase{"four streams two lenses", 4, 2, "admin", "pw", urls({"stream1", "stream2", "stream11", "stream12"})},
        RtspCase{"lens count 0 counts as 1", 2, 0, "admin", "pw", urls({"stream1", "stream2", "stream11", "stream12"})},
        RtspCase{"negative lens count counts as 1", 1, -3, "admin", "pw", urls({"stream1", "stream2"})},
        RtspCase{"three groups", 3, 1, "admin", "pw",
                 urls({"stream1", "stream2", "stream11", "stream12", "stream21", "stream22"})},
        RtspCase{"no streams", 0, 1, "admin", "pw", QStringList()},
        RtspCase{
            "credentials are percent-encoded", 1, 1, "ad@m:n/", "p@ss:w/rd%",
            urls({"stream1", "stream2"}, QStringLiteral("rtsp://ad%40m%3An%2F:p%40ss%3Aw%2Frd%25@198.18.0.2:8554/"))},
        RtspCase{"empty credentials", 1, 1, "", "",
                 urls({"stream1", "stream2"}, QStringLiteral("rtsp://:@198.18.0.2:8554/"))}));

TEST(RtspUrlsBound, HugeStreamCountIsCapped)
{
    LogCapture log;
    TestDevice device(1, 2);
    KDevSrchUserData record;
    record.StreamCount = 0x7fffffff;
    record.LensCount = 1;
    device.setUserData(record);
    EXPECT_EQ(device.getRtspUrls().size(), 2 * DeviceAbstract::kMaxRtspGroups);
    EXPECT_TRUE(log.contains(QStringLiteral("address groups")));
}

TEST(DeviceAddress, UsableAddressesAndReconnect)
{
    TestDevice device(1, 2);
    EXPECT_FALSE(device.isConnectParaUsable());
    for (const char *bad : {"0.0.0.0", "255.255.255.255", ""}) {
        device.setParam(QString::fromLatin1(bad), 8600);
        EXPECT_FALSE(device.isConnectParaUsable()) << bad;
    }
    KDevSrchUserData record;
    camwire::setFieldText(record.Address, "198.18.0.2");
    record.HTTPPort = 8080;
    device.setUserData(record);
    device.setParam(QStringLiteral("198.18.0.2"), 8600);
    EXPECT_TRUE(device.isConnectParaUsable());
    EXPECT_FALSE(device.isNeedReconnect());
    EXPECT_EQ(device.getIp(), QStringLiteral("198.18.0.2"));
    EXPECT_EQ(device.getPort(), 8600);
    EXPECT_EQ(device.getHttpUrl(), QStringLiteral("http://198.18.0.2:8080/view/login.html"));

    camwire::setFieldText(record.Address, "198.18.0.9");
    device.setUserData(record);
    EXPECT_TRUE(device.isNeedReconnect());
    EXPECT_TRUE(device.isProtocolSetChanged(0x80));
    EXPECT_FALSE(device.isProtocolSetChanged(record.NetProtocolSet));
}

TEST(DeviceFormatProgress, ReachesTheStoredCallback)
{
    TestDevice device(1, 2);
    device.onFormatProgress(10); // no callback: nothing happens
    std::vector<int> seen;
    device.setFormatProgress([&seen](int p) { seen.push_back(p); });
    device.onFormatProgress(40);
    device.onFormatProgress(100);
    EXPECT_EQ(seen, (std::vector<int>{40, 100}));
}

} // namespace
