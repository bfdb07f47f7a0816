// The network monitor in a private network namespace: a veth adapter that
// appears gets merc_ldrp's sniffer and UDP broadcast service, and loses them
// when it vanishes. The search broadcast is checked where it lands, in the
// peer namespace.
#include "log_capture.h"
#include "netns_isolation.h"
#include "netns_peer.h"
#include "networkmonitor/networkmonitorhandler.h"
#include "wait/wait_until.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <QCoreApplication>

namespace
{

using quillet::test::NetnsPeer;
using quillet::test::waitUntil;

// Most tests put one end of a veth pair in a peer namespace, start the handler with a service mask
// and poll adapterStates() until its background work reaches the expected state. The system is
// changed from outside, by dropping the peer or editing addresses, and the handler has to notice
// by itself; one test calls its change callback directly. The handler is a single instance shared
// by the tests, so each must leave it stopped. A LogCapture has to exist before start() for the
// start lines to be in it.
constexpr uint16_t kLdrpSearchPort = 39102;

// Runs before each test but makes at most one application, and none if the process has one
// already. argc and argv are static because QCoreApplication keeps referring to them for as long
// as it lives.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "camwire_networkmonitor_test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

// An unknown name yields a default state, so a poll can begin before the handler has seen the
// adapter. To tell a missing entry from an absent adapter, ask adapterStates().contains().
NetworkMonitorHandler::AdapterState stateOf(const std::string &name)
{
    return NetworkMonitorHandler::adapterStates().value(QString::fromStdString(name));
}

// Receives in the peer namespace until one LDRP search datagram arrives
// while `search` is repeated, bounded in count and time.
bool peerReceivesSearch(const NetnsPeer &peer)
{
    std::atomic<bool> ready{false};
    std::atomic<bool> received{false};
    // The socket belongs to the namespace of the thread that creates it, so it is made inside the
    // listener while the searches are sent from this thread.
    std::thread listener = peer.threadInPeer([&] {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // The zeroed address means any local address, which lets the socket take broadcasts as
        // well.
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(kLdrpSearchPort);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
            ::close(fd);
            // Also set when the bind fails, so the caller does not sit out its 2 s wait. received
            // stays false and the function reports failure.
            ready = true;
            return;
        }
        // Bounds the join below: without a datagram, recv() gives up after 3 s and returns -1,
        // which fails the length test.
        timeval tv{3, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        // Set only after the bind, since a datagram sent earlier would be lost.
        ready = true;
        unsigned char buffer[2048];
        // Takes a single datagram, so the first one to reach the port decides the result.
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // An LDRP message starts with its magic 0x6E7F8A9B, little-endian.
        received = n >= 64 && buffer[0] == 0x9B && buffer[1] == 0x8A && buffer[2] == 0x7F && buffer[3] == 0x6E;
        ::close(fd);
    });
    waitUntil([&] { return ready.load(); }, 2000);
    // At most 20 x 100 ms = 2 s of searches, which ends before the listener's 3 s run out.
    for (int i = 0; i < 20 && !received; ++i) {
        merc_ldrp_search();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The listener uses local variables by reference, so it must end before this function returns.
    listener.join();
    return received;
}

class NetworkMonitorTest : public ::testing::Test
{
  protected:
    void SetUp() override { ensureApplication(); }
    // Runs after a failed assertion too, so no services leak into the next test. Some tests have
    // already stopped the handler themselves, so stop() has to bear a second call.
    void TearDown() override { NetworkMonitorHandler::instance()->stop(); }
};

} // namespace

TEST_F(NetworkMonitorTest, AdapterAppearingAndVanishingStartsAndStopsLdrpServices)
{
    QUILLET_REQUIRE_NETNS();
    LogCapture log;
    // The mask is a set of bits: 4 selects the sniffer and 1 the broadcast service, so 5 asks for
    // both.
    ASSERT_TRUE(NetworkMonitorHandler::instance()->start(5, nullptr, nullptr));
    // Declared outside the block because the name is still needed after the peer and its adapter
    // are gone.
    std::string name;
    {
        NetnsPeer peer;
        ASSERT_TRUE(peer.ok()) << peer.error();
        name = peer.localInterface();
        // A change event starts the sniffer at once and the broadcast service
        // on the retry timer's next round.
        ASSERT_TRUE(waitUntil([&] { return stateOf(name).snifferStarted && stateOf(name).broadcastStarted; }, 8000));
        const auto state = stateOf(name);
        EXPECT_TRUE(state.present);
        EXPECT_EQ(state.ldrpAddress, QString::fromStdString(peer.localAddress()));
        EXPECT_TRUE(peerReceivesSearch(peer)) << "the search goes out on the new adapter";
    }
    // The peer namespace is gone and the veth pair with it.
    ASSERT_TRUE(waitUntil(
        [&] {
            // One copy of the state, so the three flags are judged from the same moment.
            const auto s = stateOf(name);
            return !s.present && !s.snifferStarted && !s.broadcastStarted;
        },
        5000));
    EXPECT_TRUE(NetworkMonitorHandler::adapterStates().contains(QString::fromStdString(name)))
        << "the entry stays for the adapter's return";
    const QString iface = QString::fromStdString(name);
    EXPECT_TRUE(log.contains("(nwmnthd)v2 start sniffer " + iface)) << qPrintable(log.joined());
    EXPECT_TRUE(log.contains("(nwmnthd)v2 start bc " + iface));
    EXPECT_TRUE(log.contains("(nwmnthd)v2 stop sniffer " + iface));
    EXPECT_TRUE(log.contains("(nwmnthd)v2 stop bc " + iface));
}

TEST_F(NetworkMonitorTest, FirstPassServesAdaptersPresentAtStartAndMaskSelectsServices)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    const std::string name = peer.localInterface();
    LogCapture log;
    // Mask 4: the sniffer only.
    ASSERT_TRUE(NetworkMonitorHandler::instance()->start(4, nullptr, nullptr));
    ASSERT_TRUE(waitUntil([&] { return stateOf(name).snifferStarted; }, 5000));
    // Gives a wrongly selected broadcast service time to show up before its absence is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(stateOf(name).broadcastStarted);
    NetworkMonitorHandler::instance()->stop();

