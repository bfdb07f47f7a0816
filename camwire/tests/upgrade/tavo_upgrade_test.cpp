// Firmware upgrade and file import of TAVO devices on the real tavolink
// against the fake TAVO camera's upload model on loopback.

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "../log_capture.h"
#include "../tavo/tavo_test_support.h"
#include "ksdk_types.h"
#include "upgrade_files.h"

namespace
{

using namespace tavo_test;
using namespace upgrade_test;
using quillet::test::FakeUploadKind;
using quillet::test::FakeUploadRecord;

// Message ids by which the tests script the camera's answer to one request, or look up whether the
// camera received that request at all.
constexpr uint16_t kFinishUploadUpgradeData = 0x4683;
constexpr uint16_t kUploadUpgradeData = 0x4682;
constexpr uint16_t kFinishUpgrade = 0x4686;
constexpr uint16_t kStartUpgrade = 0x4680;

// Collects the (step, value) pairs that one upgrade hands to its progress callback. The mutex
// allows the callback to run on another thread than the reader. It also makes the type neither
// copyable nor movable, so a vector of Steps has to get its full size when it is built.
struct Steps {
    std::mutex mutex;
    std::vector<std::pair<int, unsigned>> list;
    void add(int step, unsigned value)
    {
        std::lock_guard<std::mutex> lock(mutex);
        list.emplace_back(step, value);
    }
    // Returns a copy made under the lock with the values dropped, so a test can compare plain step
    // lists and hold iterators into the result.
    std::vector<int> codes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<int> out;
        for (const auto &s : list)
            out.push_back(s.first);
        return out;
    }
};

// Runs the upgrade and import calls of KNetDevice against a fake camera that records each upload.
// A test connects the device, may change its version text or script a refusal, runs the call to
// its end, and then compares the returned code, the collected steps and the camera's record. The
// DevIdle checks show that the busy state taken for a run was given back.
class TavoUpgrade : public TavoDeviceTest
{
  protected:
    void SetUp() override
    {
        // The upload model has to be switched on before startAll() receives the options. A burn
        // step of 50 gives the two progress values 50 and 100, which is why the success test
        // expects exactly two BurnStep entries before BurnFinish.
        FakeTavoOptions options;
        options.upload_model = true;
        startAll(SdkOptions(), options);
        camera.uploadDevice().setBurnStep(50);
    }

    // Changes the version in a copy of the device's own record and writes it back, so the other
    // fields survive. The version text decides the chunk size and whether an aborted upgrade is
    // followed by a reboot, so a test can choose either behaviour with the same camera.
    void setVersion(KNetDevice &dev, const char *version)
    {
        KDevSrchUserData record = dev.getUserData();
        camwire::setFieldText(record.SoftwareVersion, version);
        dev.setUserData(record);
    }

    // The callback keeps a reference to steps, so that object must outlive the run. A null target
    // means the fixture's own device; the test with many threads passes one of its own devices
    // instead.
    KRetError upgrade(const QByteArray &image, Steps &steps, KNetDevice *target = nullptr)
    {
        KNetDevice &dev = target ? *target : *device;
        return dev.upgradeFirmware(
            image, [&steps](KUpgradeFirmwareStep s, unsigned v) { steps.add(s, v); }, 0);
    }
};

TEST_F(TavoUpgrade, UpgradeSendsThePayloadAndTheDeviceBurnsAndRestarts)
{
    connectDevice();
    // 200000 bytes make six full chunks of 32768 and a last one of 3392. The 544 header bytes of
    // the image are not part of this count; the camera records them separately.
    const std::vector<uint8_t> payload = testPayload(200000);
    const QByteArray image = checkedImage(payload);
    Steps steps;
    EXPECT_EQ(upgrade(image, steps), RetSuccess);

    const std::vector<int> codes = steps.codes();
    // The two slices below take three entries from the front and six from the end, so fewer than
    // nine would put their iterators out of range or make them overlap. The Uploading entries
    // between them are not compared, as their number depends on real time.
    ASSERT_GE(codes.size(), 9u);
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 3),
              (std::vector<int>{FirmUpRequest, RequestUploadData, StartUploadData}));
    EXPECT_EQ(std::vector<int>(codes.end() - 6, codes.end()),
              (std::vector<int>{UploadSuccess, RequestBurnData, StartBurnData, BurnStep, BurnStep, BurnFinish}));
    // The entry before BurnFinish is the last BurnStep, and it must carry 100, the value that
    // completes a burn.
    EXPECT_EQ(steps.list[steps.list.size() - 2].second, 100u);

    const std::vector<FakeUploadRecord> uploads = camera.uploadDevice().uploads();
    ASSERT_EQ(uploads.size(), 1u);
    const FakeUploadRecord &u = uploads[0];
    EXPECT_EQ(u.kind, FakeUploadKind::Firmware);
    EXPECT_EQ(u.header, image.left(544).toStdString());
    EXPECT_EQ(u.received, payload.size());
    EXPECT_EQ(u.crc, crcOf(payload));
    EXPECT_TRUE(u.verified);
    EXPECT_TRUE(u.ended);
    EXPECT_TRUE(u.rebooted);
    EXPECT_EQ(u.largestChunk, 32768u);
    EXPECT_EQ(device->getDevStatus(), DevIdle);
}

