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

#include <memory>
#include <vector>

#include "account_settings.h"
#include "device_library.h"
#include "device_registry.h"
#include "fake_tavo_camera.h"
#include "fake_tavo_lan_camera.h"
#include "filegen.h"
#include "ipc_daemon_worker.h"
#include "ipc_event.h"
#include "ipc_search_worker.h"
#include "ipc_setup_worker.h"
#include "ipc_worker.h"
#include "netns_isolation.h"
#include "netns_peer.h"
#include "netsdk_worker.h"
#include "setup_config.h"
#include "setup_test_support.h"
#include "transfer_threads.h"

namespace
{

using quillet::test::FakeTavoCamera;
using quillet::test::FakeTavoLanCamera;
using quillet::test::FakeTavoLanOptions;
using quillet::test::FakeTavoOptions;
using quillet::test::NetnsPeer;
namespace fg = quillet::test::filegen;

constexpr int kCameras = 32;

TEST(UpgradeNetns, BatchUpgradeOfThirtyTwoTavoCamerasFromTheWorkers)
{
    QUILLET_REQUIRE_NETNS();
    int argc = 1;
    char name[] = "ipcquillet_upgrade_netns_test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    SetupConfig::resetToDefaults();
    SetupConfig::enableBCSearch = 1;
    SetupConfig::autoSearch = 1;
    DeviceRegistry::clearForTest();

    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();

    FakeTavoOptions serverOptions;
    serverOptions.user = AccountSettings::builtInDeviceUser().toStdString();
    serverOptions.password = AccountSettings::builtInDevicePassword().toStdString();
    serverOptions.upload_model = true;
    serverOptions.keep_upload_chunks = false;
    std::vector<std::unique_ptr<FakeTavoCamera>> servers;
    FakeTavoLanOptions lanOptions;
    QStringList sns;
    for (int i = 0; i < kCameras; ++i) {
        servers.push_back(std::make_unique<FakeTavoCamera>());
        ASSERT_TRUE(servers.back()->start(serverOptions));
        servers.back()->uploadDevice().setBurnStep(100);
        sns << QStringLiteral("QUP%1").arg(i, 7, 10, QLatin1Char('0'));
        lanOptions.serials.push_back(sns.last().toStdString());
        lanOptions.addresses.push_back(servers.back()->address());
    }
    lanOptions.serials.erase(lanOptions.serials.begin()); // drop the default serial
    lanOptions.interfaceName = peer.peerInterface();
    lanOptions.multicast = false;
    lanOptions.raw = false;
    FakeTavoLanCamera lan(lanOptions);
    bool started = false;
    peer.runInPeer([&] { started = lan.start(); });
    ASSERT_TRUE(started) << lan.error();

    // The image: one payload, made and checksummed by the test generator.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    fg::FileRecipe recipe;
    recipe.model = lanOptions.model;
    recipe.payload = fg::defaultPayload(96 * 1024 + 7);
    const QString path = dir.filePath(QStringLiteral("batch.rom"));
    ASSERT_TRUE(fg::writeFile(path.toStdString(), fg::make(recipe)));
    const uint32_t payloadCrc = fg::referenceCrc32(recipe.payload.data(), recipe.payload.size());

    IPCEvent hub;
    setup_test::HubRecorder recorder(&hub);
    NetSDKWorker sdkWorker(DeviceLibrary::sdk(), {});
    sdkWorker.start();
    IPCSearchWorker::Timings timings;
    timings.firstPassMs = 200;
    timings.periodMs = 1000;
    timings.evaluationMs = 500;
    IPCSearchWorker search(&hub, DeviceLibrary::sdk(), timings);
    IPCDaemonWorker daemon;
    IPCSetupWorker setup(IPCSetupWorker::Timings{}, &hub);
    IPCWorker wiring(&hub, &daemon, &setup);
    search.start();
    wiring.start();

    const auto allConnected = [&sns] {
        for (const QString &sn : sns) {
            if (DeviceRegistry::deviceStatus(DeviceRegistry::find(sn)) != ChannelConnected)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(setup_test::waitFor(allConnected, 60000)) << "not every camera was registered and connected";

    emit hub.sig_sendCommand2(CMD_LOCAL_UPGRADE_FILE, sns, 0, path);
    const auto ends = [&recorder] {
        return recorder.count("done:1") + recorder.count("done:0") + recorder.count("abort");
    };
    EXPECT_TRUE(setup_test::waitFor([&] { return ends() >= kCameras; }, 60000)) << ends() << " of " << kCameras;
    EXPECT_TRUE(setup_test::waitFor([] { return TransferThreads::count() == 0; }, 10000));
    setup_test::waitFor([] { return false; }, 100);
    EXPECT_EQ(recorder.count("done:1"), kCameras);
    EXPECT_EQ(ends(), kCameras);
    for (int i = 0; i < kCameras; ++i) {
        const auto uploads = servers[std::size_t(i)]->uploadDevice().uploads();
        ASSERT_EQ(uploads.size(), 1u) << "camera " << i;
        EXPECT_EQ(uploads.front().received, recipe.payload.size()) << "camera " << i;
        EXPECT_EQ(uploads.front().crc, payloadCrc) << "camera " << i;
        EXPECT_TRUE(uploads.front().verified) << "camera " << i;
        EXPECT_TRUE(uploads.front().rebooted) << "camera " << i;
        EXPECT_EQ(recorder.rowTexts(sns[i]).value(recorder.rowTexts(sns[i]).size() - 1), QStringLiteral("BurnFinish"))
            << "camera " << i;
    }

    search.stop();
    wiring.stop();
    daemon.waitForDone();
    DeviceRegistry::clearForTest();
    sdkWorker.stop();
    peer.runInPeer([&] { lan.stop(); });
    for (auto &server : servers)
        server->stop();
}

} // namespace
