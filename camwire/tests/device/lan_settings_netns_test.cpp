// The LAN settings path end to end: a camera found by a real search (TAVO
// over UDP broadcast, multicast and raw Ethernet; LDRP over UDP and raw
// Ethernet) in a peer namespace gets its network settings and factory-test
// mode through the library its record came from.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "fake_ldrp_device.h"
#include "fake_tavo_lan_camera.h"
#include "kmessage_parse.h"
#include "knet_device.h"
#include "lan_test_support.h"
#include "merc_ldrp.h"
#include "netns_isolation.h"
#include "netns_peer.h"
#include "tavolink_lan.h"

namespace
{

using quillet::test::FakeLanMessage;
using quillet::test::FakeLdrpDevice;
using quillet::test::FakeReceived;
using quillet::test::FakeTavoLanCamera;
using quillet::test::FakeTavoLanOptions;
using quillet::test::FakeTransport;
using quillet::test::NetnsPeer;
using quillet::test::ReplyScript;

// The tests look up requests in what the fakes received by these four numbers. The two TAVO ids
// are compared with a message's 16-bit msgId, the two LDRP ids with the 32-bit requestId of the
// header.
constexpr uint16_t kTavoSetNet = 0x2200;
constexpr uint16_t kTavoFactoryTestMode = 0x4CFE;
constexpr uint32_t kLdrpSetEth = 0x1012100C;
constexpr uint32_t kLdrpFactoryTest = 0x10221000;

// Search records as the SDK makes them from the libraries' replies: the
// parsed body, the source and the library's address record.
class SearchRecords
{
  public:
    // Both callbacks end here with a finished record. Nothing is replaced or merged, so repeated
    // searches pile up records of the same camera until clear() runs.
    static void add(KDevSrchUserData record)
    {
        std::lock_guard<std::mutex> lock(mutex());
        records().push_back(record);
        changed().notify_all();
    }
    static void clear()
    {
        std::lock_guard<std::mutex> lock(mutex());
        records().clear();
    }
    // Copies the first record that matches both source and subSource to out, and leaves out
    // untouched on a timeout. The predicate is tested before the first wait, so a reply that
    // arrived between the search call and this call is still found.
    static bool waitFor(int source, int subSource, KDevSrchUserData *out, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mutex());
        // wait_for runs the lambda with the mutex held, so add() cannot grow the vector while the
        // loop refers to its elements. A wake-up for a record of another source only leads to
        // another wait for the time that is left.
        return changed().wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            for (const KDevSrchUserData &r : records())
                if (r.source == source && r.subSource == subSource) {
                    *out = r;
                    return true;
                }
            return false;
        });
    }

    // Leaves subSource alone, which is why the TAVO test waits for subSource 0. A body that does
    // not parse adds no record, so such a reply shows up only as a search that times out.
    static void tavoCallback(tav_lan_srv_e kind, char *body, int length, void *lanAddr, int recordSize)
    {
        KDevSrchUserData record;
        if (KMessageParse::parseLanSearchData(body, length, record) != 0)
            return;
        record.source = static_cast<int>(kind);
        // The copy is capped at the size of peerAddress, so a longer address record cannot be
        // written past the array.
        const int n = std::min(recordSize, static_cast<int>(sizeof record.peerAddress));
        std::memcpy(record.peerAddress, lanAddr, static_cast<std::size_t>(n));
        record.peerAddressLength = recordSize;
        add(record);
    }

    // Both LDRP transports share SourceLdrp, so the address type goes into subSource. That is what
    // lets a test wait for the broadcast reply or the sniffer reply in particular.
    static void ldrpCallback(const merc_ldrp_addr_s *, const char *body, uint32_t len, const merc_ldrp_addr_s *copy)
    {
        KDevSrchUserData record;
        if (KMessageParse::parseLanSearchData(body, static_cast<int>(len), record) != 0)
            return;
        record.source = SourceLdrp;
        record.subSource = static_cast<int>(copy->type);
        std::memcpy(record.peerAddress, copy, sizeof *copy);
        record.peerAddressLength = sizeof *copy;
        add(record);
    }

  private:
    // This and the two accessors below use function-local statics: each object is built on first
    // use, and C++ makes that construction thread-safe. The state lives until the process ends and
    // is shared by both tests, so each clears the records before it searches.
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::condition_variable &changed()
    {
        static std::condition_variable c;
        return c;
    }
    static std::vector<KDevSrchUserData> &records()
    {
        static std::vector<KDevSrchUserData> r;
        return r;
    }
};