    // Mask 5 after a restart: the first pass starts the broadcast at once.
    ASSERT_TRUE(NetworkMonitorHandler::instance()->start(5, nullptr, nullptr));
    // The 1500 ms limit is shorter than the 2 s retry interval, so a service started only by the
    // retry timer would come too late to pass.
    ASSERT_TRUE(waitUntil([&] { return stateOf(name).broadcastStarted; }, 1500)) << qPrintable(log.joined());
    EXPECT_TRUE(stateOf(name).snifferStarted);
}

TEST_F(NetworkMonitorTest, NicInfoAnswersFromTheAdapterTable)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    ASSERT_TRUE(NetworkMonitorHandler::instance()->start(4, nullptr, nullptr));
    const std::string name = peer.localInterface();
    ASSERT_TRUE(waitUntil([&] { return stateOf(name).present; }, 5000));
    mer_nic_info_s info{};
    // The function answers with a number: 100 when the adapter was found and info filled, 255 for
    // an unknown name and 111 for a null result pointer.
    ASSERT_EQ(NetworkMonitorHandler::MER_GET_NIC_INFO_FUNC(name.c_str(), &info), 100);
    EXPECT_STREQ(info.ip, peer.localAddress().c_str());
    EXPECT_STREQ(info.mask, "255.255.255.0");
    // The OR of the six bytes is zero only if all of them are, so this asks for a hardware address
    // that was really filled in.
    EXPECT_NE(info.mac[0] | info.mac[1] | info.mac[2] | info.mac[3] | info.mac[4] | info.mac[5], 0);
    EXPECT_EQ(NetworkMonitorHandler::MER_GET_NIC_INFO_FUNC("no-such-if", &info), 255);
    EXPECT_EQ(NetworkMonitorHandler::MER_GET_NIC_INFO_FUNC(name.c_str(), nullptr), 111);
}

TEST_F(NetworkMonitorTest, AnAddressChangeMovesTheBroadcastServiceToTheNewAddress)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    const std::string name = peer.localInterface();
    LogCapture log;
    ASSERT_TRUE(NetworkMonitorHandler::instance()->start(5, nullptr, nullptr));
    ASSERT_TRUE(waitUntil([&] { return stateOf(name).broadcastStarted; }, 5000)) << qPrintable(log.joined());
    EXPECT_EQ(stateOf(name).ldrpAddress, QString::fromStdString(peer.localAddress()));

    // The helper's address has no prefix length, so /24 is added to name the entry to delete.
    ASSERT_EQ(peer.ipLocal({"addr", "del", peer.localAddress() + "/24", "dev", name}), 0);
    ASSERT_EQ(peer.ipLocal({"addr", "add", "198.18.0.5/24", "dev", name}), 0);
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto s = stateOf(name);
            // Both conditions are needed: right after the change the service may still count as
            // started on the old address, and the flag alone would end the wait too early.
            return s.broadcastStarted && s.ldrpAddress == QLatin1String("198.18.0.5");
        },
        8000))
        << qPrintable(log.joined());
    EXPECT_TRUE(stateOf(name).snifferStarted);
}

