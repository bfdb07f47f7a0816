// WS-Discovery in a private network namespace: the manager probes from its
// local address, a fake responder in the peer namespace answers with
// ProbeMatch variants, and each camera is reported once per pass.
#include <gtest/gtest.h>

#include <QList>
#include <QObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>

#include "fake_ws_discovery.h"
#include "netns_peer.h"
#include "onvif_test_app.h"
#include "onvif_search.h"
#include "onvifmanager.h"

using quillet::test::FakeProbe;
using quillet::test::FakeWsDiscovery;
using quillet::test::NetnsPeer;

namespace
{

const QString kLocal = "198.18.0.1";
const std::string kPeer = "198.18.0.2";

class OnvifDiscoveryTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        ensureOnvifTestApp();
        peer = std::make_unique<NetnsPeer>();
        ASSERT_TRUE(peer->ok()) << peer->error();
        bool started = false;
        peer->runInPeer([&] { started = responder.start(kPeer); });
        ASSERT_TRUE(started);
        manager = std::make_unique<OnvifManager>();
        QObject::connect(manager.get(), &OnvifManager::sig_deviceSearched, &receiver,
                         [this](const OnvifDeviceInfo &info) { reports.append(info); });
        manager->start();
        manager->doAddLocalIP(kLocal);
    }

    void TearDown() override
    {
        if (manager)
            manager->stop();
        manager.reset();
        responder.stop();
        peer.reset();
    }

    // One probe pass; returns once the responder has seen all four probes and
    // the answers to them had time to be handled.
    void runPass()
    {
        const size_t before = responder.probes().size();
        manager->doSearch();
        ASSERT_TRUE(responder.waitForProbes(before + 4, 10000));
        // Answers go out right after each probe; give the last ones time to land.
        processEventsUntil([] { return false; }, 400);
    }

    std::unique_ptr<NetnsPeer> peer;
    FakeWsDiscovery responder;
    std::unique_ptr<OnvifManager> manager;
    QObject receiver;
    QList<OnvifDeviceInfo> reports;
};

TEST_F(OnvifDiscoveryTest, FourProbesOneReportPerPass)
{
    responder.setAnswers({FakeWsDiscovery::probeMatch(
        "http://198.18.0.2/onvif/device_service", "onvif://www.onvif.org/name/Cam onvif://www.onvif.org/hardware/H1")});
    runPass();
    const std::vector<FakeProbe> probes = responder.probes();
    ASSERT_EQ(probes.size(), 4u);
    const char *types[] = {"dn:NetworkVideoTransmitter", "tds:Device", "dp0:Device", "dp0:NetworkVideoDisplay"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NE(probes[i].text.find(types[i]), std::string::npos) << i;
        EXPECT_EQ(probes[i].sender, kLocal.toStdString());
        EXPECT_EQ(probes[i].text.find("%1"), std::string::npos) << "MessageID filled";
        if (i > 0) {
            EXPECT_NE(probes[i].text, probes[i - 1].text);
        }
    }
    // The first probe goes out at once, the other three on the next three
    // ticks of the send timer, which starts once the first is out. A late tick may be followed by an early-looking one
    // (a repeating timer keeps its schedule), and a coarse timer may fire each
    // tick up to 5 % of its interval early, counted from the tick before; so
    // only the whole pass has a bound, and a loose one: clearly more than two
    // intervals, i.e. spread by the timer and not sent in one burst.
    EXPECT_GE(probes[3].at - probes[0].at, std::chrono::milliseconds(2 * OnvifSearch::kProbeIntervalMs));
    ASSERT_EQ(reports.size(), 1) << "four answers, one camera, one report";
    EXPECT_EQ(reports[0].onvifAddr, "http://198.18.0.2/onvif/device_service");
    EXPECT_EQ(reports[0].serialNumber, reports[0].onvifAddr);
    EXPECT_EQ(reports[0].ip, "198.18.0.2");
    EXPECT_EQ(reports[0].name, "Cam");
    EXPECT_EQ(reports[0].hardware, "H1");

    runPass();
    EXPECT_EQ(reports.size(), 2) << "the next pass reports the camera again";
}

TEST_F(OnvifDiscoveryTest, TwoCamerasTwoReports)
{
    responder.setAnswers({FakeWsDiscovery::probeMatch("http://198.18.0.2/onvif/device_service", ""),
                          FakeWsDiscovery::probeMatch("http://198.18.0.2:8080/onvif/device_service", "")});
    runPass();
    ASSERT_EQ(reports.size(), 2);
    EXPECT_NE(reports[0].onvifAddr, reports[1].onvifAddr);
}

TEST_F(OnvifDiscoveryTest, RemovedAddressProbesNoMore)
{
    manager->doRemoveLocalIP(kLocal);
    manager->doSearch();
    processEventsUntil([] { return false; }, 500);
    EXPECT_TRUE(responder.probes().empty());
}

struct VariantCase {
    const char *name;
    std::string answer;
    const char *onvifAddr; // empty: no report
    const char *ip;
    const char *deviceName;
};

std::string withoutXAddrs()
{
    std::string xml = FakeWsDiscovery::probeMatch("X", "");
    const size_t start = xml.find("<d:XAddrs>");
    const size_t end = xml.find("</d:XAddrs>") + 11;
    return xml.erase(start, end - start);
}

