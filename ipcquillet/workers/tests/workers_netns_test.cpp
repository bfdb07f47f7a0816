// The workers on the real device library, end to end: a fake TAVO camera
// answers the LAN search from a peer namespace with the loopback address of
// a fake camera server; the search worker registers it, the daemon pool logs
// it in with the built-in account and opens its chosen stream, and the
// device then shows as connected.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "account_settings.h"
#include "device_registry.h"
#include "ipc_event.h"
#include "live_workers.h"
#include "netns_isolation.h"
#include "tavo_netns_fleet.h"
#include "workers_test_support.h"

namespace
{

using quillet::test::TavoNetnsFleet;
using quillet::test::TavoNetnsFleetOptions;

TEST(WorkersNetns, TavoCameraIsFoundConnectedAndStreamed)
{
    QUILLET_REQUIRE_NETNS();
    int argc = 1;
    char name[] = "ipcquillet_workers_netns_test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    LiveWorkers::prepareSettings();

    // The camera server lives on a loopback address of this namespace; the
    // search reply from the peer names that address.
    TavoNetnsFleetOptions fleetOptions;
    fleetOptions.serials = {"QWK0000001"};
    fleetOptions.server.user = AccountSettings::builtInDeviceUser().toStdString();
    fleetOptions.server.password = AccountSettings::builtInDevicePassword().toStdString();
    TavoNetnsFleet fleet;
    ASSERT_TRUE(fleet.start(fleetOptions)) << fleet.error();

    IPCEvent hub;
    LiveWorkers workers(&hub, false);
    workers.start();

    const bool connected = waitUntil(
        [] { return DeviceRegistry::deviceStatus(DeviceRegistry::find("QWK0000001")) == ChannelConnected; }, 30000);
    const DevicePtr device = DeviceRegistry::find("QWK0000001");
    ASSERT_FALSE(device.isNull()) << "the camera was never registered";
    EXPECT_TRUE(connected) << "status " << int(DeviceRegistry::deviceStatus(device)) << ", stream "
                           << int(device->getStreamStatus(0, 0));
    EXPECT_EQ(device->getStreamProtocol(), TransportTavo);
    EXPECT_EQ(QString::fromLatin1(device->getUserData().Address), QString::fromStdString(fleet.server(0).address()));

    workers.stop();
    fleet.stop();
}

} // namespace
