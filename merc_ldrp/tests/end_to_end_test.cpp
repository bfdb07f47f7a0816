// Search, requests and activation against a fake device in a peer network
// namespace, over UDP broadcast and over raw Ethernet.
#include "fake_ldrp_device.h"
#include "ldrp_library.h"
#include "ldrp_test_sink.h"
#include "netns_isolation.h"
#include "netns_peer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{

using ldrptest::Sink;
using quillet::test::FakeLdrpDevice;
using quillet::test::FakeTransport;
using quillet::test::NetnsPeer;
using quillet::test::ReplyFlaw;
using quillet::test::ReplyScript;
namespace wire = quillet::test::ldrpwire;

const char kJson[] = R"({"SerialNo":"MERCFAKE0001","Model":"MC-100"})";

int typeOf(FakeTransport via)
{
    return via == FakeTransport::Udp ? MER_LDRP_TYPE_BROADCAST : MER_LDRP_TYPE_SNIFFER;
}
const char *nameOf(FakeTransport via)
{
    return via == FakeTransport::Udp ? "udp" : "raw";
}

// A fake device in a peer namespace and a library instance on our side of the pair.
class LdrpNetwork : public ::testing::Test
{
  protected:
    // The sink is one object shared by the whole process, so it is emptied before the library gets
    // its callbacks; otherwise log and delivery checks could match what an earlier test left
    // behind.
    void SetUp() override
    {
        QUILLET_REQUIRE_NETNS();
        Sink::instance().reset();
        peer = std::make_unique<NetnsPeer>();
        ASSERT_TRUE(peer->ok()) << peer->error();
        const merc_ldrp_ops_s ops = ldrptest::sinkOps();
        ASSERT_EQ(library.init(&ops), MER_RET_OK);
    }

    // The device is null when SetUp failed or when the test never started one, as in
    // StartAndStopResults.
    void TearDown() override
    {
        if (device)
            device->stop();
    }

    // Tests choose their transports, so this is not part of SetUp. A failed ASSERT here leaves
    // this helper but not the calling test.
    void startDevice(bool udp, bool raw)
    {
        FakeLdrpDevice::Options options;
        options.iface = peer->peerInterface();
        options.udp = udp;
        options.raw = raw;
        options.searchReply = kJson;
        device = std::make_unique<FakeLdrpDevice>(options);
        std::string error;
        bool started = false;
        // A Linux socket belongs to the network namespace it was created in, so the device has to
        // be started from inside the peer's.
        peer->runInPeer([&] { started = device->start(&error); });
        ASSERT_TRUE(started) << error;
    }

