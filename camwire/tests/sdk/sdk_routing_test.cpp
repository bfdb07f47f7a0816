// Callback routing: the callbacks the SDK hands to the libraries find their
// device by its id, run without the registry lock while holding the device,
// and do nothing for devices that are gone or while the SDK is not started.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "../log_capture.h"
#include "kframe_header.h"
#include "onvifmanager.h"
#include "sdk_fake_device.h"
#include "sdk_test_support.h"

namespace
{

// Turns the device's id into the context pointer a library hands back with each callback. It needs
// no registration, so the miss tests can build a valid context for a device the SDK has never
// heard of.
void *contextOf(const QSharedPointer<SdkFakeDevice> &dev)
{
    return KNetSdkImpl::userContextFor(dev->deviceId());
}

// Registers the device under its own id, the same key contextOf encodes, so callbacks given that
// context can find it. The registry belongs to the SDK singleton and outlives the test, so each
// caller unregisters the device itself.
QSharedPointer<SdkFakeDevice> registeredDevice()
{
    auto dev = QSharedPointer<SdkFakeDevice>::create();
    KNetSdkImpl::instance()->registerDevice(dev->deviceId(), dev);
    return dev;
}

TEST(SdkRegistry, KeyedByTheDeviceIdNotTheAddress)
{
    auto a = QSharedPointer<SdkFakeDevice>::create();
    const quint64 idA = a->deviceId();
    KNetSdkImpl::instance()->registerDevice(idA, a);
    EXPECT_EQ(KNetSdkImpl::instance()->findDevice(idA), a);
    // Unregistering and resetting both come before the second device is created. Otherwise
    // something could still hold the first one, and its memory could not be reused, which is the
    // situation this test allows for.
    KNetSdkImpl::instance()->unregisterDevice(idA);
    a.reset();
    // A new device, perhaps at the old address, has a new id; the old id
    // stays unknown.
    auto b = registeredDevice();
    EXPECT_NE(b->deviceId(), idA);
    EXPECT_TRUE(KNetSdkImpl::instance()->findDevice(idA).isNull());
    EXPECT_EQ(KNetSdkImpl::keyFromUserContext(contextOf(b)), b->deviceId());
    KNetSdkImpl::instance()->unregisterDevice(b->deviceId());
}

TEST(SdkRouting, ConnectStatesReachTheDevice)
{
    ScopedFakeSdk sdk;
    ASSERT_EQ(sdk.result, RetSuccess);
    auto dev = registeredDevice();
    // Only the address of this variable matters. It stands for the library's session handle and
    // has to come back unchanged in the report.
    int session = 0;
    // Each library has its own status numbers, and both must map to the SDK's channel states: 1
    // from TAVO arrives as ChannelConnected, 120 from libmerc as ChannelAuthFailed.
    sdk.recorded.tavo.connect(&session, 1, contextOf(dev));
    sdk.recorded.merc.connect_status(&session, 120, contextOf(dev));
    const auto reports = dev->connectReports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].handle, &session);
    EXPECT_EQ(reports[0].status, ChannelConnected);
    EXPECT_EQ(reports[1].status, ChannelAuthFailed);
    KNetSdkImpl::instance()->unregisterDevice(dev->deviceId());
}

// One callback invoked with the context of an unregistered device. The call member is a plain
// function pointer, so its lambda cannot capture anything and receives the recorder and the
// context as arguments.
struct MissCase {
    const char *name;
    void (*call)(RecordedCalls &r, void *context);
    const char *expected; // printf pattern with the context
};