TEST_F(TavoUpgrade, ChunkSizeByFirmwareVersion)
{
    connectDevice();
    // The payload has to be longer than 32768 bytes, or the larger size could never show up as the
    // largest chunk. 70000 bytes go out as 18 chunks of at most 4096 or as 3 of at most 32768.
    const std::vector<uint8_t> payload = testPayload(70000, 2);
    const QByteArray image = checkedImage(payload);
    const struct {
        const char *version;
        uint32_t chunk;
    } cases[] = {{"V1.06.56", 4096}, {"V1.06.57", 32768}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].version);
        setVersion(*device, cases[i].version);
        Steps steps;
        EXPECT_EQ(upgrade(image, steps), RetSuccess);
        const auto uploads = camera.uploadDevice().uploads();
        // The camera keeps the records of earlier runs, so run i adds record i and the count grows
        // by one each time.
        ASSERT_EQ(uploads.size(), i + 1);
        EXPECT_EQ(uploads[i].largestChunk, cases[i].chunk);
        EXPECT_EQ(uploads[i].crc, crcOf(payload));
    }
}

TEST_F(TavoUpgrade, RefusedEndOfUploadAbortsWithoutBurn)
{
    connectDevice();
    FakeReply refused;
    refused.result = 119;
    // Only the closing request of the upload is refused, after the data has gone out. The run must
    // then report VerifyDataFail as its last step and close the session with a single
    // kFinishUpgrade.
    camera.setReply(kFinishUploadUpgradeData, refused);
    Steps steps;
    EXPECT_EQ(upgrade(checkedImage(testPayload(5000)), steps), RetFailed);
    EXPECT_EQ(steps.codes().back(), VerifyDataFail);
    EXPECT_EQ(commandMessages(kFinishUpgrade).size(), 1u);
    EXPECT_TRUE(camera.receivedWithId(0x4684).empty()); // no burn request
    EXPECT_EQ(camera.uploadDevice().rebootCount(), 0);  // 01.12.55 is not rebooted
    EXPECT_EQ(device->getDevStatus(), DevIdle);
}

TEST_F(TavoUpgrade, RefusedStartSendsNothingElse)
{
    connectDevice();
    FakeReply refused;
    refused.result = 119;
    camera.setReply(kStartUpgrade, refused);
    // At V1.06.20, below the 01.06.28 limit, an aborted session would be followed by a reboot.
    // With this version the test can tell that a refused start, which opened no session, triggers
    // neither the end request nor that treatment.
    setVersion(*device, "V1.06.20");
    Steps steps;
    EXPECT_EQ(upgrade(checkedImage(testPayload(5000)), steps), RetFailed);
    EXPECT_EQ(steps.codes(), (std::vector<int>{FirmUpRequest, FirmUpRequestFail}));
    EXPECT_TRUE(camera.receivedWithId(kFinishUpgrade).empty());
    EXPECT_TRUE(camera.receivedWithId(0x3A80).empty());
    EXPECT_EQ(device->getDevStatus(), DevIdle);
}

TEST_F(TavoUpgrade, ConnectionLostMidUploadIsAFailure)
{
    connectDevice();
    FakeReply drop;
    // The connection goes at the first data message, while most of the 100000 bytes are still
    // unsent. The test leaves open which steps are reported and rules out only the two that would
    // claim success.
    drop.mode = FakeReplyMode::DropConnection;
    camera.setReply(kUploadUpgradeData, drop);
    Steps steps;
    EXPECT_EQ(upgrade(checkedImage(testPayload(100000)), steps), RetFailed);
    for (int s : steps.codes()) {
        EXPECT_NE(s, UploadSuccess);
        EXPECT_NE(s, BurnFinish);
    }
    EXPECT_EQ(device->getDevStatus(), DevIdle);
}