    // Searches until the device has answered (bounded); returns its record copy.
    merc_ldrp_addr_s findDevice(int type)
    {
        // Up to ten searches, each followed by 15 polls of 20 ms, so about 3 seconds at most.
        // Searching again covers a search or reply that was lost.
        for (int attempt = 0; attempt < 10; ++attempt) {
            EXPECT_EQ(library.search(), MER_RET_OK);
            for (int poll = 0; poll < 15; ++poll) {
                // Deliveries stay in the sink until it is reset, so a reply from an earlier round
                // with the same type would be accepted here. Tests that run several rounds reset
                // the sink before calling.
                for (const ldrptest::Delivery &d : Sink::instance().searches())
                    if (static_cast<int>(d.from.type) == type)
                        return d.copy;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        // ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded and the caller goes on with a zeroed address.
        ADD_FAILURE() << "no search reply over type " << type;
        return merc_ldrp_addr_s{};
    }

    // Members are destroyed in reverse order: the device first, then the library, and the
    // namespace pair they both use last.
    std::unique_ptr<NetnsPeer> peer;
    ldrp::Library library;
    std::unique_ptr<FakeLdrpDevice> device;
};

TEST_F(LdrpNetwork, SearchFindsTheDeviceOverEachTransport)
{
    startDevice(true, true);
    // A second initialisation changes nothing, not even the search callback.
    const merc_ldrp_ops_s other{nullptr, nullptr, &Sink::nicInfo};
    // This set of callbacks has no search callback, so the replies that still reach the sink below
    // prove that the first set stayed in force.
    EXPECT_EQ(library.init(&other), MER_RET_RUNNING);
    for (FakeTransport via : {FakeTransport::Udp, FakeTransport::Raw}) {
        SCOPED_TRACE(nameOf(via));
        // Without this, front() in the raw round would still return the reply from the UDP round.
        Sink::instance().reset();
        ASSERT_EQ(library.start(typeOf(via), peer->localInterface().c_str()), MER_RET_OK);
        const merc_ldrp_addr_s found = findDevice(typeOf(via));
        EXPECT_EQ(ldrp::ifaceOf(found), peer->localInterface());
        const ldrptest::Delivery reply = Sink::instance().searches().front();
        EXPECT_EQ(reply.body, kJson);
        if (via == FakeTransport::Udp) {
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, found.addr, text, sizeof text);
            EXPECT_EQ(std::string(text), peer->peerAddress());
            // The record keeps the port in network byte order, hence the ntohs.
            EXPECT_EQ(ntohs(ldrp::portOf(found)), ldrp::kSearchPort);
        } else {
            // Over raw Ethernet the record identifies the device by its MAC address, where the UDP
            // branch reads an IPv4 address and port.
            uint8_t mac[6];
            ldrp::macOf(found, mac);
            EXPECT_EQ(std::memcmp(mac, device->mac(), 6), 0);
        }
        library.stop(typeOf(via), nullptr);
    }
    EXPECT_EQ(library.search(), MER_RET_BUF_TOO_SMALL) << "nothing started: nothing sent";
}

TEST_F(LdrpNetwork, RequestsReachTheDeviceAndReturnItsResult)
{
    startDevice(true, true);
    // A result other than the usual 100 shows that the caller gets the device's own answer and not
    // a fixed success value.
    device->script(ldrp::kReqBindDevice, ReplyScript{105, 0, ReplyFlaw::None});
    const std::string body = R"({"IPAddress":"198.18.0.77","Mask":"255.255.255.0"})";
    const std::string credentials = R"({"User":"admin","Password":"n3w-Secret"})";
    for (FakeTransport via : {FakeTransport::Udp, FakeTransport::Raw}) {
        SCOPED_TRACE(nameOf(via));
        Sink::instance().reset();
        ASSERT_EQ(library.start(typeOf(via), peer->localInterface().c_str()), MER_RET_OK);
        ASSERT_TRUE(library.startActivator(&Sink::activate) == MER_RET_OK);
        const merc_ldrp_addr_s addr = findDevice(typeOf(via));
        // The calls capture addr by reference, and addr is found anew for each transport, so the
        // table has to be built inside the loop.
        struct Case {
            uint32_t id;
            std::function<int32_t()> call;
            int32_t result;
            uint32_t param;
            std::string body;
        } cases[] = {
            {ldrp::kReqSetEth,
             [&] { return library.setRequest(ldrp::kReqSetEth, body.data(), int(body.size()), &addr); }, 100, 0, body},
            {ldrp::kReqSetVideoOsd, [&] { return library.setRequest(ldrp::kReqSetVideoOsd, "{}", 2, &addr); }, 100, 0,
             "{}"},
            {ldrp::kReqFactoryTest, [&] { return library.paramRequest(ldrp::kReqFactoryTest, 3, &addr); }, 100, 3, ""},
            {ldrp::kReqBindDevice, [&] { return library.paramRequest(ldrp::kReqBindDevice, 9, &addr); }, 105, 9, ""},
            {ldrp::kReqActivate,
             [&] { return library.activateDevice(credentials.data(), uint32_t(credentials.size()), &addr); }, 100, 0,
             credentials},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.id);
            // The list already holds the searches sent by findDevice, one or more, so the check is
            // for growth and then looks at the newest entry.
            const size_t before = device->received().size();
            EXPECT_EQ(c.call(), c.result);
            const auto received = device->received();
            ASSERT_GT(received.size(), before);
            const quillet::test::FakeReceived &r = received.back();
            EXPECT_EQ(r.via, via);
            EXPECT_EQ(r.header.requestId(), c.id);
            EXPECT_EQ(r.header.param, c.param);
            EXPECT_EQ(r.header.sessionId, library.sessionId());
            // Zero must stay unused as a request's cookie: the duplicate check at the end skips
            // messages whose cookie is zero.
            EXPECT_NE(r.header.cookie, 0u);
            EXPECT_EQ(r.body, c.body);
            // Activation carries credentials, so it must leave encrypted. The first check covers
            // the flag in the header, the second that the device could really decrypt the body.
            if (c.id == ldrp::kReqActivate) {
                EXPECT_TRUE(r.header.encrypted);
                EXPECT_TRUE(r.decrypted) << "the device decrypts with the shared key";
            }
        }
        EXPECT_TRUE(Sink::instance().logContains("recv response 105"));
        library.stop(typeOf(via), nullptr);
    }
    // Every request carried a cookie of its own.
    std::vector<uint64_t> cookies;
    for (const auto &r : device->received())
        if (r.header.cookie)
            cookies.push_back(r.header.cookie);
    std::sort(cookies.begin(), cookies.end());
    // After sorting, equal cookies would be neighbours, so reaching end() means there are no
    // duplicates. The device runs through both rounds, so UDP and raw requests are compared with
    // each other too.
    EXPECT_EQ(std::adjacent_find(cookies.begin(), cookies.end()), cookies.end());
}

