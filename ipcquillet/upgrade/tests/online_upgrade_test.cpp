// The online road against a scripted firmware-server client: which devices
// need an upgrade, the download progress in the rows, and the batch contract
// (one done per device, an abort only while nothing was reported for any
// device of the batch).
#include <gtest/gtest.h>

#include <mutex>

#include "device_registry.h"
#include "ipc_setup_worker.h"
#include "online_firmware_client.h"
#include "setup_device_farm.h"
#include "setup_scripted_device.h"
#include "setup_test_support.h"
#include "transfer_threads.h"
#include "upgrade_orchestrator.h"
#include "upgrade_test_files.h"

using namespace setup_test;

namespace
{

// Answers from prepared fields and records what was asked. It has no locking, so a test sets the
// fields before it sends a command and reads the records after the command has been handled.
class ScriptedFirmwareClient : public OnlineFirmwareClient
{
  public:
    bool indexOk = true;
    UrlFirmwareList index;
    LocalFirmwareList stored;
    bool downloadOk = true;
    FirmwareResults downloadResults;
    QList<std::tuple<QString, double, double>> progressReports;
    QHash<QString, QByteArray> images;
    QStringList downloaded;
    QStringList removed;

    bool getRealtimeFirmwareVersions(UrlFirmwareList &firmwares) override
    {
        // Filled in even when indexOk is false, so code that ignored the return value would carry
        // on with a usable index and be noticed by the test.
        firmwares = index;
        return indexOk;
    }
    LocalFirmwareList getLocalFirmwareVersions() override { return stored; }
    bool downloadFirmwares(const UrlFirmwareList &firmwares, FirmwareResults &results,
                           const Progress &progress) override
    {
        // Recorded before the result is known, so a download scripted to fail is listed as well.
        for (const UrlFirmware &f : firmwares)
            downloaded << f.model;
        // Replays the reports on the calling thread before returning, whatever models were
        // requested. A test can therefore send a report for a model that is not being downloaded.
        for (const auto &report : progressReports)
            progress(std::get<0>(report), std::get<1>(report), std::get<2>(report));
        results = downloadResults;
        return downloadOk;
    }
    bool readFirmware(const QString &model, QByteArray &image) override
    {
        if (!images.contains(model))
            return false;
        image = images.value(model);
        return true;
    }
    // Just notes the request; stored and images keep their entries, so a removed model can still
    // be read from this double.
    void removeFirmware(const QString &model) override { removed << model; }
};

class OnlineUpgradeTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DeviceRegistry::clearForTest();
        worker_.setOnlineClient(&client_);
        // Both models have an index entry and an image by default, but nothing is in the stored
        // list. A test that sets nothing else therefore needs a download for an outdated device.
        client_.index = {{"QC-100", "V01.12.60", "ftp://fw/qc100.rom"}, {"QC-200", "V02.00.00", "ftp://fw/qc200.rom"}};
        client_.images.insert("QC-100", upgrade_test::firmwareBytes("QC-100"));
        client_.images.insert("QC-200", upgrade_test::firmwareBytes("QC-200"));
    }
    void TearDown() override
    {
        // Device threads may still be running when a test body ends, and they must be gone before
        // the farm and the hub are destroyed. The registry is shared by the whole process, so it
        // is emptied before and after each test.
        waitFor([] { return TransferThreads::count() == 0; });
        DeviceRegistry::clearForTest();
    }

    QSharedPointer<SetupScriptedDevice> add(const QString &sn, const QString &model, const QString &version)
    {
        FakeDeviceTraits traits;
        traits.sn = sn;
        traits.model = model;
        traits.version = version;
        return addDevice(farm_, traits);
    }

    // The 0 asks for a plain reboot after a successful transfer, which shows up as "rebootDevice
    // 0" in the device's calls.
    void upgrade(const QStringList &sns) { deliver(worker_, CommandArgs<CMD_ONLINE_UPGRADE_FILE>(sns, 0)); }

    // Waits for `n` done or abort signals and the end of every device thread.
    bool settle(int n)
    {
        const auto ends = [this] {
            return recorder_.count("done:0") + recorder_.count("done:1") + recorder_.count("abort");
        };
        // Waits for at least n rather than exactly n, so a surplus signal ends the wait at once
        // and is caught by the equality test at the end.
        const bool ok = waitFor([&] { return ends() >= n; });
        waitFor([] { return TransferThreads::count() == 0; });
        // A condition that never holds turns this into a fixed 50 ms pause in which a late extra
        // signal can still arrive.
        waitFor([] { return false; }, 50);
        return ok && ends() == n;
    }

    // Members are destroyed in reverse order, so the worker goes first, while the client, farm and
    // hub it refers to still exist. The recorder and the worker take the hub's address, so the hub
    // has to be declared before them.
    ScriptedFirmwareClient client_;
    SetupDeviceFarm farm_;
    IPCEvent hub_;
    HubRecorder recorder_{&hub_};
    IPCSetupWorker worker_{IPCSetupWorker::Timings{}, &hub_};
};

} // namespace