// A camera whose burn never reports 100 (it stays at 101, or refuses every
// progress query) fails the run once the progress has stood still for the
// stall limit; the session is ended and the device is free again.
TEST_F(TavoUpgrade, BurnThatNeverReaches100FailsAfterTheStallLimit)
{
    const struct {
        const char *name;
        unsigned progress;
        bool refused;
        const char *last;
    } cases[] = {{"stays at 101", 101, false, "last progress 101: upgrade failed"},
                 {"refuses every query", 0, true, "last progress 0, the last "}};
    // This must come before the upgrades, because a run takes the process-wide limit when its
    // timing is constructed. At one poll a second, 1500 ms ends each case after a few polls
    // instead of after the default five minutes. The destructor restores the limit even when an
    // ASSERT leaves the test early.
    ScopedBurnStallLimit limit(1500);
    connectDevice();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        camera.uploadDevice().setBurnStuck(c.progress, c.refused);
        LogCapture capture;
        Steps steps;
        EXPECT_EQ(upgrade(checkedImage(testPayload(5000)), steps), RetFailed);
        // After the burn started, only its progress, and none when refused.
        const std::vector<int> codes = steps.codes();
        const auto started = std::find(codes.begin(), codes.end(), StartBurnData);
        ASSERT_NE(started, codes.end());
        const std::vector<int> after(started + 1, codes.end());
        // The expected list takes its length from the actual one, so this line proves only that
        // nothing but BurnStep followed the start. The next line checks whether there were any
        // reports at all.
        EXPECT_EQ(after, std::vector<int>(c.refused ? 0 : after.size(), BurnStep));
        EXPECT_EQ(after.empty(), c.refused);
        const QString prefix =
            QStringLiteral("(tvdvipl) burn on device %1 (").arg(QString::fromStdString(camera.address()));
        EXPECT_EQ(capture.count(prefix), 1) << qPrintable(capture.joined());
        EXPECT_EQ(capture.count(QString::fromLatin1(c.last)), 1) << qPrintable(capture.joined());
        const auto uploads = camera.uploadDevice().uploads();
        ASSERT_FALSE(uploads.empty());
        EXPECT_TRUE(uploads.back().burnStarted);
        EXPECT_TRUE(uploads.back().ended);
        EXPECT_FALSE(uploads.back().rebooted);
        EXPECT_EQ(device->getDevStatus(), DevIdle);
    }
}

TEST_F(TavoUpgrade, GuardsAnswerBeforeAnythingIsSent)
{
    // One collector serves all three calls, so the final check for an empty list covers each
    // refusal.
    Steps steps;
    // No command session yet.
    EXPECT_EQ(upgrade(checkedImage(testPayload(100)), steps), RetNotConnected);
    connectDevice();
    // An image shorter than its header says, and one shorter than a header.
    QByteArray image = checkedImage(testPayload(100));
    // The image passed its check while it was whole and loses a byte only now, so
    // upgradeFirmware() has to compare the length with the header again by itself.
    image.chop(1);
    EXPECT_EQ(upgrade(image, steps), RetInvalidParam);
    EXPECT_EQ(upgrade(QByteArray(100, 'x'), steps), RetInvalidParam);
    EXPECT_TRUE(steps.codes().empty());
    EXPECT_TRUE(camera.receivedWithId(kStartUpgrade).empty());
    EXPECT_EQ(device->getDevStatus(), DevIdle);
}