TEST_F(LdrpNetwork, ActivationMessagesFromTheDevice)
{
    startDevice(true, true);
    for (FakeTransport via : {FakeTransport::Udp, FakeTransport::Raw}) {
        SCOPED_TRACE(nameOf(via));
        Sink::instance().reset();
        ASSERT_EQ(library.start(typeOf(via), peer->localInterface().c_str()), MER_RET_OK);
        findDevice(typeOf(via));
        // The device has to know a client before it can send it anything; the search made by
        // findDevice is what introduces this one.
        ASSERT_TRUE(device->waitForClient(via, 2000));

        // No activator: no acknowledgement.
        library.stopActivator();
        ASSERT_TRUE(device->sendActivation(via, ldrp::kSubActivateRequest, "{\"a\":1}", true));
        // Expecting nothing costs the whole wait, so it is kept short at 300 ms, against 2000 ms
        // where an answer is expected.
        EXPECT_FALSE(device->waitFor(ldrp::kReqActivateRequestAck, 1, 300));

        library.startActivator(&Sink::activate);
        // One is enough in each round, because a new device with an empty record is started at the
        // end of the loop.
        const size_t acks = 1;
        ASSERT_TRUE(device->sendActivation(via, ldrp::kSubActivateProbe, "", false));
        EXPECT_TRUE(device->waitFor(ldrp::kReqActivateProbeAck, acks, 2000));
        ASSERT_TRUE(device->sendActivation(via, ldrp::kSubActivateRequest, R"({"SerialNo":"X"})", true));
        ASSERT_TRUE(Sink::instance().waitActivations(1, 2000));
        // As the first entry, this body also shows that neither the request sent without an
        // activator nor the probe was passed to the callback.
        EXPECT_EQ(Sink::instance().activations().front().body, R"({"SerialNo":"X"})");
        EXPECT_TRUE(device->waitFor(ldrp::kReqActivateRequestAck, acks, 2000));
        for (const auto &r : device->received()) {
            // The record also holds the searches, which do not carry the fields checked below.
            if (r.header.cmd != ldrp::kCmdActivateReply)
                continue;
            EXPECT_EQ(r.header.result, 100u);
            EXPECT_EQ(r.header.sessionId, library.sessionId());
            // The param of an acknowledgement is in Unix seconds, and the bound lies in September
            // 2020. A zero or a small counter would fail here.
            EXPECT_GT(r.header.param, 1600000000u) << "the time of the acknowledgement";
        }
        // The acknowledgements leave from inside the dispatch, on the
        // receiving thread: the transport's table is not held there.
        EXPECT_FALSE(Sink::instance().logContains("already held by this thread"));
        library.stop(typeOf(via), nullptr);
        device->stop();
        Sink::instance().reset();
        // Gives the raw round a device that has seen no client and counted no acknowledgement;
        // otherwise waitForClient and waitFor could succeed on leftovers of the UDP round.
        startDevice(true, true);
    }
}

