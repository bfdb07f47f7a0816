// Upgrade and import batches through the setup worker, counted by the done
// and abort signals the main window counts: one done per serial number or one
// abort and nothing else; model checks, the reboot or recovery after a
// transfer, the shared image, the cap on transfers running at once, and the
// file checks.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <string>

#include "device_registry.h"
#include "import_file_para.h"
#include "ipc_setup_worker.h"
#include "log_capture.h"
#include "setup_lifecycle.h"
#include "setup_device_farm.h"
#include "setup_scripted_device.h"
#include "setup_test_support.h"
#include "transfer_threads.h"
#include "upgrade_orchestrator.h"
#include "upgrade_test_files.h"

using namespace setup_test;
using quillet::test::filegen::Fault;
using quillet::test::filegen::Kind;

namespace
{

// The most virtual memory this process has had mapped (VmPeak), in kB.
long long peakVirtualKb()
{
    // Linux only: the file is read word by word, and the number wanted is the word right after the
    // "VmPeak:" label.
    std::ifstream status("/proc/self/status");
    std::string field;
    while (status >> field) {
        long long value = 0;
        // The number is read only after the label matched; for other words the && stops early and
        // the loop moves on to the next word.
        if (field == "VmPeak:" && status >> value)
            return value;
    }
    // Returned when the file cannot be opened or has no such field. The caller checks for a
    // positive value before it trusts a difference.
    return -1;
}

// Sends commands to a real setup worker whose devices are scripted by the farm, and judges the
// outcome by the hub's signals and by the calls each device recorded.
class UpgradeBatchTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        DeviceRegistry::clearForTest();
        // Written without naming a model; it suits the QC-100 that add gives a device by default,
        // so a test that wants a mismatch passes another model.
        firmware_ = upgrade_test::writeFile(dir_.path(), QStringLiteral("qc100.rom"), Kind::Firmware);
    }

    void TearDown() override
    {
        // Must come before the wait: a transfer that is still held keeps its thread alive, and the
        // wait would then run out. This also covers a test that stopped at a failed ASSERT while
        // holding.
        farm_.releaseTransfers();
        EXPECT_TRUE(waitFor([] { return TransferThreads::count() == 0; }));
        DeviceRegistry::clearForTest();
    }

    QSharedPointer<SetupScriptedDevice> add(const QString &sn, const QString &model = QStringLiteral("QC-100"))
    {
        FakeDeviceTraits traits;
        traits.sn = sn;
        traits.model = model;
        return addDevice(farm_, traits);
    }

    // With reset 0 a successful device is rebooted, with a non-zero value it goes through recovery
    // instead.
    void upgrade(const QStringList &sns, int reset, const QString &path)
    {
        deliver(worker_, CommandArgs<CMD_LOCAL_UPGRADE_FILE>(sns, reset, path));
    }

    void import(const QStringList &sns, const ImportFilePara &para)
    {
        deliver(worker_, CommandArgs<CMD_IMPORT_FILE>(sns, para));
    }

    // Waits until `n` done or abort signals arrived and every device thread
    // has ended, then a little longer to catch any extra signal.
    bool settle(int n)
    {
        const auto ends = [this] {
            int count = 0;
            // The first letters are left out so that one pattern fits both spellings: "one:" is
            // found in "done:1" and "importDone:1", "bort" in "abort" and "importAbort". File
            // check events are meant to be left out of the count.
            for (const QString &event : recorder_.events())
                count += event.contains(QLatin1String("one:")) || event.contains(QLatin1String("bort")) ? 1 : 0;
            return count;
        };
        const bool ok = waitFor([&] { return ends() >= n; });
        waitFor([] { return TransferThreads::count() == 0; });
        waitFor([] { return false; }, 50);
        // Fails on too few ends and on too many, so a device reported twice is noticed as well as
        // one that was forgotten.
        return ok && ends() == n;
    }

    // The worker is declared last and so destroyed first, before the hub, the farm and the folder
    // with the firmware file.
    QTemporaryDir dir_;
    QString firmware_;
    SetupDeviceFarm farm_;
    IPCEvent hub_;
    HubRecorder recorder_{&hub_};
    IPCSetupWorker worker_{IPCSetupWorker::Timings{}, &hub_};
};

} // namespace

