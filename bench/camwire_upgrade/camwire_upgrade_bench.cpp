// Upload speed of a firmware upgrade: a 16 MiB image sent by a TAVO device
// on the real tavolink to a fake TAVO camera on loopback, once with 4 KiB
// chunks (firmware 01.06.56) and once with 32 KiB chunks (01.06.57). Each
// chunk waits for its answer, so the ceiling is the stop-and-wait limit:
// chunk size divided by the round trip of an empty request on the same
// session. Prints MB/s, the limit and their ratio.
//
// The upload time runs from the start-upload answer (plus the fixed 500 ms
// pause after it) to the report of 100 % sent, so it covers the chunks only.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <QByteArray>

#include "fake_tavo_camera.h"
#include "filegen.h"
#include "knet_device.h"
#include "knetsdk.h"
#include "knetsdk_impl.h"
#include "tavo_device_impl.h"
#include "tavo_only_startup_calls.h"
#include "tavolink.h"

namespace
{

using Clock = std::chrono::steady_clock;
using quillet::test::FakeTavoCamera;
using quillet::test::FakeTavoOptions;

constexpr std::size_t kImageBytes = 16u * 1024 * 1024;
constexpr int kRoundTrips = 2000;
constexpr double kPauseAfterStartUploadS = 0.5;

bool startSdk()
{
    KNetSdkImpl *impl = KNetSdkImpl::instance();
    // Only the TAVO client runs: no search, no monitor, nothing off loopback.
    impl->setStartupCalls(quillet::test::tavoOnlyStartupCalls());
    return KNetSdk::Instance()->init("camwire-upgrade-bench", 8, 0, 1, 10000, 0, 1, 3, 5) == RetSuccess;
}

void setVersion(KNetDevice &device, const char *version)
{
    KDevSrchUserData record = device.getUserData();
    camwire::setFieldText(record.SoftwareVersion, version);
    device.setUserData(record);
}

// Mean round trip of an empty request on the device's command session, in s.
double emptyRoundTrip(void *handle)
{
    for (int i = 0; i < 200; ++i)
        TAVO_ClearCustomData(handle);
    const auto t0 = Clock::now();
    for (int i = 0; i < kRoundTrips; ++i)
        TAVO_ClearCustomData(handle);
    return std::chrono::duration<double>(Clock::now() - t0).count() / kRoundTrips;
}

// Seconds spent sending the chunks of one upgrade; negative on failure.
double timedUpgrade(KNetDevice &device, const QByteArray &image)
{
    Clock::time_point started{};
    Clock::time_point sent{};
    const KRetError rc = device.upgradeFirmware(
        image,
        [&](KUpgradeFirmwareStep step, unsigned value) {
            if (step == StartUploadData)
                started = Clock::now();
            if (step == Uploading && value == 100)
                sent = Clock::now();
        },
        0);
    if (rc != RetSuccess)
        return -1;
    return std::chrono::duration<double>(sent - started).count() - kPauseAfterStartUploadS;
}

} // namespace

int main()
{
    if (!startSdk()) {
        std::fprintf(stderr, "SDK start failed\n");
        return 1;
    }
    FakeTavoCamera camera;
    FakeTavoOptions options;
    options.upload_model = true;
    options.keep_upload_chunks = false;
    options.keepalive_interval_ms = 0;
    if (!camera.start(options)) {
        std::fprintf(stderr, "no loopback address for the fake camera\n");
        return 1;
    }
    camera.uploadDevice().setBurnStep(100);

    KNetDevice device(CmdProtoTavo, 1, 2);
    KDevSrchUserData record;
    camwire::setFieldText(record.SerialNo, "BENCH0001");
    camwire::setFieldText(record.Address, camera.address().c_str());
    record.ChannelNum = 1;
    record.StreamCount = 2;
    record.StreamNumPerChannel = 2;
    record.NetProtocolSet = 0x37;
    device.setUserData(record);
    device.setParam(QString::fromStdString(camera.address()), 8600);
    device.setUserName(QStringLiteral("admin"));
    device.setPassword(QStringLiteral("secret"));
    if (device.connect(3, 20) != RetSuccess ||
        !camera.waitFor([&] { return device.getConnectStatus() == ChannelConnected; }, 10000)) {
        std::fprintf(stderr, "connect failed\n");
        return 1;
    }
    auto impl = KNetSdkImpl::instance()->findDevice(device.deviceId());
    void *handle = impl ? impl->getConnectHandle() : nullptr;

    quillet::test::filegen::FileRecipe recipe;
    recipe.kind = quillet::test::filegen::Kind::Firmware;
    recipe.payload.resize(kImageBytes);
    for (std::size_t i = 0; i < recipe.payload.size(); ++i)
        recipe.payload[i] = static_cast<uint8_t>(i * 131 + (i >> 11));
    const std::vector<uint8_t> bytes = quillet::test::filegen::make(recipe);
    QByteArray image(reinterpret_cast<const char *>(bytes.data()), static_cast<int>(bytes.size()));
    if (KNetDevice::checkFirmwareFile(image) != RetSuccess) {
        std::fprintf(stderr, "image check failed\n");
        return 1;
    }

    std::printf("upgrade upload of %zu MiB to a loopback fake TAVO camera\n", kImageBytes >> 20);
    std::printf("%-10s %12s %14s %12s %16s %8s\n", "chunk", "rtt (us)", "upload (s)", "MB/s", "limit MB/s", "ratio");
    const struct {
        const char *version;
        int chunk;
    } runs[] = {{"V1.06.56", 4096}, {"V1.06.57", 32768}};
    int status = 0;
    for (const auto &run : runs) {
        setVersion(device, run.version);
        const double rtt = emptyRoundTrip(handle);
        const double seconds = timedUpgrade(device, image);
        if (seconds <= 0) {
            std::fprintf(stderr, "upgrade with %d-byte chunks failed\n", run.chunk);
            status = 1;
            continue;
        }
        const double mbps = static_cast<double>(kImageBytes) / seconds / 1e6;
        const double limit = static_cast<double>(run.chunk) / rtt / 1e6;
        std::printf("%-10d %12.1f %14.3f %12.1f %16.1f %8.2f\n", run.chunk, rtt * 1e6, seconds, mbps, limit,
                    mbps / limit);
    }
    const auto uploads = camera.uploadDevice().uploads();
    for (const auto &u : uploads) {
        if (!u.verified || !u.rebooted) {
            std::fprintf(stderr, "the fake did not take an upload whole\n");
            status = 1;
        }
    }
    device.disconnect();
    KNetSdkImpl::instance()->release();
    camera.stop();
    return status;
}