TEST_F(LdrpNetwork, FlawedRepliesEndInNoResponse)
{
    startDevice(true, false);
    ASSERT_EQ(library.start(MER_LDRP_TYPE_BROADCAST, peer->localInterface().c_str()), MER_RET_OK);
    const merc_ldrp_addr_s addr = findDevice(MER_LDRP_TYPE_BROADCAST);
    struct Case {
        uint32_t id;
        ReplyFlaw flaw;
    } cases[] = {
        {ldrp::kReqSetBaseInfo, ReplyFlaw::Silent},     {ldrp::kReqSetModel, ReplyFlaw::WrongSession},
        {ldrp::kReqSetLanguage, ReplyFlaw::ZeroCookie}, {ldrp::kReqSetVideoOsd, ReplyFlaw::BadMagic},
        {ldrp::kReqSetEth, ReplyFlaw::LengthOffByOne},  {ldrp::kReqFactoryTest, ReplyFlaw::BadPadding},
    };
    // Scripts are kept per request id, so each flaw gets an id of its own and the requests can run
    // side by side.
    for (const Case &c : cases)
        device->script(c.id, ReplyScript{100, 0, c.flaw});
    device->script(ldrp::kReqBindDevice, ReplyScript{100, 0, ReplyFlaw::Twice});
    // All at once: each waits out its own 3 s.
    std::vector<int32_t> results(std::size(cases));
    // Six requests that each wait 3 s would take 18 s one after another; in parallel they take
    // about 3 s.
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it. Each thread writes its
    // own element of a vector sized beforehand, so no lock is needed.
    for (size_t i = 0; i < std::size(cases); ++i)
        threads.emplace_back([&, i] {
            results[i] = cases[i].id == ldrp::kReqFactoryTest ? library.paramRequest(cases[i].id, 1, &addr)
                                                              : library.setRequest(cases[i].id, "{}", 2, &addr);
        });
    // Runs while the six others are still waiting, so it also shows that a good reply completes
    // its own request and leaves theirs pending.
    EXPECT_EQ(library.paramRequest(ldrp::kReqBindDevice, 1, &addr), MER_RET_OK) << "a repeated reply is harmless";
    for (std::thread &t : threads)
        t.join();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(results[i], MER_RET_NO_RESPONSE) << quillet::test::replyFlawName(cases[i].flaw);
    // Read after the joins, when the last request has ended. Silence alone would also give
    // MER_RET_NO_RESPONSE, so these lines prove that flawed replies did arrive and were turned
    // down.
    EXPECT_TRUE(Sink::instance().logContains("invalid msg flag"));
    EXPECT_TRUE(Sink::instance().logContains("invalid msg length 64, 1, 64"));
    EXPECT_TRUE(Sink::instance().logContains("invalid pad bytes"));
    EXPECT_TRUE(Sink::instance().logContains("recv response 114"));
}

TEST_F(LdrpNetwork, TheDeviceAnswersTheClientThatAsked)
{
    // A second client on the same interface, which never searched, asks the
    // device found by the first one: the answer must come back to it.
    startDevice(true, true);
    ldrp::Library other;
    const merc_ldrp_ops_s ops = ldrptest::sinkOps();
    ASSERT_EQ(other.init(&ops), MER_RET_OK);
    for (FakeTransport via : {FakeTransport::Udp, FakeTransport::Raw}) {
        SCOPED_TRACE(nameOf(via));
        Sink::instance().reset();
        ASSERT_EQ(library.start(typeOf(via), peer->localInterface().c_str()), MER_RET_OK);
        const merc_ldrp_addr_s addr = findDevice(typeOf(via));
        ASSERT_EQ(other.start(typeOf(via), peer->localInterface().c_str()), MER_RET_OK);
        // The address record was found by the first instance and is used by the second: it is not
        // tied to the library that produced it.
        EXPECT_EQ(other.paramRequest(ldrp::kReqFactoryTest, 2, &addr), MER_RET_OK);
        other.stop(typeOf(via), nullptr);
        library.stop(typeOf(via), nullptr);
    }
}

