// Search-reply parses per second, the serial-number peek and the cache's
// recall of a repeated reply per second, settings-body builds per second,
// and the time to read a 1 MiB day-record reply.
// Usage: camwire_parse_bench [seconds per sample, default 0.3] [samples, default 7]
//
// Every figure is sampled several times, the figures interleaved (one sample
// of each, then the next round), and printed as min / median / max, so that
// a change in machine load shows as spread rather than as a wrong figure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "camwire_log.h"
#include "kmessage_parse.h"
#include "knetsdk_search_cache.h"

namespace
{

using Clock = std::chrono::steady_clock;

// The adjacent raw literals join into one JSON object with no line breaks inside. The parse, peek
// and recall figures all work on these same bytes, so their rates can be set against each other.
const std::string kReply =
    R"({"DeviceType":"IPC","SerialNo":"SN0001","CloudID":"C1","DeviceModel":"QC-100","DeviceName":"cam",)"
    R"("DHCP":1,"Address":"198.18.0.2","Submask":"255.255.255.0","GateWay":"198.18.0.1","DNS":"198.18.0.1",)"
    R"("MAC":"00:11:22:33:44:55","SoftwareVersion":"V1.12.55","QWTEnable":0,"IPAdaptive":0,"LampType":1,)"
    R"("DayNightSwitch":0,"P2PEnable":1,"P2PPID":"PID","P2PQRCode":"http://example.invalid/qr","DeviceRunTime":3600,)"
    R"("EthSupport":1,"NetInterface":"eth0","RTSPPort":554,"HTTPPort":80,"StreamCount":2,"NetProtocolSet":55,)"
    R"("Status":5,"StreamNumPerChannel":2,"ChannelNum":1,"MERPVersion":65537})";

// Calls fn in whole batches until the deadline and returns calls per second. The clock is read
// once per batch, which spreads its cost over 100 calls by default; a slow fn should pass a
// smaller batch, because the deadline is not looked at inside one.
template <typename Fn> double perSecond(double seconds, Fn &&fn, int batch = 100)
{
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    long count = 0;
    const auto start = Clock::now();
    while (Clock::now() < end) {
        for (int i = 0; i < batch; ++i)
            fn();
        count += batch;
    }
    // The last batch runs past the deadline, so the rate is taken over the time really spent and
    // not over the time asked for.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    return static_cast<double>(count) / elapsed;
}

// A day-record reply of about `bytes` bytes: fragments of one minute each.
std::string dayReply(std::size_t bytes)
{
    // Each entry is 59 characters, plus a comma from the second on, so the list holds 60n - 1
    // bytes after n entries. For 1 MiB (1048576 bytes) the loop stops at n = 17477, and the
    // 96-byte entry buffer has room to spare.
    std::string list;
    int minute = 0;
    while (list.size() < bytes) {
        char entry[96];
        // Wraps after a day to keep the hour within 00 to 23: minute 1440 starts again at 00:00,
        // so a long list repeats the same times under the same date.
        const int begin = minute % (24 * 60);
        // The last minute of the day ends where it begins, since 23:59 plus one would print the
        // hour as 24.
        const int end = begin + 1 == 24 * 60 ? begin : begin + 1;
        std::snprintf(entry, sizeof entry, R"(%s{"BeginTime":"20240105T%02d%02d00","EndTime":"20240105T%02d%02d00"})",
                      list.empty() ? "" : ",", begin / 60, begin % 60, end / 60, end % 60);
        list += entry;
        ++minute;
    }
    // minute has been raised once per entry, so it is also the number of entries in the list.
    return R"({"SumNum":)" + std::to_string(minute) + R"(,"VodList":[)" + list + "]}";
}

// One line of the result table. sample returns a value already in `unit`, which may be a time
// instead of a rate, and values gathers one such result per round.
struct Figure {
    Figure(const char *n, const char *u, std::function<double(double)> s) : name(n), unit(u), sample(std::move(s)) {}
    const char *name;
    const char *unit;
    std::function<double(double)> sample; // one sample of `seconds`
    std::vector<double> values;
};

// Takes a copy because it sorts, which leaves the caller's values in round order. The list must
// not be empty. With an even count the two middle values are averaged: 1, 2, 3, 10 gives 2.5.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool parseNumber(const char *text, double low, double high, double *value)
{
    char *end = nullptr;
    const double v = std::strtod(text, &end);
    // The whole text has to be a number, so "5x" and an empty string are refused. The range test
    // is written as a negation so that NaN, which strtod accepts, fails it too. On refusal *value
    // keeps the caller's default.
    if (end == text || *end != '\0' || !(v >= low && v <= high))
        return false;
    *value = v;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    double seconds = 0.3;
    // A double only because parseNumber writes one; the casts below drop a fraction, so 7.5 means
    // 7 rounds.
    double samples = 7;
    if (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::printf("usage: %s [seconds per sample (0.01..60), default 0.3] [samples (5..99), default 7]\n", argv[0]);
        return 0;
    }
    if (argc > 3 || (argc > 1 && !parseNumber(argv[1], 0.01, 60, &seconds)) ||
        (argc > 2 && !parseNumber(argv[2], 5, 99, &samples))) {
        std::fprintf(stderr, "camwire_parse_bench: bad argument %s\n", argc > 3 ? argv[3] : argv[argc > 2 ? 2 : 1]);
        return 2;
    }
    // Raised by the setup and by the lambdas below, and turned into the exit status at the end.
    long failures = 0;

    KOSDPara osd;
    osd.enable = 1;
    osd.textEnable = 1;
    std::strcpy(osd.text, "Gate 4");
    KGB28181Para gb;
    gb.sipServerId = QStringLiteral("34020000002000000001");
    gb.sipUserPwd = QStringLiteral("12345678");
    // Shared by both body builders. The figures run one after another on one thread, so each build
    // may overwrite the last.
    char buf[KMessageParse::kBodyBufferSize];

    // The cache holds the reply's camera, stored from this very body.
    KSearchCache cache([] { return uint64_t{1000}; });
    {
        KDevSrchUserData d;
        if (KMessageParse::parseLanSearchData(kReply.data(), static_cast<int>(kReply.size()), d) != 0)
            ++failures;
        cache.mergeTavo(d, 1, nullptr, 0, kReply.data(), static_cast<int>(kReply.size()));
    }

    // Built once, before sampling starts, so that only the parsing is timed.
    const std::string day = dayReply(1 << 20);
    int fragments = 0;

    // The lambdas capture the locals of main by reference, so the inputs, the cache and the
    // counters must stay alive as long as the figures are sampled.
    std::vector<Figure> figures;
    figures.push_back(
        {"search reply parses", "per s", [&](double s) {
             return perSecond(s, [&] {
                 // A new record for every call, so its construction is part of the measured time,
                 // here and in the recall figure.
                 KDevSrchUserData d;
                 if (KMessageParse::parseLanSearchData(kReply.data(), static_cast<int>(kReply.size()), d) != 0)
                     ++failures;
             });
         }});
    figures.push_back({"search reply serial peeks", "per s", [&](double s) {
                           return perSecond(s, [&] {
                               char serial[sizeof(KDevSrchUserData::SerialNo)];
                               if (!KMessageParse::peekSearchSerialNo(kReply.data(), static_cast<int>(kReply.size()),
                                                                      serial, sizeof serial))
                                   ++failures;
                           });
                       }});
    figures.push_back({"repeated replies recalled from the cache", "per s", [&](double s) {
                           return perSecond(s, [&] {
                               KDevSrchUserData d;
                               if (!cache.recallParsed(kReply.data(), static_cast<int>(kReply.size()), d))
                                   ++failures;
                           });
                       }});
    figures.push_back({"OSD body builds", "per s", [&](double s) {
                           return perSecond(s, [&] {
                               if (KMessageParse::buildOSD(osd, true, buf, sizeof buf) <= 0)
                                   ++failures;
                           });
                       }});
    figures.push_back({"GB28181 body builds", "per s", [&](double s) {
                           return perSecond(s, [&] {
                               if (KMessageParse::buildGB28181(gb, buf, sizeof buf) <= 0)
                                   ++failures;
                           });
                       }});
    figures.push_back(
        {"1 MiB day-record reply parse", "ms", [&](double s) {
             // A batch of one, as a hundred parses of a 1 MiB body between two looks at the clock
             // could run far past the sample time. The rate is then turned into time per parse:
             // 200 per second becomes 5 ms.
             const double rate = perSecond(
                 s,
                 [&] {
                     VodQueryDayResult result;
                     if (KMessageParse::parseVodQueryDayResult(day.data(), static_cast<int>(day.size()), result) != 0)
                         ++failures;
                     fragments = result.fragments.size();
                 },
                 1);
             return 1000.0 / rate;
         }});

    for (int round = 0; round < static_cast<int>(samples); ++round)
        for (Figure &f : figures)
            f.values.push_back(f.sample(seconds));

    std::printf("%d samples of %.2f s per figure (day-record reply: %d fragments)\n", static_cast<int>(samples),
                seconds, fragments);
    std::printf("%-42s %12s %12s %12s  %s\n", "figure", "min", "median", "max", "unit");
    for (const Figure &f : figures) {
        const auto range = std::minmax_element(f.values.begin(), f.values.end());
        std::printf("%-42s %12.1f %12.1f %12.1f  %s\n", f.name, *range.first, median(f.values), *range.second, f.unit);
    }
    // The table is printed even after failures, but failed calls count in the rates as well, so
    // the figures mean little when this line appears.
    if (failures != 0) {
        std::printf("failures: %ld\n", failures);
        return 1;
    }
    return 0;
}