TEST_F(TavoUpgrade, ImportsConfigAndCustomFiles)
{
    connectDevice();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<uint8_t> config = testPayload(50000, 3);
    const std::vector<uint8_t> custom = testPayload(3000, 4);
    // The import calls take no path: they send the file that the last successful check of its kind
    // kept, so both files must be kept before the imports start.
    ASSERT_TRUE(keepFile(dir, filegen::Kind::Config, config));
    ASSERT_TRUE(keepFile(dir, filegen::Kind::Custom, custom));

    std::vector<int> kinds;
    std::vector<int> codes;
    auto progress = [&](int kind, KImportFileStep step, unsigned) {
        kinds.push_back(kind);
        codes.push_back(static_cast<int>(step));
    };
    EXPECT_EQ(device->importConfigFile(progress), RetSuccess);
    // The parentheses build a list of kinds.size() zeros, so each report of a configuration import
    // must carry kind 0. The custom import below must report 1 throughout.
    EXPECT_EQ(std::vector<int>(kinds.size(), 0), kinds);
    EXPECT_EQ(codes.back(), static_cast<int>(KImportFileStep::UploadSuccess));
    kinds.clear();
    EXPECT_EQ(device->importCustomFile(progress), RetSuccess);
    EXPECT_EQ(std::vector<int>(kinds.size(), 1), kinds);

    const auto uploads = camera.uploadDevice().uploads();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].kind, FakeUploadKind::File);
    // The records follow the order of the imports. The payloads differ in seed and length, so
    // sending the wrong kept file would show in the checksum.
    EXPECT_EQ(uploads[0].crc, crcOf(config));
    EXPECT_EQ(uploads[1].crc, crcOf(custom));
    for (const auto &u : uploads) {
        EXPECT_TRUE(u.verified);
        EXPECT_TRUE(u.ended);
        EXPECT_FALSE(u.rebooted);
    }
    EXPECT_EQ(device->getDevStatus(), DevIdle);
}

TEST_F(TavoUpgrade, ImportWithoutACheckedFileIsRefused)
{
    connectDevice();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Files an earlier test of this process kept are dropped first.
    ASSERT_NE(checkBadFile(dir, filegen::Kind::Config), RetSuccess);
    ASSERT_NE(checkBadFile(dir, filegen::Kind::Custom), RetSuccess);
    EXPECT_EQ(device->importConfigFile({}), RetInvalidParam);
    // A failed check drops the file kept before it.
    ASSERT_TRUE(keepFile(dir, filegen::Kind::Custom, testPayload(100)));
    EXPECT_NE(checkBadFile(dir, filegen::Kind::Custom), RetSuccess);
    EXPECT_EQ(device->importCustomFile({}), RetInvalidParam);
    EXPECT_TRUE(camera.receivedWithId(0x4880).empty());
    EXPECT_EQ(device->getDevStatus(), DevIdle);
}

TEST_F(TavoUpgrade, ThirtyTwoDevicesAtOnceEachOnItsOwnThread)
{
    constexpr int kDevices = 32;
    std::vector<std::unique_ptr<KNetDevice>> devices;
    // The devices connect one after another on the test thread; only the upgrades run in parallel.
    for (int i = 0; i < kDevices; ++i) {
        devices.push_back(makeDevice());
        connectDevice(devices.back().get());
    }
    const std::vector<uint8_t> payload = testPayload(80000, 5);
    const QByteArray image = checkedImage(payload);
    // Each thread writes only its own element, so no lock is needed, and the full size up front
    // means nothing is reallocated while threads run. The RetFailed start value makes a result
    // that was never stored count as a failure.
    std::vector<KRetError> results(kDevices, RetFailed);
    std::vector<Steps> steps(kDevices);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop variable moves on while the threads run. The
    // other captures are references, which stay valid because all threads are joined before those
    // locals go.
    for (int i = 0; i < kDevices; ++i)
        threads.emplace_back([&, i] { results[i] = upgrade(image, steps[i], devices[i].get()); });
    for (auto &t : threads)
        t.join();
    for (int i = 0; i < kDevices; ++i) {
        EXPECT_EQ(results[i], RetSuccess) << "device " << i;
        EXPECT_EQ(steps[i].codes().back(), BurnFinish) << "device " << i;
        EXPECT_EQ(devices[i]->getDevStatus(), DevIdle);
    }
    const auto uploads = camera.uploadDevice().uploads();
    ASSERT_EQ(uploads.size(), static_cast<std::size_t>(kDevices));
    // The order of the records depends on the threads, so they cannot be matched to devices. All
    // devices send the same payload, so one checksum fits every record.
    for (const auto &u : uploads) {
        EXPECT_EQ(u.crc, crcOf(payload));
        EXPECT_TRUE(u.rebooted);
    }
    // The sessions are closed here while the fixture's camera is still running; the device objects
    // themselves go at the end of the test body.
    for (auto &d : devices)
        d->disconnect();
}

} // namespace