TEST_F(NetworkMonitorTest, AChangeReportedAfterTheMonitorIsGoneLeavesServicesRunning)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    const std::string name = peer.localInterface();
    LogCapture log;
    ASSERT_TRUE(NetworkMonitorHandler::instance()->start(4, nullptr, nullptr));
    ASSERT_TRUE(waitUntil([&] { return stateOf(name).snifferStarted; }, 5000));
    NetworkMonitorHandler::instance()->stop();

    // A change event that lands while the handler stops, after its monitor
    // was dropped: merc_ldrp's transports outlive the handler.
    NetworkMonitorHandler::NETWORK_CONNECTION_CHANGED_CALLBACK(false);
    const auto state = stateOf(name);
    EXPECT_TRUE(state.present) << qPrintable(log.joined());
    EXPECT_TRUE(state.snifferStarted);
}

TEST_F(NetworkMonitorTest, AnAdapterWithoutIPv4GetsTheSnifferAndItsBroadcastWaitsForAnAddress)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    const std::string name = peer.localInterface();
    // Removed before start(), so even the first pass finds the adapter without an address.
    ASSERT_EQ(peer.ipLocal({"addr", "del", peer.localAddress() + "/24", "dev", name}), 0);
    LogCapture log;
    ASSERT_TRUE(NetworkMonitorHandler::instance()->start(5, nullptr, nullptr));
    ASSERT_TRUE(waitUntil([&] { return stateOf(name).snifferStarted; }, 5000));
    auto state = stateOf(name);
    EXPECT_TRUE(state.present);
    // An adapter without IPv4 carries one placeholder pair of zeros instead of an empty list, and
    // the NIC query below hands out the same placeholder.
    ASSERT_EQ(state.adapter.addresses.size(), 1);
    EXPECT_EQ(state.adapter.addresses.first(), qMakePair(QStringLiteral("0.0.0.0"), QStringLiteral("0.0.0.0")));
    mer_nic_info_s info{};
    ASSERT_EQ(NetworkMonitorHandler::MER_GET_NIC_INFO_FUNC(name.c_str(), &info), 100);
    EXPECT_STREQ(info.ip, "0.0.0.0");

    // The retry timer keeps asking every 2 s while the adapter has no address.
    const QString asked = QStringLiteral("(nwmnthd)valid ip addr : 0.0.0.0");
    // Three lines at 2 s intervals take at most about 6 s, within the 8 s limit. Repeated lines
    // show that the timer goes on asking and does not give up after one try.
    ASSERT_TRUE(waitUntil([&] { return log.all().filter(asked).size() >= 3; }, 8000)) << qPrintable(log.joined());
    EXPECT_FALSE(stateOf(name).broadcastStarted);

    ASSERT_EQ(peer.ipLocal({"addr", "add", "198.18.0.7/24", "dev", name}), 0);
    ASSERT_TRUE(waitUntil([&] { return stateOf(name).broadcastStarted; }, 8000)) << qPrintable(log.joined());
    EXPECT_EQ(stateOf(name).ldrpAddress, QLatin1String("198.18.0.7"));
}

TEST_F(NetworkMonitorTest, EveryIPv4AddressOfAnAdapterIsCarriedInOrder)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    const std::string name = peer.localInterface();
    LogCapture log;
    ASSERT_TRUE(NetworkMonitorHandler::instance()->start(5, nullptr, nullptr));
    ASSERT_TRUE(waitUntil([&] { return stateOf(name).broadcastStarted; }, 5000)) << qPrintable(log.joined());

    // The /16 prefix differs from the first address's /24, so the checks below also show that each
    // address keeps its own mask.
    ASSERT_EQ(peer.ipLocal({"addr", "add", "198.18.1.1/16", "dev", name}), 0);
    ASSERT_TRUE(waitUntil([&] { return stateOf(name).adapter.addresses.size() == 2; }, 5000));
    const auto state = stateOf(name);
    EXPECT_EQ(state.adapter.addresses[0],
              qMakePair(QString::fromStdString(peer.localAddress()), QStringLiteral("255.255.255.0")));
    EXPECT_EQ(state.adapter.addresses[1], qMakePair(QStringLiteral("198.18.1.1"), QStringLiteral("255.255.0.0")));
    // The address given to merc_ldrp is still one of the adapter's: the
    // broadcast service stays as it is.
    EXPECT_TRUE(state.broadcastStarted);
    EXPECT_EQ(state.ldrpAddress, QString::fromStdString(peer.localAddress()));
    // A stop followed by a quick restart would leave broadcastStarted true, so only the log can
    // show that the service was never interrupted.
    EXPECT_FALSE(log.contains(QStringLiteral("(nwmnthd)v2 stop bc")));
}