std::string defaultNamespaceOnly()
{
    return "<?xml version=\"1.0\"?><Envelope xmlns=\"http://www.w3.org/2003/05/soap-envelope\"><Body>"
           "<ProbeMatches xmlns=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><ProbeMatch>"
           "<XAddrs>http://198.18.0.2/onvif/device_service</XAddrs></ProbeMatch></ProbeMatches></Body></Envelope>";
}

const VariantCase kVariants[] = {
    {"ipv6_first",
     FakeWsDiscovery::probeMatch("http://[fe80::2]/onvif/device_service http://198.18.0.2/onvif/device_service", ""),
     "http://198.18.0.2/onvif/device_service", "198.18.0.2", ""},
    {"several_addresses",
     FakeWsDiscovery::probeMatch("http://10.9.9.9/onvif/device_service http://198.18.0.2:8080/onvif/device_service",
                                 ""),
     "http://198.18.0.2:8080/onvif/device_service", "198.18.0.2", ""},
    {"containment_2_in_20", FakeWsDiscovery::probeMatch("http://198.18.0.20/onvif/device_service", ""),
     "http://198.18.0.20/onvif/device_service", "198.18.0.20", ""},
    {"no_xaddrs", withoutXAddrs(), "", "", ""},
    {"two_xaddrs_elements",
     FakeWsDiscovery::probeMatch("http://198.18.0.2/a</d:XAddrs><d:XAddrs>http://198.18.0.2/b", ""), "", "", ""},
    {"default_namespace_only", defaultNamespaceOnly(), "", "", ""},
    {"percent20_in_scopes",
     FakeWsDiscovery::probeMatch("http://198.18.0.2/onvif/device_service", "onvif://www.onvif.org/name/Front%20Door"),
     "http://198.18.0.2/onvif/device_service", "198.18.0.2", "Front"},
    {"not_xml", "<<<", "", "", ""},
};

class OnvifDiscoveryVariants : public OnvifDiscoveryTest, public testing::WithParamInterface<VariantCase>
{
};

TEST_P(OnvifDiscoveryVariants, ReadsXAddrs)
{
    const VariantCase &c = GetParam();
    responder.setAnswers({c.answer});
    runPass();
    if (std::string(c.onvifAddr).empty()) {
        EXPECT_TRUE(reports.isEmpty());
        return;
    }
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].onvifAddr.toStdString(), c.onvifAddr);
    EXPECT_EQ(reports[0].ip.toStdString(), c.ip);
    EXPECT_EQ(reports[0].name.toStdString(), c.deviceName);
}

INSTANTIATE_TEST_SUITE_P(Table, OnvifDiscoveryVariants, testing::ValuesIn(kVariants),
                         [](const testing::TestParamInfo<VariantCase> &info) { return std::string(info.param.name); });

// Anyone on the network may send the searcher a datagram. One deeply nested
// datagram of 64 KB (21 000 open elements) overflowed a parse on a thread
// with a 4 MB stack; the searcher here runs on a 2 MB one, refuses the
// datagram and still reports the camera that answers after it.
TEST_F(OnvifDiscoveryTest, ADeeplyNestedDatagramIsRefusedAndTheSearchGoesOn)
{
    std::string deep;
    while (deep.size() + 3 <= 65000)
        deep += "<a>";
    responder.setAnswers({deep, FakeWsDiscovery::probeMatch("http://198.18.0.2/onvif/device_service", "")});
    QThread thread;
    thread.setStackSize(2 * 1024 * 1024);
    thread.start();
    auto *search = new OnvifSearch();
    search->moveToThread(&thread);
    QList<OnvifDeviceInfo> found;
    QObject::connect(search, &OnvifSearch::receiveDevice, &receiver,
                     [&found](const OnvifDeviceInfo &info) { found.append(info); });
    bool started = false;
    QMetaObject::invokeMethod(
        search, [&] { started = search->search(kLocal); }, Qt::BlockingQueuedConnection);
    EXPECT_TRUE(started);
    EXPECT_TRUE(responder.waitForProbes(4, 10000));
    EXPECT_TRUE(processEventsUntil([&] { return !found.isEmpty(); }, 10000));
    processEventsUntil([] { return false; }, 400);
    QMetaObject::invokeMethod(
        search, [search] { delete search; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].onvifAddr, "http://198.18.0.2/onvif/device_service");
}

TEST(OnvifManagerThread, NotIPv4LocalAddressStartsNothing)
{
    ensureOnvifTestApp();
    OnvifManager manager;
    manager.start();
    std::atomic<bool> result{true};
    manager.doAddLocalIP("not-an-address");
    QMetaObject::invokeMethod(
        &manager, [&] { result = manager.doSearch(); }, Qt::BlockingQueuedConnection);
    EXPECT_FALSE(result.load());
    manager.stop();
}

TEST(OnvifSearchBind, AddressNotOnThisHostReportsTheError)
{
    ensureOnvifTestApp();
    OnvifSearch search;
    QStringList errors;
    QObject::connect(&search, &OnvifSearch::receiveError, [&](const QString &text) { errors << text; });
    EXPECT_FALSE(search.search("198.18.77.77"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("绑定组播 -> 失败: "))) << errors[0].toStdString();
    errors.clear();
    EXPECT_FALSE(search.search("fe80::1"));
    EXPECT_TRUE(errors.isEmpty()) << "an address that is not IPv4 fails without a message";
}

} // namespace