TEST_F(LdrpNetwork, LateReplyDoesNotCompleteALaterRequest)
{
    startDevice(true, false);
    ASSERT_EQ(library.start(MER_LDRP_TYPE_BROADCAST, peer->localInterface().c_str()), MER_RET_OK);
    const merc_ldrp_addr_s addr = findDevice(MER_LDRP_TYPE_BROADCAST);
    // The first answer comes after its request gave up; the second request
    // (which reuses the same pool node) gets no answer of its own.
    device->script(ldrp::kReqSetEth, ReplyScript{100, ldrp::kReplyTimeoutMs + 400, ReplyFlaw::None});
    device->script(ldrp::kReqFactoryTest, ReplyScript{100, 0, ReplyFlaw::Silent});
    EXPECT_EQ(library.setRequest(ldrp::kReqSetEth, "{}", 2, &addr), MER_RET_NO_RESPONSE);
    // If the late answer were matched to the reused node, this call would return its 100 instead.
    EXPECT_EQ(library.paramRequest(ldrp::kReqFactoryTest, 1, &addr), MER_RET_NO_RESPONSE);
    EXPECT_TRUE(Sink::instance().logContains("found no userdata"));
}

TEST_F(LdrpNetwork, DatagramAndFrameSizeLimits)
{
    startDevice(true, true);
    ASSERT_EQ(library.start(MER_LDRP_TYPE_BROADCAST, peer->localInterface().c_str()), MER_RET_OK);
    ASSERT_EQ(library.start(MER_LDRP_TYPE_SNIFFER, peer->localInterface().c_str()), MER_RET_OK);
    findDevice(MER_LDRP_TYPE_BROADCAST);
    ASSERT_TRUE(device->waitForClient(FakeTransport::Udp, 2000));
    ASSERT_TRUE(device->waitForClient(FakeTransport::Raw, 2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // let the search replies settle

    // total includes the 64-byte header, so 1344 gives a body of 1280 bytes. It must not be less
    // than the header size, or the subtraction would wrap around.
    auto searchReply = [](size_t total) {
        wire::Header h;
        h.setRequestId(0x10010000);
        return wire::buildMessage(h, std::string(total - wire::kHeaderSize, 'j'), false, wire::kDefaultKey);
    };
    // Each limit is tested on both sides. UDP takes messages of 64 to 1344 bytes, raw takes 64 to
    // 1499. The raw log lines count the 14-byte Ethernet header as well: 63 + 14 = 77 and 1500 +
    // 14 = 1514.
    struct Case {
        FakeTransport via;
        size_t messageLength; // bytes after the Ethernet header for raw
        bool delivered;
        const char *log;
    } cases[] = {
        {FakeTransport::Udp, 63, false, "recv failed with 63"},
        {FakeTransport::Udp, 1344, true, ""},
        {FakeTransport::Udp, 1345, false, "recv failed with 1345"},
        {FakeTransport::Raw, 63, false, "invalid packet len 77"},
        {FakeTransport::Raw, 64, true, ""},
        {FakeTransport::Raw, 1499, true, ""},
        {FakeTransport::Raw, 1500, false, "invalid packet len 1514"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.via)) + " " + std::to_string(c.messageLength));
        Sink::instance().reset();
        // A message shorter than its own header cannot be built, so the 63-byte cases send filler
        // bytes.
        std::vector<uint8_t> bytes =
            c.messageLength >= 64 ? searchReply(c.messageLength) : std::vector<uint8_t>(c.messageLength, 0x9B);
        ASSERT_TRUE(device->sendRaw(c.via, bytes));
        if (c.delivered) {
            ASSERT_TRUE(Sink::instance().waitSearches(1, 2000));
            // For 64 bytes this expects an empty body: a bare header is still a valid search reply
            // and reaches the callback.
            EXPECT_EQ(Sink::instance().searches().front().body.size(), c.messageLength - 64);
        } else {
            // Waiting for the log line first makes the next check meaningful: by then the message
            // has been handled, not merely delayed.
            EXPECT_TRUE(Sink::instance().waitLog(c.log, 2000));
            EXPECT_TRUE(Sink::instance().searches().empty());
        }
    }
}

