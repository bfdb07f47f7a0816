// End to end on the program's workers and the real device library: 32 fake
// TAVO cameras answer the LAN search from a peer namespace with the loopback
// addresses of 32 fake camera servers; once the workers have registered and
// connected them all, one CMD_LOCAL_UPGRADE_FILE upgrades the whole batch
// through the setup worker. Each camera must have received the payload whole
// (length and CRC-32 as the image carries them), and the batch must end with
// exactly one successful done per camera.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "account_settings.h"
#include "command_args.h"
#include "device_registry.h"
#include "filegen.h"
#include "ipc_event.h"
#include "live_workers.h"
#include "netns_isolation.h"
#include "setup_test_support.h"
#include "tavo_netns_fleet.h"
#include "transfer_threads.h"

namespace
{

using quillet::test::TavoNetnsFleet;
using quillet::test::TavoNetnsFleetOptions;
namespace fg = quillet::test::filegen;

constexpr int kCameras = 32;

TEST(UpgradeNetns, BatchUpgradeOfThirtyTwoTavoCamerasFromTheWorkers)
{
    QUILLET_REQUIRE_NETNS();
    int argc = 1;
    char name[] = "ipcquillet_upgrade_netns_test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    LiveWorkers::prepareSettings();

    TavoNetnsFleetOptions fleetOptions;
    fleetOptions.server.user = AccountSettings::builtInDeviceUser().toStdString();
    fleetOptions.server.password = AccountSettings::builtInDevicePassword().toStdString();
    fleetOptions.server.upload_model = true;
    fleetOptions.server.keep_upload_chunks = false;
    QStringList sns;
    for (int i = 0; i < kCameras; ++i) {
        sns << QStringLiteral("QUP%1").arg(i, 7, 10, QLatin1Char('0'));
        fleetOptions.serials.push_back(sns.last().toStdString());
    }
    TavoNetnsFleet fleet;
    ASSERT_TRUE(fleet.start(fleetOptions)) << fleet.error();
    for (int i = 0; i < kCameras; ++i)
        fleet.server(std::size_t(i)).uploadDevice().setBurnStep(100);

    // The image: one payload, made and checksummed by the test generator.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    fg::FileRecipe recipe;
    recipe.model = fleet.lanOptions().model;
    recipe.payload = fg::defaultPayload(96 * 1024 + 7);
    const QString path = dir.filePath(QStringLiteral("batch.rom"));
    ASSERT_TRUE(fg::writeFile(path.toStdString(), fg::make(recipe)));
    const uint32_t payloadCrc = fg::referenceCrc32(recipe.payload.data(), recipe.payload.size());

    IPCEvent hub;
    setup_test::HubRecorder recorder(&hub);
    LiveWorkers workers(&hub, true);
    workers.start();

    const auto allConnected = [&sns] {
        for (const QString &sn : sns) {
            if (DeviceRegistry::deviceStatus(DeviceRegistry::find(sn)) != ChannelConnected)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(setup_test::waitFor(allConnected, 60000)) << "not every camera was registered and connected";

    emitCommand(&hub, CommandArgs<CMD_LOCAL_UPGRADE_FILE>(sns, 0, path));
    const auto ends = [&recorder] {
        return recorder.count("done:1") + recorder.count("done:0") + recorder.count("abort");
    };
    EXPECT_TRUE(setup_test::waitFor([&] { return ends() >= kCameras; }, 60000)) << ends() << " of " << kCameras;
    EXPECT_TRUE(setup_test::waitFor([] { return TransferThreads::count() == 0; }, 10000));
    setup_test::waitFor([] { return false; }, 100);
    EXPECT_EQ(recorder.count("done:1"), kCameras);
    EXPECT_EQ(ends(), kCameras);
    for (int i = 0; i < kCameras; ++i) {
        const auto uploads = fleet.server(std::size_t(i)).uploadDevice().uploads();
        ASSERT_EQ(uploads.size(), 1u) << "camera " << i;
        EXPECT_EQ(uploads.front().received, recipe.payload.size()) << "camera " << i;
        EXPECT_EQ(uploads.front().crc, payloadCrc) << "camera " << i;
        EXPECT_TRUE(uploads.front().verified) << "camera " << i;
        EXPECT_TRUE(uploads.front().rebooted) << "camera " << i;
        EXPECT_EQ(recorder.rowTexts(sns[i]).value(recorder.rowTexts(sns[i]).size() - 1), QStringLiteral("BurnFinish"))
            << "camera " << i;
    }

    workers.stop();
    fleet.stop();
}

} // namespace
