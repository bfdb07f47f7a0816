// The workers on the real device library, end to end: a fake TAVO camera
// answers the LAN search from a peer namespace with the loopback address of
// a fake camera server; the search worker registers it, the daemon pool logs
// it in with the built-in account and opens its chosen stream, and the
// device then shows as connected.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "account_settings.h"
#include "device_library.h"
#include "device_registry.h"
#include "fake_tavo_camera.h"
#include "fake_tavo_lan_camera.h"
#include "ipc_daemon_worker.h"
#include "ipc_event.h"
#include "ipc_search_worker.h"
#include "ipc_worker.h"
#include "netns_isolation.h"
#include "netns_peer.h"
#include "netsdk_worker.h"
#include "setup_config.h"
#include "workers_test_support.h"

namespace
{

using quillet::test::FakeTavoCamera;
using quillet::test::FakeTavoLanCamera;
using quillet::test::FakeTavoLanOptions;
using quillet::test::FakeTavoOptions;
using quillet::test::NetnsPeer;

TEST(WorkersNetns, TavoCameraIsFoundConnectedAndStreamed)
{
    QUILLET_REQUIRE_NETNS();
    int argc = 1;
    char name[] = "ipcquillet_workers_netns_test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    SetupConfig::resetToDefaults();
    SetupConfig::enableBCSearch = 1;
    SetupConfig::autoSearch = 1;
    DeviceRegistry::clearForTest();

    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();

    // The camera server lives on a loopback address of this namespace; the
    // search reply from the peer names that address.
    FakeTavoCamera server;
    FakeTavoOptions serverOptions;
    serverOptions.user = AccountSettings::builtInDeviceUser().toStdString();
    serverOptions.password = AccountSettings::builtInDevicePassword().toStdString();
    ASSERT_TRUE(server.start(serverOptions));

    FakeTavoLanOptions lanOptions;
    lanOptions.serials = {"QWK0000001"};
    lanOptions.addresses = {server.address()};
    lanOptions.interfaceName = peer.peerInterface();
    lanOptions.multicast = false;
    lanOptions.raw = false;
    FakeTavoLanCamera lan(lanOptions);
    bool started = false;
    peer.runInPeer([&] { started = lan.start(); });
    ASSERT_TRUE(started) << lan.error();

    IPCEvent hub;
    NetSDKWorker sdkWorker(DeviceLibrary::sdk(), {});
    sdkWorker.start();
    IPCSearchWorker::Timings timings;
    timings.firstPassMs = 200;
    timings.periodMs = 1000;
    timings.evaluationMs = 500;
    IPCSearchWorker search(&hub, DeviceLibrary::sdk(), timings);
    IPCDaemonWorker daemon;
    IPCWorker wiring(&hub, &daemon);
    search.start();
    wiring.start();

    const bool connected = waitUntil(
        [] { return DeviceRegistry::deviceStatus(DeviceRegistry::find("QWK0000001")) == ChannelConnected; }, 30000);
    const DevicePtr device = DeviceRegistry::find("QWK0000001");
    ASSERT_FALSE(device.isNull()) << "the camera was never registered";
    EXPECT_TRUE(connected) << "status " << int(DeviceRegistry::deviceStatus(device)) << ", stream "
                           << int(device->getStreamStatus(0, 0));
    EXPECT_EQ(device->getStreamProtocol(), TransportTavo);
    EXPECT_EQ(QString::fromLatin1(device->getUserData().Address), QString::fromStdString(server.address()));

    search.stop();
    wiring.stop();
    daemon.waitForDone();
    DeviceRegistry::clearForTest();
    sdkWorker.stop();
    peer.runInPeer([&] { lan.stop(); });
    server.stop();
}

} // namespace
