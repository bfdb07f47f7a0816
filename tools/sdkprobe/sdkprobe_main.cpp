// sdkprobe: starts camwire's device SDK, runs LAN search passes and prints
// the merged search records, one line per camera.

#include <cstdio>
#include <cstdlib>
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

namespace
{

struct Options {
    int passes = 1;
    int waitMs = 3000;
    int mask = 5;
    int dedupMs = 10000;
    bool verbose = false;
    bool log = false;
};

void printUsage()
{
    std::printf("usage: sdkprobe [options]\n"
                "  --passes N     search passes (default 1, at most 100)\n"
                "  --wait MS      time to collect replies after each pass (default 3000, at most 60000)\n"
                "  --mask M       search mask: 0x1 LDRP broadcast, 0x4 LDRP sniffer (default 5)\n"
                "  --dedup MS     de-duplication window of the search cache (default 10000)\n"
                "  --verbose      print every record as it is reported\n"
                "  --log          write the SDK's log lines to standard error\n");
}

bool parseInt(const char *text, int low, int high, int *out)
{
    char *end = nullptr;
    const long v = std::strtol(text, &end, 0);
    if (end == text || *end != '\0' || v < low || v > high)
        return false;
    *out = static_cast<int>(v);
    return true;
}

bool parseOptions(int argc, char **argv, Options *o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--passes" && hasValue) {
            if (!parseInt(argv[++i], 1, 100, &o->passes))
                return false;
        } else if (a == "--wait" && hasValue) {
            if (!parseInt(argv[++i], 0, 60000, &o->waitMs))
                return false;
        } else if (a == "--mask" && hasValue) {
            if (!parseInt(argv[++i], 0, 0xFFFF, &o->mask))
                return false;
        } else if (a == "--dedup" && hasValue) {
            if (!parseInt(argv[++i], 0, 600000, &o->dedupMs))
                return false;
        } else if (a == "--verbose") {
            o->verbose = true;
        } else if (a == "--log") {
            o->log = true;
        } else {
            return false;
        }
    }
    return true;
}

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
    std::printf("%s%-31.31s  %-15.15s  %-31.31s  %s\n", prefix, r.SerialNo, r.Address, r.DeviceModel, sourceName(r));
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!parseOptions(argc, argv, &options)) {
        printUsage();
        return 2;
    }
    QCoreApplication app(argc, argv);

    ConsoleAppender console;
    if (options.log) {
        console.setCategoryFormat(QStringLiteral("[%{time}{HH:mm:ss.zzz}] [%{type:-5}][%{category:-6}] %{message}\n"));
        console.setDetailsLevel(Logger::Debug);
        cuteLogger->registerCategoryAppender(QStringLiteral("camwire"), &console);
    }

    KNetSdk *sdk = KNetSdk::Instance();
    // Without raw capture the SDK starts its UDP transports only.
    sdk->checkNpcap();

    std::map<std::string, KDevSrchUserData> merged;
    int reports = 0;
    QObject::connect(
        sdk, &KNetSdk::sig_deviceSrched, &app,
        [&](const KDevSrchUserData &r) {
            ++reports;
            merged[std::string(r.SerialNo, strnlen(r.SerialNo, sizeof(r.SerialNo)))] = r;
            if (options.verbose)
                printRecord("report ", r);
        },
        Qt::QueuedConnection);

    const KRetError rc = sdk->init(nullptr, 128, 1, 5, options.dedupMs, 0, 1, 3, options.mask);
    if (rc != RetSuccess) {
        std::fprintf(stderr, "sdkprobe: SDK start-up failed (%d)\n", static_cast<int>(rc));
        return 1;
    }

    for (int pass = 1; pass <= options.passes; ++pass) {
        const KRetError searched = sdk->lanSearchOnce();
        if (searched != RetSuccess)
            std::fprintf(stderr, "sdkprobe: search pass %d failed (%d)\n", pass, int(searched));
        QEventLoop loop;
        QTimer::singleShot(options.waitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    sdk->release();
    QCoreApplication::processEvents();
    if (options.log)
        cuteLogger->removeAppender(&console);

    std::printf("%-31s  %-15s  %-31s  %s\n", "serial", "address", "model", "source");
    for (const auto &entry : merged)
        printRecord("", entry.second);
    std::printf("%zu cameras, %d reports\n", merged.size(), reports);
    return 0;
}