// Also counts the "." and ".." entries and the descriptor opendir itself uses. These are the same
// in each call, so compare two results and do not read one alone.
int openFdCount()
{
    int count = 0;
    if (DIR *dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

TEST_F(LdrpNetwork, TransportsStopAndRestartWhileTrafficFlows)
{
    startDevice(true, true);
    // Taken after the device has started, so that what it opens cannot shift the comparison at the
    // end.
    const int fdsBefore = openFdCount();
    const char *iface = peer->localInterface().c_str();
    {
        // A library of its own in an inner scope, so that its destructor has run before the
        // descriptors are counted again.
        ldrp::Library churn;
        const merc_ldrp_ops_s ops = ldrptest::sinkOps();
        ASSERT_EQ(churn.init(&ops), MER_RET_OK);
        for (int round = 0; round < 15; ++round) {
            ASSERT_EQ(churn.start(MER_LDRP_TYPE_BROADCAST, iface), MER_RET_OK);
            ASSERT_EQ(churn.start(MER_LDRP_TYPE_SNIFFER, iface), MER_RET_OK);
            EXPECT_EQ(churn.search(), MER_RET_OK);
            // Long enough for replies to be on their way, short enough that the stops below are
            // likely to meet receiving threads still at work.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_EQ(churn.stop(MER_LDRP_TYPE_BROADCAST, iface), MER_RET_OK);
            EXPECT_EQ(churn.stop(MER_LDRP_TYPE_SNIFFER, iface), MER_RET_OK);
        }
        EXPECT_EQ(churn.startedCount(MER_LDRP_TYPE_BROADCAST), 0);
        // With no transport left, a search sends nothing and says so, even after 15 rounds of
        // starting and stopping.
        EXPECT_EQ(churn.search(), MER_RET_BUF_TOO_SMALL);
    }
    EXPECT_EQ(openFdCount(), fdsBefore) << "every socket and capture closed";
}

TEST_F(LdrpNetwork, StartAndStopResults)
{
    // Eleven dummy interfaces of our own namespace.
    std::vector<std::string> names;
    // One more than the ten that can be started at once, so the last one can show the full table.
    for (int i = 0; i < 11; ++i) {
        const std::string name = "ldum" + std::to_string(i);
        ASSERT_EQ(peer->ipLocal({"link", "add", name, "type", "veth", "peer", "name", "ldpr" + std::to_string(i)}), 0);
        ASSERT_EQ(peer->ipLocal({"addr", "add", "198.19." + std::to_string(i) + ".1/24", "dev", name}), 0);
        ASSERT_EQ(peer->ipLocal({"link", "set", name, "up"}), 0);
        names.push_back(name);
    }
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(library.start(MER_LDRP_TYPE_BROADCAST, names[i].c_str()), MER_RET_OK);
    // The table is full at this point, yet the answer is RUNNING and not NO_SLOT: an interface
    // already started is recognised before a free slot is looked for.
    EXPECT_EQ(library.start(MER_LDRP_TYPE_BROADCAST, names[0].c_str()), MER_RET_RUNNING);
    EXPECT_EQ(library.start(MER_LDRP_TYPE_BROADCAST, names[10].c_str()), MER_RET_NO_SLOT);
    EXPECT_EQ(library.startedCount(MER_LDRP_TYPE_BROADCAST), 10);
    EXPECT_EQ(library.stop(MER_LDRP_TYPE_BROADCAST, names[3].c_str()), MER_RET_OK);
    EXPECT_EQ(library.startedCount(MER_LDRP_TYPE_BROADCAST), 9);
    // Tried after a slot has been freed, so the failure is due to the unknown name and not to a
    // full table.
    EXPECT_EQ(library.start(MER_LDRP_TYPE_BROADCAST, "nosuch0"), MER_RET_NIC_INFO_FAILED);
    EXPECT_EQ(library.stop(MER_LDRP_TYPE_BROADCAST, names[3].c_str()), MER_RET_NOT_RUNNING);
    // A null name stops what is left of this type, here nine interfaces.
    EXPECT_EQ(library.stop(MER_LDRP_TYPE_BROADCAST, nullptr), MER_RET_OK);
    EXPECT_EQ(library.startedCount(MER_LDRP_TYPE_BROADCAST), 0);

    EXPECT_EQ(library.start(MER_LDRP_TYPE_SNIFFER, names[0].c_str()), MER_RET_OK);
    EXPECT_EQ(library.start(MER_LDRP_TYPE_SNIFFER, names[0].c_str()), MER_RET_RUNNING);
    // The same unknown name gives a different code than for broadcast, so callers cannot test for
    // one value across both types.
    EXPECT_EQ(library.start(MER_LDRP_TYPE_SNIFFER, "nosuch0"), MER_RET_START_FAILED);
    EXPECT_EQ(library.stop(MER_LDRP_TYPE_SNIFFER, "nosuch0"), MER_RET_NOT_RUNNING);
    EXPECT_TRUE(Sink::instance().logContains("found no sniffer on nosuch0"));
    // Only sniffers started: the search result is the sniffer send's.
    EXPECT_EQ(library.search(), MER_RET_OK);
    EXPECT_EQ(library.stop(MER_LDRP_TYPE_SNIFFER, nullptr), MER_RET_OK);
    // The names are fixed, so leftovers would make a later "link add" fail. Deleting one end of a
    // veth pair removes the other, so the ldpr ends need no call.
    for (const std::string &name : names)
        peer->ipLocal({"link", "del", name});
}

TEST_F(LdrpNetwork, ShutdownStopsEverythingAndRefusesLaterCalls)
{
    const int fdsBefore = openFdCount();
    const char *iface = peer->localInterface().c_str();
    ASSERT_EQ(library.start(MER_LDRP_TYPE_BROADCAST, iface), MER_RET_OK);
    ASSERT_EQ(library.start(MER_LDRP_TYPE_SNIFFER, iface), MER_RET_OK);
    library.shutdown();
    EXPECT_EQ(library.startedCount(MER_LDRP_TYPE_BROADCAST), 0);
    EXPECT_EQ(library.startedCount(MER_LDRP_TYPE_SNIFFER), 0);
    EXPECT_EQ(openFdCount(), fdsBefore) << "every socket and capture closed";
    // Has to be checked before the reset below, which empties the log.
    EXPECT_TRUE(Sink::instance().logContains("sniffer 1 on"));

    // Nothing starts again and nothing reaches the application's callbacks.
    Sink::instance().reset();
    const merc_ldrp_ops_s ops = ldrptest::sinkOps();
    // NOT_RUNNING, where a second init on a live library gives RUNNING: shutdown is final and the
    // instance cannot be initialised again.
    EXPECT_EQ(library.init(&ops), MER_RET_NOT_RUNNING);
    EXPECT_EQ(library.start(MER_LDRP_TYPE_BROADCAST, iface), MER_RET_NOT_RUNNING);
    EXPECT_EQ(library.start(MER_LDRP_TYPE_SNIFFER, iface), MER_RET_NOT_RUNNING);
    EXPECT_EQ(library.search(), MER_RET_NOT_RUNNING);
    library.shutdown(); // a second time: nothing left to do
    // The log goes through the application's callbacks too, so an empty one shows that the refused
    // calls and the second shutdown did not use them.
    EXPECT_TRUE(Sink::instance().logLines().empty());
}

// Capabilities belong to a thread: one without CAP_NET_RAW sees the raw
// transport refused while UDP still works.
TEST_F(LdrpNetwork, WithoutRawCapabilityOnlyUdpStarts)
{
    // The capability is dropped in a thread of its own and disappears with it, so the main thread
    // can still open raw sockets for later tests. A failed ASSERT inside leaves the lambda, not
    // the test.
    std::thread worker([&] {
        // A pid of 0 means the calling thread. Version 3 of the interface spreads the capabilities
        // over two 32-bit words, hence the array of two.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        ASSERT_EQ(syscall(SYS_capget, &header, data), 0);
        // CAP_NET_RAW is number 13, so this clears bit 13 of word 0. The other capabilities are
        // written back as they were read.
        data[CAP_NET_RAW / 32].effective &= ~(1u << (CAP_NET_RAW % 32));
        ASSERT_EQ(syscall(SYS_capset, &header, data), 0);

        // Created after the drop, because init is where the raw transport is found to be
        // unavailable. It still returns OK, and the refusal shows when a sniffer is started.
        ldrp::Library limited;
        const merc_ldrp_ops_s ops = ldrptest::sinkOps();
        ASSERT_EQ(limited.init(&ops), MER_RET_OK);
        EXPECT_TRUE(Sink::instance().logContains("raw Ethernet transport disabled"));
        EXPECT_EQ(limited.start(MER_LDRP_TYPE_SNIFFER, peer->localInterface().c_str()), MER_RET_START_FAILED);
        EXPECT_EQ(limited.start(MER_LDRP_TYPE_BROADCAST, peer->localInterface().c_str()), MER_RET_OK);
    });
    // The lambda uses the fixture by reference, so the thread must have ended before the test
    // returns.
    worker.join();
}

} // namespace
