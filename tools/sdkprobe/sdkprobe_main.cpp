// sdkprobe: starts camwire's device SDK, runs LAN search passes and prints
// the merged search records, one line per camera.

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "ConsoleAppender.h"
#include "Logger.h"
#include "knetsdk.h"
#include "sdkprobe_options.h"
#include "search_error_watch.h"

namespace
{

constexpr int kReadyRetryMs = 250;

// Both LDRP transports report under one source value; a subSource of 4 is printed as raw and any
// other as broadcast.
const char *sourceName(const KDevSrchUserData &r)
{
    switch (r.source) {
    case SourceTavoBroadcast:
        return "tavo-broadcast";
    case SourceTavoMulticast:
        return "tavo-multicast";
    case SourceTavoRawEthernet:
        return "tavo-raw";
    case SourceLdrp:
        return r.subSource == 4 ? "ldrp-raw" : "ldrp-broadcast";
    case SourceOnvif:
        return "onvif";
    default:
        return "unknown";
    }
}

void printRecord(const char *prefix, const KDevSrchUserData &r)
{
    // The precision cuts each field as well as padding it, and also limits how many bytes are
    // read. The widths 31, 15 and 31 match the heading line that main prints, so change both
    // together.
    std::printf("%s%-31.31s  %-15.15s  %-31.31s  %s\n", prefix, r.SerialNo, r.Address, r.DeviceModel, sourceName(r));
}

// Runs the event loop for `ms`, so that queued search records arrive.
void collectFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// One search pass; the SDK's search errors of this pass, empty when it went out.
QStringList searchOnce(KNetSdk *sdk, SearchErrorWatch *watch)
{
    // The reset comes first so that the list holds this pass's errors alone. A pass can fail in
    // two ways, by a logged error or by the return code, and either one leaves the list non-empty,
    // which is what callers test.
    watch->reset();
    const KRetError rc = sdk->lanSearchOnce();
    QStringList errors = watch->errors();
    if (rc != RetSuccess)
        errors.prepend(QStringLiteral("search call returned %1").arg(static_cast<int>(rc)));
    return errors;
}

} // namespace

int main(int argc, char **argv)
{
    sdkprobe::Options options;
    std::string error;
    switch (sdkprobe::parseOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
    case sdkprobe::ParseResult::Help:
        sdkprobe::printUsage();
        return 0;
    case sdkprobe::ParseResult::Refused:
        std::fprintf(stderr, "sdkprobe: %s (see sdkprobe --help)\n", error.c_str());
        return 2;
    case sdkprobe::ParseResult::Run:
        break;
    }
    QCoreApplication app(argc, argv);

    ConsoleAppender console;
    if (options.log) {
        console.setCategoryFormat(QStringLiteral("[%{time}{HH:mm:ss.zzz}] [%{type:-5}][%{category:-6}] %{message}\n"));
        console.setDetailsLevel(Logger::Debug);
        cuteLogger->registerCategoryAppender(QStringLiteral("camwire"), &console);
    }
    SearchErrorWatch watch;
    // Registered whether or not --log is given, because searchOnce relies on it to notice passes
    // that did not go out.
    cuteLogger->registerCategoryAppender(QStringLiteral("camwire"), &watch);

    KNetSdk *sdk = KNetSdk::Instance();
    // Without raw capture the SDK starts its UDP transports only.
    if (!sdk->checkNpcap())
        std::fprintf(stderr,
                     "sdkprobe: raw Ethernet is off: this process may not capture raw frames (needs "
                     "CAP_NET_RAW: run as root, or setcap cap_net_raw+ep on sdkprobe); searching by UDP only\n");

    // Keyed by serial number, so a camera that answers by several transports or in several passes
    // keeps one entry, holding its latest report. The map's order also sorts the printed table by
    // serial.
    std::map<std::string, KDevSrchUserData> merged;
    int reports = 0;
    // The queued connection runs the lambda on the main thread, and only while events are
    // processed there. That is why `merged` and `reports` need no lock, and why waits go through
    // collectFor rather than a sleep.
    QObject::connect(
        sdk, &KNetSdk::sig_deviceSrched, &app,
        [&](const KDevSrchUserData &r) {
            ++reports;
            // strnlen stops at the array's size, so a serial that fills the field without a
            // terminator is still read within bounds.
            merged[std::string(r.SerialNo, strnlen(r.SerialNo, sizeof(r.SerialNo)))] = r;
            if (options.verbose)
                printRecord("report ", r);
        },
        Qt::QueuedConnection);

    const KRetError rc = sdk->init(nullptr, 128, 1, 5, options.dedupMs, 0, 1, 3, options.mask);
    if (rc != RetSuccess) {
        std::fprintf(stderr, "sdkprobe: SDK start-up failed (%d)\n", static_cast<int>(rc));
        cuteLogger->removeAppender(&watch);
        return 1;
    }

    // The SDK's LAN service opens its sockets per network card on its own
    // threads after start-up; a pass before that sends nothing. The first
    // pass is repeated until it goes out, within --ready.
    int failedPasses = 0;
    QElapsedTimer readyTimer;
    readyTimer.start();
    QStringList errors = searchOnce(sdk, &watch);
    // The time is checked before each wait, so the last try can come after the limit: with --ready
    // 100, a first pass that fails at once is followed by a 250 ms wait and one more try, and then
    // the loop ends.
    while (!errors.isEmpty() && readyTimer.elapsed() < options.readyMs) {
        collectFor(kReadyRetryMs);
        errors = searchOnce(sdk, &watch);
    }
    // A service that never got ready counts as one failed pass, however many tries were made. The
    // run still goes on to the later passes, but will end with status 1.
    if (!errors.isEmpty()) {
        std::fprintf(stderr, "sdkprobe: the SDK's LAN service was not ready within %d ms (%s)\n", options.readyMs,
                     qUtf8Printable(errors.join(QStringLiteral("; "))));
        ++failedPasses;
    } else if (options.verbose) {
        std::printf("LAN service ready after %lld ms\n", static_cast<long long>(readyTimer.elapsed()));
    }
    collectFor(options.waitMs);

    // Starts at 2 because the loop above already made the first pass: --passes 1 skips this loop,
    // and --passes 3 runs it twice. These passes are not retried.
    for (int pass = 2; pass <= options.passes; ++pass) {
        errors = searchOnce(sdk, &watch);
        if (!errors.isEmpty()) {
            std::fprintf(stderr, "sdkprobe: search pass %d failed (%s)\n", pass,
                         qUtf8Printable(errors.join(QStringLiteral("; "))));
            ++failedPasses;
        }
        collectFor(options.waitMs);
    }
    sdk->release();
    // Delivers the records still queued when the SDK was released, so that they are in the table
    // printed below.
    QCoreApplication::processEvents();
    cuteLogger->removeAppender(&watch);
    if (options.log)
        cuteLogger->removeAppender(&console);

    std::printf("%-31s  %-15s  %-31s  %s\n", "serial", "address", "model", "source");
    for (const auto &entry : merged)
        printRecord("", entry.second);
    std::printf("%zu cameras, %d reports\n", merged.size(), reports);
    // Tested after the table is printed and before the empty check: a run that found cameras still
    // shows them, yet ends with status 1 if one of its passes failed.
    if (failedPasses > 0) {
        std::fprintf(stderr, "sdkprobe: %d of %d search passes failed\n", failedPasses, options.passes);
        return 1;
    }
    if (merged.empty()) {
        std::fprintf(stderr, "sdkprobe: no camera answered\n");
        return 1;
    }
    return 0;
}
