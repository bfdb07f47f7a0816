// Usage: camwire_upgrade_bench [repetitions, default 5]
//        camwire_upgrade_bench rtt [count]   (empty requests only, for strace -c -f)
//
// Upload speed of a firmware upgrade: an image sent by a TAVO device on the
// real tavolink to a fake TAVO camera on loopback, with 4 KiB chunks
// (firmware 01.06.56, a 16 MiB image: 4096 chunks) and with 32 KiB chunks
// (01.06.57, a 64 MiB image: 2048 chunks, so that the chunks' time is not a
// small rest of the fixed pause subtracted from it). Each chunk waits for
// its answer, so the floor is a stop-and-wait transfer: beside each upload,
// the same number of chunks of the same size sent over a plain loopback TCP
// connection, each answered by a 16-byte reply. Printed per chunk size:
// MB/s of both, their ratio and the time per chunk, and the empty-request
// round trip of the library beside a 16-byte raw TCP round trip. Every
// figure is min / median / max of interleaved repetitions.
//
// The upload time runs from the start-upload answer (plus the fixed 500 ms
// pause after it) to the report of 100 % sent, so it covers the chunks only.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

#include "../support/bench_stats.h"
#include "raw_tcp_stop_and_wait.h"

namespace
{

using Clock = std::chrono::steady_clock;
using quillet::test::FakeTavoCamera;
using quillet::test::FakeTavoOptions;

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
double emptyRoundTrip(void *handle, int count)
{
    for (int i = 0; i < 200; ++i)
        TAVO_ClearCustomData(handle);
    const auto t0 = Clock::now();
    for (int i = 0; i < count; ++i)
        TAVO_ClearCustomData(handle);
    return std::chrono::duration<double>(Clock::now() - t0).count() / count;
}

QByteArray makeImage(std::size_t bytes)
{
    quillet::test::filegen::FileRecipe recipe;
    recipe.kind = quillet::test::filegen::Kind::Firmware;
    recipe.payload.resize(bytes);
    for (std::size_t i = 0; i < recipe.payload.size(); ++i)
        recipe.payload[i] = static_cast<uint8_t>(i * 131 + (i >> 11));
    const std::vector<uint8_t> file = quillet::test::filegen::make(recipe);
    return QByteArray(reinterpret_cast<const char *>(file.data()), static_cast<int>(file.size()));
}

struct Figures {
    std::vector<double> libraryMb, rawMb, ratio, libraryChunkUs, rawChunkUs, libraryRttUs, rawRttUs;
};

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

int main(int argc, char **argv)
{
    int repetitions = 5;
    int rttOnly = 0;
    if (argc > 1 && std::strcmp(argv[1], "rtt") == 0) {
        rttOnly = argc > 2 ? std::atoi(argv[2]) : 20000;
        if (rttOnly < 1 || rttOnly > 1000000 || argc > 3) {
            std::fprintf(stderr, "usage: %s [repetitions 3..50] | rtt [count 1..1000000]\n", argv[0]);
            return 2;
        }
    } else if (argc > 1) {
        repetitions = std::atoi(argv[1]);
        if (repetitions < 3 || repetitions > 50 || argc > 2) {
            std::fprintf(stderr, "usage: %s [repetitions 3..50] | rtt [count 1..1000000]\n", argv[0]);
            return 2;
        }
    }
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
    auto handleOf = [&]() -> void * {
        auto impl = KNetSdkImpl::instance()->findDevice(device.deviceId());
        return impl ? impl->getConnectHandle() : nullptr;
    };
    int status = 0;
    if (rttOnly > 0) {
        const double rtt = emptyRoundTrip(handleOf(), rttOnly);
        const double raw = bench::rawTcpStopAndWait(16, rttOnly) / rttOnly;
        std::printf("%d empty requests: %.1f us each; raw TCP 16-byte round trip %.1f us\n", rttOnly, rtt * 1e6,
                    raw * 1e6);
    }

    const struct {
        const char *version;
        int chunk;
        std::size_t imageBytes;
    } runs[] = {{"V1.06.56", 4096, 16u << 20}, {"V1.06.57", 32768, 64u << 20}};
    std::vector<QByteArray> images;
    for (const auto &run : runs) {
        images.push_back(rttOnly > 0 ? QByteArray() : makeImage(run.imageBytes));
        if (rttOnly == 0 && KNetDevice::checkFirmwareFile(images.back()) != RetSuccess) {
            std::fprintf(stderr, "image check failed\n");
            return 1;
        }
    }
    Figures figures[2];
    for (int rep = 0; rep < (rttOnly > 0 ? 0 : repetitions); ++rep) {
        for (std::size_t r = 0; r < 2; ++r) {
            const auto &run = runs[r];
            if (!camera.waitFor([&] { return device.getConnectStatus() == ChannelConnected; }, 10000)) {
                std::fprintf(stderr, "the device did not connect again\n");
                return 1;
            }
            setVersion(device, run.version);
            const double rtt = emptyRoundTrip(handleOf(), kRoundTrips);
            const double rawRtt = bench::rawTcpStopAndWait(16, kRoundTrips) / kRoundTrips;
            const double seconds = timedUpgrade(device, images[r]);
            const int chunks = static_cast<int>(run.imageBytes / static_cast<std::size_t>(run.chunk));
            const double raw = bench::rawTcpStopAndWait(static_cast<std::size_t>(run.chunk), chunks);
            if (seconds <= 0 || raw <= 0) {
                std::fprintf(stderr, "upload with %d-byte chunks failed\n", run.chunk);
                status = 1;
                continue;
            }
            Figures &f = figures[r];
            f.libraryMb.push_back(double(run.imageBytes) / seconds / 1e6);
            f.rawMb.push_back(double(run.imageBytes) / raw / 1e6);
            f.ratio.push_back(raw / seconds);
            f.libraryChunkUs.push_back(seconds / chunks * 1e6);
            f.rawChunkUs.push_back(raw / chunks * 1e6);
            f.libraryRttUs.push_back(rtt * 1e6);
            f.rawRttUs.push_back(rawRtt * 1e6);
        }
    }
    if (rttOnly == 0) {
        std::printf("upgrade upload to a loopback fake TAVO camera beside raw TCP stop-and-wait, %d interleaved "
                    "repetitions\n",
                    repetitions);
        for (std::size_t r = 0; r < 2; ++r) {
            const Figures &f = figures[r];
            std::printf("%d-byte chunks, %zu MiB image (%zu chunks)\n", runs[r].chunk, runs[r].imageBytes >> 20,
                        runs[r].imageBytes / static_cast<std::size_t>(runs[r].chunk));
            bench::printSpread("upload / raw TCP stop-and-wait", f.ratio, "(1 = the floor)", "%.3f");
            bench::printSpread("upload MB/s                   ", f.libraryMb, "MB/s", "%.1f");
            bench::printSpread("raw TCP stop-and-wait MB/s    ", f.rawMb, "MB/s", "%.1f");
            bench::printSpread("upload, per chunk             ", f.libraryChunkUs, "us", "%.1f");
            bench::printSpread("raw TCP, per chunk            ", f.rawChunkUs, "us", "%.1f");
            bench::printSpread("library empty request         ", f.libraryRttUs, "us", "%.1f");
            bench::printSpread("raw TCP 16-byte round trip    ", f.rawRttUs, "us", "%.1f");
        }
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
