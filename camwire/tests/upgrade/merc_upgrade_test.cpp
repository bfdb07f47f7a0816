// Firmware upgrade and file import of MERC devices through the real MERC
// client library against the fake MERC device's upload model on loopback.

#include <vector>

#include "../merc/merc_device_fixture.h"
#include "upgrade_files.h"

namespace
{

using namespace merc_device_test;
using namespace upgrade_test;
using quillet::test::FakeUploadKind;

// Runs the MERC device fixture with the fake's upload model switched on, so tests can compare what
// the device reports with what the fake received. Uploads pile up in the fake over a test, while
// the received commands can be cleared between runs.
class MercUpgrade : public MercDeviceTest
{
  protected:
    FakeMercDevice::Options fakeOptions() const override
    {
        FakeMercDevice::Options options;
        options.uploadModel = true;
        return options;
    }

    // Heartbeat changes the device received, as (interval, count).
    std::vector<std::pair<int, int>> heartbeats() const
    {
        std::vector<std::pair<int, int>> out;
        for (const auto &r : fake_->received())
            if (r.command == wire::CmdSetHeartbeat)
                out.emplace_back(r.arg1, r.arg2);
        return out;
    }
};

TEST_F(MercUpgrade, UpgradeOnOldFirmwareSendsThePayloadWithTheLongerHeartbeat)
{
    device_.setUserData(mercRecord("V1.12.54"));
    connectDevice();
    // Drops the commands sent while connecting, so the heartbeat and order checks below see only
    // the upgrade's own traffic.
    fake_->clearReceived();
    // 150000 bytes make four full chunks of 32768 and a last one of 18928, so the largest chunk
    // seen is the full size.
    const std::vector<uint8_t> payload = testPayload(150000, 7);
    const QByteArray image = checkedImage(payload);
    std::vector<int> codes;
    EXPECT_EQ(device_.upgradeFirmware(
                  image, [&](KUpgradeFirmwareStep s, unsigned) { codes.push_back(s); }, 0),
              RetSuccess);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), FirmUpRequest);
    EXPECT_EQ(codes.back(), BurnFinish);

    const auto uploads = fake_->uploadDevice().uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].kind, FakeUploadKind::Firmware);
    // Checksum and length are those of the bare payload: what checkedImage adds around it must not
    // reach the device.
    EXPECT_EQ(uploads[0].crc, crcOf(payload));
    EXPECT_EQ(uploads[0].received, payload.size());
    EXPECT_EQ(uploads[0].largestChunk, 32768u);
    EXPECT_TRUE(uploads[0].rebooted);
    // Interval times count grows from 5 * 4 = 20 to 20 * 3 = 60 for the upload, then returns to
    // 20.
    EXPECT_EQ(heartbeats(), (std::vector<std::pair<int, int>>{{20, 3}, {5, 4}}));
    // The longer heartbeat comes before the start request, the usual one
    // right after the burn request.
    std::vector<uint16_t> order;
    for (const auto &r : fake_->received())
        if (r.command == wire::CmdSetHeartbeat || r.command == wire::CmdOtaStart ||
            r.command == wire::CmdOtaStartProgram || r.command == wire::CmdOtaGetProgramProgress)
            order.push_back(r.command);
    // Progress may be asked for a varying number of times, so only the first five commands are
    // compared.
    ASSERT_GE(order.size(), 5u);
    EXPECT_EQ(std::vector<uint16_t>(order.begin(), order.begin() + 5),
              (std::vector<uint16_t>{wire::CmdSetHeartbeat, wire::CmdOtaStart, wire::CmdOtaStartProgram,
                                     wire::CmdSetHeartbeat, wire::CmdOtaGetProgramProgress}));
    EXPECT_EQ(device_.getDevStatus(), DevIdle);
}

// A device whose burn stays at 101 (which libmerc refuses as a bad reply)
// fails the run after the stall limit, as on TAVO, and its upgrade session
// is ended.
TEST_F(MercUpgrade, BurnStuckAt101FailsAfterTheStallLimit)
{
    // Must be in force before the upgrade starts; it shortens the wait for a burn that makes no
    // progress.
    ScopedBurnStallLimit limit(1500);
    device_.setUserData(mercRecord("V1.12.55"));
    connectDevice();
    fake_->uploadDevice().setBurnStuck(101);
    LogCapture capture;
    std::vector<int> codes;
    EXPECT_EQ(device_.upgradeFirmware(
                  checkedImage(testPayload(5000)), [&](KUpgradeFirmwareStep s, unsigned) { codes.push_back(s); }, 0),
              RetFailed);
    ASSERT_FALSE(codes.empty());
    // The burn was started but never reported as finished, so the start stays the last step the
    // caller hears of.
    EXPECT_EQ(codes.back(), StartBurnData);
    const QString prefix =
        QStringLiteral("(mcdvipl) burn on device %1 (").arg(QString::fromStdString(fake_->address()));
    EXPECT_EQ(capture.count(prefix), 1) << qPrintable(capture.joined());
    // The refused 101 replies do not count as progress, so the log still gives 0 as the last
    // value.
    EXPECT_EQ(capture.count(QStringLiteral("last progress 0, the last ")), 1) << qPrintable(capture.joined());
    const auto uploads = fake_->uploadDevice().uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_TRUE(uploads[0].ended);
    EXPECT_FALSE(uploads[0].rebooted);
    EXPECT_EQ(device_.getDevStatus(), DevIdle);
}