// Where a pattern contains a number, it is the status passed by the lambda beside it, such as 116
// in merc_connect. Change the two together.
const MissCase kMisses[] = {
    {"tavo_connect", [](RecordedCalls &r, void *c) { r.tavo.connect(nullptr, 1, c); }, "prv_da=%p (1) not exist"},
    {"tavo_video",
     [](RecordedCalls &r, void *c) {
         // A zeroed frame rather than a null one, so that the unknown device is what stops the
         // call and not the null-frame check tested in NullFramesAreRefused.
         tav_video_frame_s f{};
         r.tavo.video(nullptr, &f, c);
     },
     "prv_data=%p not exist"},
    {"tavo_disk_format", [](RecordedCalls &r, void *c) { r.tavo.diskFormat(nullptr, 5, c); }, "prv_data=%p not exist"},
    {"merc_connect", [](RecordedCalls &r, void *c) { r.merc.connect_status(nullptr, 116, c); },
     "userdata=%p (116) not exist"},
    {"merc_live",
     [](RecordedCalls &r, void *c) {
         mer_frame_s f{};
         r.merc.live_data(nullptr, 0, 0, &f, c);
     },
     "userdata=%p not exist"},
    {"merc_alarm", [](RecordedCalls &r, void *c) { r.merc.alarm(nullptr, 0, "{}", 3, c); }, "userdata=%p not exist"},
};

class SdkRoutingMiss : public ::testing::TestWithParam<MissCase>
{
};

// Runs once for each row of kMisses. The device object is alive but unregistered, so an empty
// report list shows that the callback did not reach it by some way other than the registry.
TEST_P(SdkRoutingMiss, UnknownDeviceIsLoggedAndSkipped)
{
    ScopedFakeSdk sdk;
    ASSERT_EQ(sdk.result, RetSuccess);
    auto gone = QSharedPointer<SdkFakeDevice>::create();
    void *context = contextOf(gone); // never registered
    LogCapture logs;
    GetParam().call(sdk.recorded, context);
    // The context differs from device to device, so the expected text can only be built here: the
    // row's %p is filled with the same pointer the callback received.
    EXPECT_TRUE(logs.contains(QString::asprintf(GetParam().expected, context))) << logs.joined().toStdString();
    EXPECT_TRUE(gone->connectReports().empty());
}

// The row names become part of the test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Callbacks, SdkRoutingMiss, ::testing::ValuesIn(kMisses),
                         [](const ::testing::TestParamInfo<MissCase> &i) { return std::string(i.param.name); });

// The device is registered and found, so only the frame itself can be the reason for refusal.
// Three bad frames are sent: null from TAVO, null from libmerc, and one with a negative length.
TEST(SdkRouting, NullFramesAreRefused)
{
    ScopedFakeSdk sdk;
    ASSERT_EQ(sdk.result, RetSuccess);
    auto dev = registeredDevice();
    LogCapture logs;
    sdk.recorded.tavo.video(nullptr, nullptr, contextOf(dev));
    sdk.recorded.merc.live_data(nullptr, 0, 0, nullptr, contextOf(dev));
    // This pointer is valid, so a null check alone would let the frame through. The length is
    // signed, and -1 would become a huge size if it were converted to an unsigned type.
    mer_frame_s negative{};
    negative.length = -1;
    sdk.recorded.merc.live_data(nullptr, 0, 0, &negative, contextOf(dev));
    const QString text = logs.joined();
    EXPECT_TRUE(text.contains(
        QString::asprintf("frame=%p, prv_data=%p, dev=%p", nullptr, contextOf(dev), static_cast<void *>(dev.data()))))
        << text.toStdString();
    // Exactly one refusal line for each of the three calls; a frame that slipped through or was
    // logged twice would change the count.
    EXPECT_EQ(text.count(QStringLiteral("frame=")), 3);
    KNetSdkImpl::instance()->unregisterDevice(dev->deviceId());
}