TEST_F(UpgradeBatchTest, AModelMismatchMidBatchFailsOnlyThatDevice)
{
    auto a = add(QStringLiteral("U1"));
    auto b = add(QStringLiteral("U2"), QStringLiteral("QC-200"));
    auto c = add(QStringLiteral("U3"));
    upgrade({"U1", "U2", "U3"}, 0, firmware_);
    ASSERT_TRUE(settle(3));
    EXPECT_EQ(recorder_.count("done:1"), 2);
    EXPECT_EQ(recorder_.count("done:0"), 1);
    EXPECT_EQ(recorder_.count("abort"), 0);
    // The mismatch is told in the device's own row, and the empty call list below shows that no
    // transfer was tried.
    EXPECT_EQ(recorder_.rowTexts("U2"), QStringList{"FileVersionInvalid"});
    EXPECT_TRUE(b->calls().isEmpty());
    for (const auto &device : {a, c})
        EXPECT_EQ(device->calls(), (QStringList{"upgradeFirmware 0", "rebootDevice 0"}));
}

// The main window counts ends against the serials it sent, so entries without a device need one
// too. U1 is listed twice and is upgraded twice: four entries give two successes and two failures.
TEST_F(UpgradeBatchTest, MissingAndEmptyEntriesEachGetAFailedDone)
{
    add(QStringLiteral("U1"));
    upgrade({"U1", "gone", "", "U1"}, 0, firmware_);
    ASSERT_TRUE(settle(4));
    EXPECT_EQ(recorder_.events().size(), 4);
    EXPECT_EQ(recorder_.count("done:0"), 2);
    EXPECT_EQ(recorder_.count("done:1"), 2);
}

TEST_F(UpgradeBatchTest, ABadFileAbortsOnceAndStartsNothing)
{
    auto a = add(QStringLiteral("U1"));
    QFile oversized(dir_.filePath(QStringLiteral("huge.rom")));
    ASSERT_TRUE(oversized.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that has to be refused. Resizing without writing
    // lets the file system leave the content unallocated, so the test needs little disk space.
    ASSERT_TRUE(oversized.resize(UpgradeOrchestrator::kMaxFirmwareFileBytes + 1)); // sparse
    oversized.close();
    // One path for each way a file can be refused: no name, no file, a wrong header checksum, a
    // cut-off end and too large a size.
    const QStringList paths = {
        QString(),
        dir_.filePath(QStringLiteral("missing.rom")),
        upgrade_test::writeFile(dir_.path(), QStringLiteral("crc.rom"), Kind::Firmware, QStringLiteral("QC-100"),
                                Fault::BadHeaderCrc),
        upgrade_test::writeFile(dir_.path(), QStringLiteral("cut.rom"), Kind::Firmware, QStringLiteral("QC-100"),
                                Fault::TruncatedByOne),
        oversized.fileName(),
    };
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        recorder_.clear();
        upgrade({"U1"}, 0, path);
        // Gives a stray done signal time to arrive before the exact comparison of the event list.
        waitFor([] { return false; }, 20);
        EXPECT_EQ(recorder_.events(), QStringList{"abort"});
        EXPECT_EQ(recorder_.tipTexts(), QStringList{"FileInvalid"});
        // A refused file must not leave its bytes behind as the image for a later batch.
        EXPECT_TRUE(worker_.upgrades()->firmwareImage().isEmpty());
    }
    EXPECT_TRUE(a->calls().isEmpty());
    EXPECT_EQ(TransferThreads::count(), 0);
}