// The interface lookup handed to merc_ldrp_init. Address and MAC are read from the real interface,
// while mask and gateway are fixed to the test network. It returns 100 when filled and 111, with
// info untouched, when the interface has no readable addresses.
int32_t nicInfo(const char *iface, mer_nic_info_s *info)
{
    std::string ip;
    uint8_t mac[6] = {};
    if (!quillet::test::interfaceAddresses(iface, &ip, mac))
        return 111;
    std::strncpy(info->ip, ip.c_str(), sizeof info->ip - 1);
    std::strncpy(info->mask, "255.255.255.0", sizeof info->mask - 1);
    std::strncpy(info->gateway, "198.18.0.254", sizeof info->gateway - 1);
    std::memcpy(info->mac, mac, 6);
    return 100;
}

KNetPara newAddress()
{
    KNetPara para;
    para.ip = 0xC6120009; // 198.18.0.9
    para.netmask = 0xFFFFFF00;
    para.gateway = 0xC61200FE;
    para.dns = 0xC61200FE;
    return para;
}

// The result points into the vector passed in, so a caller that goes on using it must keep that
// vector, as the test does with got. It is null when no message has the id.
const FakeLanMessage *lastOf(const std::vector<FakeLanMessage> &got, uint16_t id)
{
    const FakeLanMessage *last = nullptr;
    for (const FakeLanMessage &m : got)
        if (m.msgId == id)
            last = &m;
    return last;
}

TEST(LanSettingsEndToEnd, TavoCameraByEachTransport)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    FakeTavoLanOptions options;
    options.serials = {"QTAVO0000001"};
    options.interfaceName = peer.peerInterface();
    options.setNetResult = 100;
    options.factoryTestModeResult = 119; // the camera refuses this one
    FakeTavoLanCamera fake(options);
    bool started = false;
    // The fake starts inside the peer namespace, so a search from the test's side has to cross the
    // link to reach it. The outcome comes back through started and is asserted outside the lambda.
    peer.runInPeer([&] { started = fake.start(); });
    ASSERT_TRUE(started) << fake.error();

    SearchRecords::clear();
    ASSERT_EQ(TAVO_StartLanService(7, &SearchRecords::tavoCallback), 100);
    // Records are not cleared between sources. A reply collected during an earlier pass can
    // satisfy waitFor at once, since the source is part of the match.
    for (int source : {SourceTavoBroadcast, SourceTavoMulticast, SourceTavoRawEthernet}) {
        SCOPED_TRACE(testing::Message() << "source " << source);
        KDevSrchUserData record;
        bool found = false;
        // Searches again up to 20 times with 250 ms of waiting each, about five seconds at most
        // per source, so one lost datagram does not fail the test.
        for (int attempt = 0; attempt < 20 && !found; ++attempt) {
            TAVO_LanSearchOnce();
            found = SearchRecords::waitFor(source, 0, &record, 250);
        }
        ASSERT_TRUE(found);
        EXPECT_STREQ(record.SerialNo, "QTAVO0000001");

        KNetDevice device(CmdProtoTavo, 1, 2);
        device.setUserData(record);
        device.setUserName(QStringLiteral("admin"));
        device.setPassword(QStringLiteral("s3cret"));
        fake.clearReceived();

        // The two different results show that the camera's own answer comes through: its 100
        // becomes RetSuccess and its 119 becomes RetDeviceError.
        EXPECT_EQ(device.lanSetNetwork("00:11:22:33:44:55", newAddress()), RetSuccess);
        EXPECT_EQ(device.lanSetFactoryTestMode(1), RetDeviceError);

        const std::vector<FakeLanMessage> got = fake.received();
        const FakeLanMessage *net = lastOf(got, kTavoSetNet);
        ASSERT_NE(net, nullptr);
        // The request has to arrive by the same transport that found the camera.
        EXPECT_EQ(net->kind, static_cast<uint32_t>(source));
        EXPECT_NE(net->body.find("\"SerialNo\":\"QTAVO0000001\""), std::string::npos) << net->body;
        EXPECT_NE(net->body.find("198.18.0.9"), std::string::npos) << net->body;
        EXPECT_EQ(net->body.find("s3cret"), std::string::npos) << "the TAVO body carries no credentials";
        EXPECT_EQ(net->body.find("Password"), std::string::npos);
        const FakeLanMessage *mode = lastOf(got, kTavoFactoryTestMode);
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode->param, 1u);
        EXPECT_EQ(mode->kind, static_cast<uint32_t>(source));

        // A camera found by UDP without address is not sent the mode; the
        // same camera found by raw Ethernet is.
        fake.clearReceived();
        camwire::setFieldText(record.Address, "0.0.0.0");
        device.setUserData(record);
        const bool byUdp = source != SourceTavoRawEthernet;
        // RetDeviceError alone does not prove that anything was sent, so the next line also checks
        // whether the fake received the mode. This relies on the received list having been emptied
        // just before.
        EXPECT_EQ(device.lanSetFactoryTestMode(0), byUdp ? RetFailed : RetDeviceError);
        EXPECT_EQ(lastOf(fake.received(), kTavoFactoryTestMode) != nullptr, !byUdp);
    }
    TAVO_StopLanService();
    fake.stop();
}