TEST(SdkRouting, CallbacksAfterReleaseDoNothing)
{
    // Plays the part of a library that still holds its callbacks after shutdown. The copies live
    // outside the inner block because the recorder inside ScopedFakeSdk is destroyed with it.
    RecordedCalls kept;
    auto dev = registeredDevice();
    {
        // Leaving this block releases the SDK, while the device stays registered. The callbacks
        // below would therefore find it, and only the stopped state can keep them quiet.
        ScopedFakeSdk sdk;
        ASSERT_EQ(sdk.result, RetSuccess);
        kept.tavo = sdk.recorded.tavo;
        kept.merc = sdk.recorded.merc;
        kept.lanSearch = sdk.recorded.lanSearch;
        kept.ldrpSearchCb = sdk.recorded.ldrpSearchCb;
    }
    RecordCollector records;
    LogCapture logs;
    kept.tavo.connect(nullptr, 1, contextOf(dev));
    kept.merc.connect_status(nullptr, 100, contextOf(dev));
    EXPECT_FALSE(kept.merc.sdk_inited());
    // A well-formed reply, so that a missing record cannot be put down to a parse error.
    const std::string body = searchReplyJson("QCLATE", "198.18.0.9");
    tav_lan_addr_s addr{};
    kept.lanSearch(TAV_LAN_SRV_BROADCAST, const_cast<char *>(body.c_str()), int(body.size()), &addr, 32);
    merc_ldrp_addr_s laddr{};
    kept.ldrpSearchCb(&laddr, body.c_str(), uint32_t(body.size()), &laddr);
    EXPECT_TRUE(dev->connectReports().empty());
    EXPECT_EQ(records.count(), 0u);
    // An empty log sets this case apart from an unknown device, which leaves a "not exist" line.
    EXPECT_TRUE(logs.all().isEmpty()) << logs.joined().toStdString();
    KNetSdkImpl::instance()->unregisterDevice(dev->deviceId());
}