TEST_F(MercUpgrade, CurrentFirmwareKeepsItsHeartbeatAndChunkSizeFollowsTheVersion)
{
    connectDevice();
    const std::vector<uint8_t> payload = testPayload(40000, 8);
    const QByteArray image = checkedImage(payload);
    const struct {
        const char *version;
        uint32_t chunk;
    } cases[] = {{"V1.06.56", 4096}, {"V1.12.55", 32768}};
    // The version is read anew for each upgrade: changing the record between rounds is enough,
    // without a new connection. The 40000 bytes go out as ten chunks of at most 4096 in the first
    // round and as two of at most 32768 in the second.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].version);
        device_.setUserData(mercRecord(cases[i].version));
        fake_->clearReceived();
        EXPECT_EQ(device_.upgradeFirmware(image, {}, 0), RetSuccess);
        const auto uploads = fake_->uploadDevice().uploads();
        // Clearing the received commands does not clear the uploads, so round i finds its own at
        // index i.
        ASSERT_EQ(uploads.size(), i + 1);
        EXPECT_EQ(uploads[i].largestChunk, cases[i].chunk);
        EXPECT_EQ(uploads[i].crc, crcOf(payload));
        // Chunk size tells the two rows apart here, but it does not decide the heartbeat in
        // general: V1.12.54 uses 32768 and still gets the longer one.
        EXPECT_EQ(heartbeats().empty(), cases[i].chunk == 32768u);
    }
}

TEST_F(MercUpgrade, RefusedHeartbeatChangeAnswers11AndSendsNothing)
{
    device_.setUserData(mercRecord("V1.12.54"));
    connectDevice();
    FakeMercDevice::Script refused;
    refused.result = 119;
    // The heartbeat change is the first command of an upgrade on this firmware, so refusing it
    // stops the run before any step is reported or upload begun.
    fake_->script(wire::CmdSetHeartbeat, refused);
    std::vector<int> codes;
    EXPECT_EQ(device_.upgradeFirmware(
                  checkedImage(testPayload(100)), [&](KUpgradeFirmwareStep s, unsigned) { codes.push_back(s); }, 0),
              RetDeviceError);
    EXPECT_TRUE(codes.empty());
    EXPECT_TRUE(fake_->uploadDevice().uploads().empty());
    EXPECT_EQ(device_.getDevStatus(), DevIdle);
}

TEST_F(MercUpgrade, RefusedEndOfImportUploadIsAFailure)
{
    connectDevice();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<uint8_t> custom = testPayload(9000, 9);
    // The import call takes no path; the file has to be stored beforehand under the kind it looks
    // up.
    ASSERT_TRUE(keepFile(dir, filegen::Kind::Custom, custom));
    std::vector<int> codes;
    auto progress = [&](int kind, KImportFileStep step, unsigned) {
        // Custom files are reported as kind 1 in every progress call, in the successful and the
        // failing run alike.
        EXPECT_EQ(kind, 1);
        codes.push_back(static_cast<int>(step));
    };
    EXPECT_EQ(device_.importCustomFile(progress), RetSuccess);
    EXPECT_EQ(codes.back(), static_cast<int>(KImportFileStep::UploadSuccess));
    auto uploads = fake_->uploadDevice().uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].crc, crcOf(custom));
    EXPECT_TRUE(uploads[0].verified);

    FakeMercDevice::Script refused;
    refused.result = 119;
    // Only the closing command is refused, so the data itself still goes out; the run must
    // nevertheless end with VerifyDataFail and not report success.
    fake_->script(wire::CmdFileUploadStopTransfer, refused);
    codes.clear();
    EXPECT_EQ(device_.importCustomFile(progress), RetFailed);
    EXPECT_EQ(codes.back(), static_cast<int>(KImportFileStep::VerifyDataFail));
    uploads = fake_->uploadDevice().uploads();
    // The first import's upload is still listed, so the failed one is the second entry.
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_TRUE(uploads[1].ended); // the import session was closed
    EXPECT_EQ(device_.getDevStatus(), DevIdle);
}

} // namespace