TEST(LanSettingsEndToEnd, LdrpCameraGoesThroughLdrpWhateverItsDeviceClass)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    FakeLdrpDevice::Options options;
    options.iface = peer.peerInterface();
    options.udp = true;
    options.raw = true;
    options.searchReply = R"({"DeviceType":"IPC","SerialNo":"QMERC0000001","CloudID":"CQMERC","DeviceModel":"MC-100",)"
                          R"("DeviceName":"IPC-QMERC","DHCP":0,"Address":"198.18.0.2","Submask":"255.255.255.0",)"
                          R"("GateWay":"198.18.0.254","DNS":"198.18.0.254","MAC":"02:00:00:00:00:07",)"
                          R"("SoftwareVersion":"V1.12.60","StreamCount":2,"StreamNumPerChannel":2,"LensCount":1})";
    FakeLdrpDevice fake(options);
    std::string error;
    bool started = false;
    peer.runInPeer([&] { started = fake.start(&error); });
    ASSERT_TRUE(started) << error;
    fake.script(kLdrpSetEth, ReplyScript{100, 0, quillet::test::ReplyFlaw::None});
    fake.script(kLdrpFactoryTest, ReplyScript{100, 0, quillet::test::ReplyFlaw::None});

    const merc_ldrp_ops_s ops{nullptr, &SearchRecords::ldrpCallback, &nicInfo};
    const int32_t init = merc_ldrp_init(&ops);
    ASSERT_TRUE(init == 100 || init == 104) << init;
    // The LDRP body carries an encrypted password, so this must stay alive for every lanSetNetwork
    // call below. Its destructor removes the encryptor again at the end of the test.
    lantest::FakeEncryptor encryptor;

    for (int type : {MER_LDRP_TYPE_BROADCAST, MER_LDRP_TYPE_SNIFFER}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        // Starts each pass without the records of the pass before, so the match must come from the
        // transport started next.
        SearchRecords::clear();
        ASSERT_EQ(merc_ldrp_start(type, peer.localInterface().c_str()), 100);
        KDevSrchUserData record;
        bool found = false;
        for (int attempt = 0; attempt < 20 && !found; ++attempt) {
            merc_ldrp_search();
            found = SearchRecords::waitFor(SourceLdrp, type, &record, 250);
        }
        ASSERT_TRUE(found);

        // A TAVO device class: the record's source decides the library.
        KNetDevice device(CmdProtoTavo, 1, 2);
        device.setUserData(record);
        device.setUserName(QStringLiteral("admin"));
        device.setPassword(QStringLiteral("s3cret"));
        // The fake's list is not emptied between passes. Scanning from this index keeps the second
        // pass from accepting the first pass's requests as its own.
        const std::size_t before = fake.received().size();
        EXPECT_EQ(device.lanSetNetwork("", newAddress()), RetSuccess);
        EXPECT_EQ(device.lanSetFactoryTestMode(1), RetSuccess);

        const std::vector<FakeReceived> got = fake.received();
        const FakeReceived *eth = nullptr;
        const FakeReceived *mode = nullptr;
        for (std::size_t i = before; i < got.size(); ++i) {
            if (got[i].header.requestId() == kLdrpSetEth)
                eth = &got[i];
            if (got[i].header.requestId() == kLdrpFactoryTest)
                mode = &got[i];
        }
        ASSERT_NE(eth, nullptr);
        EXPECT_EQ(eth->via, type == MER_LDRP_TYPE_BROADCAST ? FakeTransport::Udp : FakeTransport::Raw);
        EXPECT_NE(eth->body.find("\"Username\":\"admin\""), std::string::npos) << eth->body;
        // For s3cret the expected cipher text is CIPHER-terc3s, the password reversed behind a
        // prefix. The quoted plain password must not appear in the body.
        EXPECT_NE(eth->body.find(lantest::FakeEncryptor::cipherOf("s3cret")), std::string::npos) << eth->body;
        EXPECT_EQ(eth->body.find("\"s3cret\""), std::string::npos);
        EXPECT_NE(eth->body.find("198.18.0.9"), std::string::npos);
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode->header.param, 1u);
        merc_ldrp_stop(type, nullptr);
    }
    fake.stop();
}

} // namespace