// Removes a device while a callback is running on it from another thread. The callback has to own
// a strong reference, or the device would be destroyed under it.
TEST(SdkRouting, CallbackHoldsTheDeviceWhileItRuns)
{
    ScopedFakeSdk sdk;
    ASSERT_EQ(sdk.result, RetSuccess);
    auto dev = registeredDevice();
    QWeakPointer<SdkFakeDevice> weak = dev;
    void *context = contextOf(dev);
    // Must be set before the thread starts, so that the connect callback is held inside the device
    // until the test lets it go.
    dev->holdConnect = true;
    std::thread library([&] { sdk.recorded.tavo.connect(nullptr, 1, context); });
    // Waits until the callback is really inside the device, since removing it earlier would test a
    // failed lookup instead. The wait is bounded at 5000 sleeps of at least 1 ms each.
    for (int i = 0; i < 5000 && !dev->inConnect; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(dev->inConnect);
    // The device leaves the registry and its owner while the callback runs;
    // the registry lock is free (another lookup does not wait).
    SdkFakeDevice *raw = dev.data();
    KNetSdkImpl::instance()->unregisterDevice(raw->deviceId());
    // This drops the test's own reference. From here on raw is valid only because the running
    // callback still holds the device.
    dev.reset();
    EXPECT_TRUE(KNetSdkImpl::instance()->findDevice(raw->deviceId()).isNull());
    EXPECT_FALSE(weak.isNull());
    // Last use of raw: once the hold ends, the callback may return and destroy the device at any
    // moment.
    raw->holdConnect = false;
    // The join comes before the check, because the callback's reference is certain to be gone only
    // when its thread has ended. A null weak pointer then shows that nothing else kept the device.
    library.join();
    EXPECT_TRUE(weak.isNull());
}

TEST(SdkRouting, FramesAndProgressReachTheDevice)
{
    ScopedFakeSdk sdk;
    ASSERT_EQ(sdk.result, RetSuccess);
    auto dev = registeredDevice();
    int session = 0;
    // The TAVO video callback carries a session handle but no stream number, so the handle is tied
    // to stream 0 beforehand.
    dev->useStreamHandle(0, &session);
    dev->setStreamEnabled(0, true);
    dev->setConnectStatus(ChannelConnected);
    std::vector<int> progress;
    // The handler stores into a local vector by reference. It needs no lock, as the callbacks
    // below are called on this thread.
    dev->useFormatProgress([&progress](int p) { progress.push_back(p); });

    const uint8_t payload[] = {0, 0, 0, 1, 0x65, 0x42};
    tav_video_frame_s frame{};
    frame.data = payload;
    frame.len = sizeof(payload);
    frame.width = 640;
    frame.height = 360;
    sdk.recorded.tavo.video(&session, &frame, contextOf(dev));
    // Both libraries report format progress through the same device handler, so 40 and then 90 end
    // up in one list in call order.
    sdk.recorded.tavo.diskFormat(&session, 40, contextOf(dev));
    sdk.recorded.merc.disk_format(&session, 90, contextOf(dev));

    // libmerc names the stream itself: channel 0, stream 1.
    dev->setStreamEnabled(1, true);
    uint8_t mercPayload[] = {0, 0, 0, 1, 0x41, 0x9a};
    mer_frame_s merc{};
    merc.type = MER_FRAME_VIDEO_P;
    merc.length = sizeof(mercPayload);
    merc.data = mercPayload;
    merc.codec = 1;
    sdk.recorded.merc.live_data(&session, 0, 1, &merc, contextOf(dev));

    // Both reads share this buffer and the second overwrites the first. Only the return values are
    // checked: one frame has to be waiting on each stream.
    std::vector<uint8_t> buffer(4096);
    auto *header = reinterpret_cast<KFrameHeader *>(buffer.data());
    ASSERT_EQ(dev->readFrame(0, 0, header, buffer.size(), 1000), RetSuccess);
    ASSERT_EQ(dev->readFrame(0, 1, header, buffer.size(), 1000), RetSuccess);
    EXPECT_EQ(progress, (std::vector<int>{40, 90}));
    KNetSdkImpl::instance()->unregisterDevice(dev->deviceId());
}

TEST(SdkRouting, EncodeNotificationsUpdateTheStreamCodec)
{
    ScopedFakeSdk sdk;
    ASSERT_EQ(sdk.result, RetSuccess);
    auto dev = registeredDevice();
    int session = 0;
    dev->useStreamHandle(1, &session);
    // A non-const string, because the callback takes a writable char pointer. The body gives no
    // audio channel count, yet the codec info read below must report 1.
    std::string body = R"({"Stream":"12","Video":{"Encoder":"H.265","Resolution":"1920*1080"},"AudioEnable":0})";
    sdk.recorded.tavo.encode(&session, body.data(), int(body.size()), contextOf(dev));
    KVideoEncPara video;
    KAudioEncPara audio;
    // Read back from stream 1, the one tied to the session above. The text "1920*1080" has to be
    // split for the width to come out as 1920.
    ASSERT_EQ(dev->getCodecInfo(0, 1, video, audio), RetSuccess);
    EXPECT_EQ(video.codec, AVCodecH265);
    EXPECT_EQ(video.width, 1920);
    EXPECT_EQ(audio.channelCount, 1);

    LogCapture logs;
    // JSON cut off after the colon. It must end in a log line and not in an exception or a crash
    // on the library's thread.
    std::string bad = "{\"Video\":";
    sdk.recorded.tavo.encode(&session, bad.data(), int(bad.size()), contextOf(dev));
    EXPECT_TRUE(logs.contains("(kntsdkipl)parse json err"));
    KNetSdkImpl::instance()->unregisterDevice(dev->deviceId());
}

// Sends two good replies, three bad ones and one ONVIF result, and expects exactly two records, in
// the order the good replies came in.
TEST(SdkRouting, SearchRepliesBecomeRecords)
{
    ScopedFakeSdk sdk;
    ASSERT_EQ(sdk.result, RetSuccess);
    RecordCollector records;
    LogCapture logs;

    // Adds bit 0x80 to the helper's default of 0x37, which gives 0xB7, written into the JSON as
    // 183. The record is then expected to carry CmdProtoMerc.
    const std::string tavo = searchReplyJson("QCT1", "198.18.0.2", 0x37 | 0x80);
    tav_lan_addr_s addr{};
    addr.kind = TAV_LAN_SRV_MULTICAST;
    sdk.recorded.lanSearch(TAV_LAN_SRV_MULTICAST, const_cast<char *>(tavo.c_str()), int(tavo.size()), &addr, 32);

    const std::string ldrp = searchReplyJson("QCL1", "198.18.0.3");
    merc_ldrp_addr_s laddr{};
    std::strcpy(laddr.iface, "veth0");
    // This value comes back as the record's subSource, while its source is 8 for replies arriving
    // through the LDRP callback.
    laddr.type = 4;
    sdk.recorded.ldrpSearchCb(&laddr, ldrp.c_str(), uint32_t(ldrp.size()), &laddr);

    const std::string bad = "{\"SerialNo\":";
    sdk.recorded.lanSearch(TAV_LAN_SRV_BROADCAST, const_cast<char *>(bad.c_str()), int(bad.size()), &addr, 32);
    sdk.recorded.ldrpSearchCb(&laddr, bad.c_str(), uint32_t(bad.size()), &laddr);
    // A null body with a claimed length of 10: the pointer has to be checked before the length is
    // believed. With the cut-off JSON above, this makes two invalid TAVO messages against one from
    // LDRP.
    sdk.recorded.lanSearch(TAV_LAN_SRV_BROADCAST, nullptr, 10, &addr, 32);

    // An ONVIF result for a camera TAVO already reported is ignored.
    OnvifDeviceInfo info;
    info.serialNumber = "QCT1";
    emit OnvifManager::Instance()->sig_deviceSearched(info);

    const auto all = records.all();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_STREQ(all[0].SerialNo, "QCT1");
    EXPECT_EQ(all[0].source, 2);
    EXPECT_EQ(all[0].cmdProtocol, CmdProtoMerc);
    EXPECT_STREQ(all[1].SerialNo, "QCL1");
    EXPECT_EQ(all[1].source, 8);
    EXPECT_EQ(all[1].subSource, 4);
    EXPECT_EQ(logs.all().filter(QStringLiteral("(kntsdkipl)invalid tv searched msg")).size(), 2);
    EXPECT_EQ(logs.all().filter(QStringLiteral("(kntsdkipl)invalid mc searched msg")).size(), 1);
}

TEST(SdkRouting, UdpReplacingRawEthernetIsLogged)
{
    ScopedFakeSdk sdk;
    ASSERT_EQ(sdk.result, RetSuccess);
    uint64_t now = 7000000;
    // The lambda reads now by reference, so adding to the variable moves the SDK's clock without
    // any sleeping.
    KNetSdkImpl::instance()->setTickSource([&now] { return now; });
    RecordCollector records;
    LogCapture logs;
    const std::string body = searchReplyJson("QCRAW1", "198.18.0.6");
    tav_lan_addr_s addr{};
    sdk.recorded.lanSearch(TAV_LAN_SRV_LDRP, const_cast<char *>(body.c_str()), int(body.size()), &addr, 32);
    // ScopedFakeSdk starts with a 10000 ms repeat window. At 9999 ms the UDP reply is still a
    // repeat and gives no record; one more millisecond reaches the limit, and the broadcast reply
    // is reported and logged as the change of source.
    now += 9999;
    sdk.recorded.lanSearch(TAV_LAN_SRV_MULTICAST, const_cast<char *>(body.c_str()), int(body.size()), &addr, 32);
    EXPECT_FALSE(logs.contains("sniffer -->"));
    now += 1;
    sdk.recorded.lanSearch(TAV_LAN_SRV_BROADCAST, const_cast<char *>(body.c_str()), int(body.size()), &addr, 32);
    EXPECT_TRUE(logs.contains("(kntsdkipl)[198.18.0.6] (sniffer --> 1)")) << logs.joined().toStdString();
    ASSERT_EQ(records.count(), 2u);
    EXPECT_EQ(records.all()[1].source, 1);
}

TEST(SdkRouting, RepliesFromSeveralLibraryThreadsAtOnce)
{
    ScopedFakeSdk sdk;
    ASSERT_EQ(sdk.result, RetSuccess);
    RecordCollector records;
    constexpr int kSerials = 40;
    std::vector<std::string> bodies;
    for (int i = 0; i < kSerials; ++i)
        bodies.push_back(searchReplyJson("QCMT" + std::to_string(i), "198.18.0.2"));
    // Two TAVO threads (UDP and raw) and an LDRP thread, as the libraries
    // deliver them, each answering for every camera several times.
    auto tavo = [&](tav_lan_srv_e kind) {
        tav_lan_addr_s addr{};
        addr.kind = kind;
        for (int round = 0; round < 5; ++round)
            for (const std::string &b : bodies)
                sdk.recorded.lanSearch(kind, const_cast<char *>(b.c_str()), int(b.size()), &addr, 32);
    };
    auto ldrp = [&] {
        merc_ldrp_addr_s addr{};
        addr.type = 1;
        for (int round = 0; round < 5; ++round)
            for (const std::string &b : bodies)
                sdk.recorded.ldrpSearchCb(&addr, b.c_str(), uint32_t(b.size()), &addr);
    };
    std::thread udp(tavo, TAV_LAN_SRV_BROADCAST);
    std::thread raw(tavo, TAV_LAN_SRV_LDRP);
    std::thread mc(ldrp);
    udp.join();
    raw.join();
    mc.join();
    // Each serial is answered 15 times, by 3 threads in 5 rounds, but must occupy one cache entry.
    // The number of records depends on how the threads interleave, so it is only bounded: at least
    // 40, at most 600.
    EXPECT_EQ(KNetSdkImpl::instance()->cachedRecords().size(), kSerials);
    EXPECT_GE(records.count(), size_t(kSerials));
    EXPECT_LE(records.count(), size_t(3 * 5 * kSerials));
}

TEST(SdkRouting, RecordsCrossQueuedConnectionsAsBytes)
{
    // QCoreApplication keeps references to argc and argv, so these variables are declared before
    // it and outlive it.
    int argc = 1;
    char name[] = "camwire_knetsdk_test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    ScopedFakeSdk sdk;
    ASSERT_EQ(sdk.result, RetSuccess);
    QObject receiver;
    std::vector<KDevSrchUserData> got;
    // The queued connection copies the record into an event for the receiver's thread. Qt can do
    // that only for a type known to its meta-type system, which a direct connection would not
    // reveal.
    QObject::connect(
        KNetSdk::Instance(), &KNetSdk::sig_deviceSrched, &receiver,
        [&got](const KDevSrchUserData &r) { got.push_back(r); }, Qt::QueuedConnection);
    const std::string body = searchReplyJson("QCQ1", "198.18.0.5");
    tav_lan_addr_s addr{};
    addr.kind = 4;
    addr.addr[0] = 0x02;
    std::thread library([&] {
        sdk.recorded.lanSearch(TAV_LAN_SRV_LDRP, const_cast<char *>(body.c_str()), int(body.size()), &addr, 32);
    });
    library.join();
    // Runs the queued slot on this thread. Until then got is empty, and because nothing else
    // writes to it, it needs no lock.
    QCoreApplication::processEvents();
    ASSERT_EQ(got.size(), 1u);
    const QList<KDevSrchUserData> cached = KNetSdkImpl::instance()->cachedRecords();
    ASSERT_EQ(cached.size(), 1);
    // Compares the whole struct, any padding included, so the record must survive the queue byte
    // for byte.
    EXPECT_EQ(std::memcmp(&got[0], &cached.first(), sizeof(KDevSrchUserData)), 0);
}

} // namespace