TEST_F(UpgradeBatchTest, RebootAfterSuccessRecoveryWithResetNothingAfterFailure)
{
    auto reboot = add(QStringLiteral("R0"));
    auto reset = add(QStringLiteral("R1"));
    auto failing = add(QStringLiteral("R2"));
    // R2's transfer is scripted to fail, while R1 in the same batch keeps the default result.
    farm_.setResult(QStringLiteral("R2"), QStringLiteral("upgradeFirmware"), RetFailed);
    upgrade({"R0"}, 0, firmware_);
    // Sent without waiting for the first batch, so the three ends counted below come from two
    // batches with different reset values.
    upgrade({"R1", "R2"}, 1, firmware_);
    ASSERT_TRUE(settle(3));
    EXPECT_EQ(reboot->calls(), (QStringList{"upgradeFirmware 0", "rebootDevice 0"}));
    EXPECT_EQ(reset->calls(), (QStringList{"upgradeFirmware 0", "resetDevice 1 0"}));
    // No reboot and no recovery follows a failed transfer, even though this batch asked for
    // recovery.
    EXPECT_EQ(failing->calls(), QStringList{"upgradeFirmware 0"});
    EXPECT_EQ(recorder_.count("done:1"), 2);
    EXPECT_EQ(recorder_.count("done:0"), 1);
}

TEST_F(UpgradeBatchTest, TheImageIsSharedAndRunningTransfersAreCapped)
{
    QStringList sns;
    QList<QSharedPointer<SetupScriptedDevice>> devices;
    for (int i = 0; i < 6; ++i) {
        sns << QStringLiteral("C%1").arg(i);
        devices << add(sns.last());
    }
    // Set before the batch is sent, so that it governs all six transfers.
    worker_.upgrades()->setMaxRunning(2);
    // Held transfers stay inside the device call, which makes the number running at once stable
    // enough to check.
    farm_.holdTransfers();
    upgrade(sns, 0, firmware_);
    ASSERT_TRUE(waitFor([this] { return farm_.transfersInside() == 2; }));
    // Leaves time for a third transfer to slip in if the cap did not hold.
    waitFor([] { return false; }, 100);
    EXPECT_EQ(farm_.transfersInside(), 2); // the others wait their turn
    // Counts the four that wait for a turn together with the two that run: 2 + 4 = 6.
    EXPECT_EQ(worker_.upgrades()->activeTransfers(), 6);
    EXPECT_TRUE(recorder_.events().isEmpty());
    farm_.releaseTransfers();
    ASSERT_TRUE(settle(6));
    EXPECT_EQ(recorder_.count("done:1"), 6);
    // The peak over the whole run, so it also covers the moments after the release when waiting
    // transfers take over free places.
    EXPECT_EQ(farm_.maxConcurrentTransfers(), 2);
    EXPECT_EQ(worker_.upgrades()->activeTransfers(), 0);
    const QByteArray image = worker_.upgrades()->firmwareImage();
    // Compares addresses, not contents: QByteArray shares its buffer until someone writes to it,
    // so equal pointers show that no device got a copy of its own.
    for (const auto &device : devices)
        EXPECT_EQ(device->lastImage().constData(), image.constData()); // one buffer for all
    deliver(worker_, CommandArgs<CMD_CLEAR_FIRMWARE_CACHE>());
    EXPECT_TRUE(worker_.upgrades()->firmwareImage().isEmpty());
}

TEST_F(UpgradeBatchTest, StepTextsReachTheRowBeforeTheDone)
{
    add(QStringLiteral("S1"));
    // Only Uploading shows its number; the values given with the other two steps do not appear in
    // the text.
    farm_.setUpgradeSteps({{FirmUpRequest, 0}, {Uploading, 100}, {BurnFinish, 0}});
    upgrade({"S1"}, 0, firmware_);
    ASSERT_TRUE(settle(1));
    // The texts are compared as a whole list, so their order counts and an extra or lost step
    // fails the test.
    EXPECT_EQ(recorder_.rowTexts("S1"), (QStringList{"FirmUpRequest", "Uploading 100%", "BurnFinish"}));
}