TEST_F(OnlineUpgradeTest, NoServerOrNothingToDoAbortsOnce)
{
    add("O1", "QC-100", "V01.12.60"); // already current
    client_.indexOk = false;
    upgrade({"O1"});
    // Checked without settle, since these aborts are expected by the time deliver returns and no
    // device thread is started.
    EXPECT_EQ(recorder_.events(), QStringList{"abort"});
    EXPECT_EQ(recorder_.tipTexts(), QStringList{"Failed to connect to the server!"});

    recorder_.clear();
    // The index now loads, but it offers V01.12.60, the version the device already has, so the
    // batch ends with a different tip.
    client_.indexOk = true;
    upgrade({"O1"});
    EXPECT_EQ(recorder_.events(), QStringList{"abort"});
    EXPECT_EQ(recorder_.tipTexts(), QStringList{"There is no new firmware to upgrade!"});

    // Without a client the road cannot start either.
    recorder_.clear();
    worker_.setOnlineClient(nullptr);
    upgrade({"O1"});
    EXPECT_EQ(recorder_.events(), QStringList{"abort"});
}

TEST_F(OnlineUpgradeTest, StoredAndDownloadedModelsUpgradeAndTheRestFail)
{
    // The version lacks the leading zero on purpose of comparison: by number 1.12.55 is below
    // 01.12.60, while compared as text "V1" would sort after "V01" and the device would look
    // current.
    auto stored = add("A1", "QC-100", "V1.12.55");   // needs QC-100, already stored
    auto fetched = add("B1", "QC-200", "V01.09.00"); // needs QC-200, downloaded
    auto current = add("C1", "QC-100", "V01.12.60"); // nothing newer
    auto unknown = add("D1", "QC-900", "V00.00.01"); // model not in the index
    client_.stored = {{"QC-100", "V01.12.60"}};
    client_.downloadResults.insert("QC-200", true);
    // 1000 of 2000 gives 50% and 2000 of 2000 gives 100% for B1, while 10 of 10 gives 100% for A1.
    // The report with total 0 would mean a division by zero and yields no text. Both rows expect
    // one "Download 100%" beyond those the reports account for.
    client_.progressReports = {{"QC-200", 2000, 1000}, {"QC-200", 0, 0}, {"QC-100", 10, 10}, {"QC-200", 2000, 2000}};
    upgrade({"A1", "B1", "gone", "C1", "D1"});
    // Five serials, five ends: A1 and B1 succeed, while the unregistered "gone", the current C1
    // and the unknown D1 fail.
    ASSERT_TRUE(settle(5));
    EXPECT_EQ(recorder_.count("done:1"), 2);
    EXPECT_EQ(recorder_.count("done:0"), 3);
    EXPECT_EQ(recorder_.count("abort"), 0);
    // QC-100 is in the store at the index version, so it is not fetched again.
    EXPECT_EQ(client_.downloaded, QStringList{"QC-200"});
    EXPECT_EQ(stored->calls(), (QStringList{"upgradeFirmware 0", "rebootDevice 0"}));
    EXPECT_EQ(fetched->calls(), (QStringList{"upgradeFirmware 0", "rebootDevice 0"}));
    EXPECT_TRUE(current->calls().isEmpty());
    EXPECT_TRUE(unknown->calls().isEmpty());
    // Each report reaches the devices of its model; one without a total is
    // left out.
    EXPECT_EQ(recorder_.rowTexts("A1"), (QStringList{"Download 100%", "Download 100%"}));
    EXPECT_EQ(recorder_.rowTexts("B1"), (QStringList{"Download 50%", "Download 100%", "Download 100%"}));
    EXPECT_EQ(recorder_.rowTexts("C1"), QStringList{"NoUpgradeVersion"});
    EXPECT_EQ(recorder_.rowTexts("D1"), QStringList{"NoUpgradeVersion"});
    // The cache is keyed by model, and holds the stored image as well as the downloaded one.
    EXPECT_EQ(worker_.upgrades()->firmwareCache().keys().size(), 2);
}

// A1 can be served from the store, so its upgrade counts as started when the download for the
// other two fails. From then on an abort would contradict the done already due for A1, so B1 and
// B2 get a failed done each.
TEST_F(OnlineUpgradeTest, AFailedDownloadAfterAStartedUpgradeEndsDevicesNotTheBatch)
{
    auto stored = add("A1", "QC-100", "V01.00.00");
    auto fetched = add("B1", "QC-200", "V01.00.00");
    auto fetched2 = add("B2", "QC-200", "V01.00.00");
    client_.stored = {{"QC-100", "V01.12.60"}};
    client_.downloadOk = false;
    upgrade({"A1", "B1", "B2"});
    ASSERT_TRUE(settle(3));
    EXPECT_EQ(recorder_.count("abort"), 0);
    EXPECT_EQ(recorder_.count("done:1"), 1);
    EXPECT_EQ(recorder_.count("done:0"), 2);
    // Two devices wait for the same model, yet the user sees one tip for the failed download.
    EXPECT_EQ(recorder_.tipTexts(), QStringList{"Download firmware failed!"});
    EXPECT_TRUE(fetched->calls().isEmpty());
    EXPECT_TRUE(fetched2->calls().isEmpty());
}

// The same failure with no stored model in the batch: nothing has been reported for B1, so a
// single abort replaces its done.
TEST_F(OnlineUpgradeTest, AFailedDownloadBeforeAnythingWasReportedAborts)
{
    add("B1", "QC-200", "V01.00.00");
    client_.downloadOk = false;
    upgrade({"B1"});
    EXPECT_EQ(recorder_.events(), QStringList{"abort"});
    EXPECT_EQ(recorder_.tipTexts(), QStringList{"Download firmware failed!"});
}

TEST_F(OnlineUpgradeTest, AnUnreadableOrInvalidStoredImageFailsItsDevices)
{
    add("A1", "QC-100", "V01.00.00");
    add("B1", "QC-200", "V01.00.00");
    client_.stored = {{"QC-100", "V01.12.60"}, {"QC-200", "V02.00.00"}};
    // The stored list still names QC-100, so the failure appears when the image is read and not
    // when the models are chosen.
    client_.images.remove("QC-100");
    client_.images["QC-200"][0] = 'X'; // header magic broken
    upgrade({"A1", "B1"});
    ASSERT_TRUE(settle(2));
    EXPECT_EQ(recorder_.count("done:0"), 2);
    EXPECT_EQ(recorder_.count("abort"), 0);
    // Removal is requested in both cases, whether the image could not be read or was read and
    // failed its check.
    EXPECT_EQ(client_.removed, (QStringList{"QC-100", "QC-200"}));
    bool popupOnRow = false;
    // The flag collects over all results, because the popup can stand anywhere among the row
    // texts. The && terms are evaluated before |= applies.
    for (const auto &r : recorder_.results())
        popupOnRow |= r.sn == "A1" && r.text == "FileInvalid!" && r.popup;
    EXPECT_TRUE(popupOnRow);
    // Two images fail but one tip is expected.
    EXPECT_EQ(recorder_.tipTexts(), QStringList{"FileInvalid"});
}