TEST_F(UpgradeBatchTest, ChecksOfPickedFiles)
{
    const QString config = upgrade_test::writeFile(dir_.path(), "a.config", Kind::Config);
    const QString custom = upgrade_test::writeFile(dir_.path(), "a.custom", Kind::Custom);
    const QString badCustom =
        upgrade_test::writeFile(dir_.path(), "bad.custom", Kind::Custom, "QC-100", Fault::BadMagic);
    const QString otherCustom = upgrade_test::writeFile(dir_.path(), "b.custom", Kind::Custom, "QC-200");
    const QString badRom = upgrade_test::writeFile(dir_.path(), "bad.rom", Kind::Firmware, "QC-100", Fault::BadMagic);

    deliver(worker_, CommandArgs<CMD_CHECK_UPGRADE_FILE>(firmware_));
    deliver(worker_, CommandArgs<CMD_CHECK_UPGRADE_FILE>(badRom));
    // A check event reads kind, path, result. The kind is 2 for firmware here, and 0 and 1 below
    // for the configuration and custom file.
    EXPECT_EQ(recorder_.events(), (QStringList{"check:2:" + firmware_ + ":1", "check:2:" + badRom + ":0"}));

    // The para values are filled in by position: reset, config, custom, configFile, customFile.
    struct Case {
        const char *name;
        ImportFilePara para;
        QStringList events;
    };
    // The configuration file is checked first, and an invalid one ends the check before the custom
    // file is looked at. Two valid files of different models give notMatched only if both kinds
    // are ticked; with one ticked, both files are still checked but their models are not compared.
    const QList<Case> cases = {
        {"valid config, invalid custom",
         {0, true, true, config, badCustom},
         {"check:0:" + config + ":1", "check:1:" + badCustom + ":0"}},
        {"invalid config stops", {0, true, true, badCustom, custom}, {"check:0:" + badCustom + ":0"}},
        {"different models",
         {0, true, true, config, otherCustom},
         {"check:0:" + config + ":1", "check:1:" + otherCustom + ":1", "notMatched"}},
        {"different models, one kind ticked",
         {0, true, false, config, otherCustom},
         {"check:0:" + config + ":1", "check:1:" + otherCustom + ":1"}},
        {"same model", {0, true, true, config, custom}, {"check:0:" + config + ":1", "check:1:" + custom + ":1"}},
    };
    for (const Case &c : cases) {
        recorder_.clear();
        deliver(worker_, CommandArgs<CMD_CHECK_IMPORT_FILE>(c.para));
        // The case name is printed on failure, since all the cases share this line.
        EXPECT_EQ(recorder_.events(), c.events) << c.name;
    }
}

TEST_F(UpgradeBatchTest, ImportsCustomFirstAndConfigOnlyAfterIt)
{
    const QString config = upgrade_test::writeFile(dir_.path(), "a.config", Kind::Config);
    const QString custom = upgrade_test::writeFile(dir_.path(), "a.custom", Kind::Custom);
    auto both = add(QStringLiteral("I1"));
    auto customFails = add(QStringLiteral("I2"));
    auto configOnly = add(QStringLiteral("I3"));
    auto otherModel = add(QStringLiteral("I4"), QStringLiteral("QC-200"));
    // Only I2's custom import fails, which shows whether the configuration file still goes out
    // after it.
    farm_.setResult(QStringLiteral("I2"), QStringLiteral("importCustomFile"), RetFailed);

    import({"I1", "I2", "gone", "", "I4"}, {1, true, true, config, custom});
    import({"I3"}, {0, true, false, config, QString()});
    // Five entries in the first batch and one in the second make six ends.
    ASSERT_TRUE(settle(6));
    // Reset is 1 in this batch, so one recovery follows after both files have been sent, not one
    // after each file.
    EXPECT_EQ(both->calls(), (QStringList{"importCustomFile", "importConfigFile", "resetDevice 1 0"}));
    EXPECT_EQ(customFails->calls(), QStringList{"importCustomFile"}); // config never sent
    // Reset is 0 here, and unlike a firmware upgrade an import then ends without a reboot.
    EXPECT_EQ(configOnly->calls(), QStringList{"importConfigFile"});
    EXPECT_TRUE(otherModel->calls().isEmpty());
    EXPECT_EQ(recorder_.rowTexts("I4"), QStringList{"FileVersionInvalid"});
    EXPECT_EQ(recorder_.count("importDone:1"), 2);
    // The four failures are I2, whose custom import fails, the unregistered "gone", the empty
    // serial and I4 with its other model. The two successes are I1 and I3.
    EXPECT_EQ(recorder_.count("importDone:0"), 4);
    EXPECT_EQ(recorder_.count("importAbort"), 0);
}

TEST_F(UpgradeBatchTest, ImportThatCannotStartAbortsOnce)
{
    // One bad file is enough to stop the whole import, although the custom file beside it is
    // valid.
    const QString badConfig =
        upgrade_test::writeFile(dir_.path(), "bad.config", Kind::Config, "QC-100", Fault::ZeroHeaderCrc);
    const QString custom = upgrade_test::writeFile(dir_.path(), "a.custom", Kind::Custom);
    auto device = add(QStringLiteral("I1"));
    import({"I1"}, {0, true, true, badConfig, custom});
    EXPECT_EQ(recorder_.events(), QStringList{"importAbort"});
    EXPECT_EQ(recorder_.tipTexts(), QStringList{"FileInvalid"});
    recorder_.clear();
    import({"I1"}, {0, false, false, QString(), QString()});
    EXPECT_EQ(recorder_.events(), QStringList{"importAbort"});
    // With neither kind ticked there is nothing to import, so the abort comes without any text for
    // a row.
    EXPECT_TRUE(recorder_.results().isEmpty());
    EXPECT_TRUE(device->calls().isEmpty());
}

TEST(ReadLocalFirmware, ReservesOnlyWhatTheFileHolds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("one-mib.rom"));
    // 1 << 20 is 1,048,576 bytes, far below the 256 MiB of growth allowed at the end, so the
    // margin absorbs other allocations of the process.
    const QByteArray content(1 << 20, 'f');
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
    file.close();

    // Taken after the content is built. The peak never goes down, so the later difference holds
    // just what was added from here on, even if the memory has been freed again.
    const long long before = peakVirtualKb();
    ASSERT_GT(before, 0);
    QByteArray read;
    ASSERT_TRUE(UpgradeOrchestrator::readLocalFirmware(path, read));
    EXPECT_EQ(read, content);
    // The cap is 1 GiB: a read sized by the cap would map it all at once.
    EXPECT_LT(peakVirtualKb() - before, 256 * 1024) << "kB of virtual memory added at the peak";
}

TEST_F(UpgradeBatchTest, AShutdownThatGivesUpNamesTheCamerasStillBusy)
{
    add(QStringLiteral("U1"));
    add(QStringLiteral("U2"));
    farm_.holdTransfers();
    // Sent as U2, U1 while the expected lists read U1, U2, so the names are reported in sorted
    // order and not in order of arrival.
    upgrade({"U2", "U1"}, 0, firmware_);
    // Both transfers have to be inside the device call first, or the list of busy devices could
    // depend on timing.
    ASSERT_TRUE(waitFor([this] { return farm_.transfersInside() == 2; }));
    EXPECT_EQ(TransferThreads::unfinishedSerials(), (QStringList{"U1", "U2"}));

    // Has to exist before the stop is tried, since it is that call which logs the unfinished
    // serials.
    apptest::LogCapture log;
    // Returns false because the held transfers cannot end within the time given.
    EXPECT_FALSE(stopTransfers(50));
    EXPECT_TRUE(log.contains(QStringLiteral("transfers unfinished: U1, U2"))) << qPrintable(log.lines().join('\n'));
    farm_.releaseTransfers();
    // Giving up did not cut the transfers off: once released, both still report their end.
    ASSERT_TRUE(settle(2));
    EXPECT_TRUE(TransferThreads::unfinishedSerials().isEmpty());
    // With no thread left a second stop succeeds, so a failed attempt can be repeated.
    EXPECT_TRUE(stopTransfers(50));
}
