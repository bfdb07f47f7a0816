// Search-reply parses per second, settings-body builds per second, and the
// time to read a 1 MiB day-record reply.
// Usage: camwire_parse_bench [seconds per figure, default 1]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "camwire_log.h"
#include "kmessage_parse.h"

namespace
{

using Clock = std::chrono::steady_clock;

const std::string kReply =
    R"({"DeviceType":"IPC","SerialNo":"SN0001","CloudID":"C1","DeviceModel":"QC-100","DeviceName":"cam",)"
    R"("DHCP":1,"Address":"198.18.0.2","Submask":"255.255.255.0","GateWay":"198.18.0.1","DNS":"198.18.0.1",)"
    R"("MAC":"00:11:22:33:44:55","SoftwareVersion":"V1.12.55","QWTEnable":0,"IPAdaptive":0,"LampType":1,)"
    R"("DayNightSwitch":0,"P2PEnable":1,"P2PPID":"PID","P2PQRCode":"http://example.invalid/qr","DeviceRunTime":3600,)"
    R"("EthSupport":1,"NetInterface":"eth0","RTSPPort":554,"HTTPPort":80,"StreamCount":2,"NetProtocolSet":55,)"
    R"("Status":5,"StreamNumPerChannel":2,"ChannelNum":1,"MERPVersion":65537})";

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
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    return static_cast<double>(count) / elapsed;
}

// A day-record reply of about `bytes` bytes: fragments of one minute each.
std::string dayReply(std::size_t bytes)
{
    std::string list;
    int minute = 0;
    while (list.size() < bytes) {
        char entry[96];
        const int begin = minute % (24 * 60);
        const int end = begin + 1 == 24 * 60 ? begin : begin + 1;
        std::snprintf(entry, sizeof entry, R"(%s{"BeginTime":"20240105T%02d%02d00","EndTime":"20240105T%02d%02d00"})",
                      list.empty() ? "" : ",", begin / 60, begin % 60, end / 60, end % 60);
        list += entry;
        ++minute;
    }
    return R"({"SumNum":)" + std::to_string(minute) + R"(,"VodList":[)" + list + "]}";
}

} // namespace

int main(int argc, char **argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    if (!(seconds > 0) || seconds > 60) {
        std::fprintf(stderr, "usage: %s [seconds 0..60]\n", argv[0]);
        return 2;
    }
    long failures = 0;
    const double parses = perSecond(seconds, [&] {
        KDevSrchUserData d;
        if (KMessageParse::parseLanSearchData(kReply.data(), static_cast<int>(kReply.size()), d) != 0)
            ++failures;
    });

    KOSDPara osd;
    osd.enable = 1;
    osd.textEnable = 1;
    std::strcpy(osd.text, "Gate 4");
    KGB28181Para gb;
    gb.sipServerId = QStringLiteral("34020000002000000001");
    gb.sipUserPwd = QStringLiteral("12345678");
    char buf[KMessageParse::kBodyBufferSize];
    const double osdBuilds = perSecond(seconds, [&] {
        if (KMessageParse::buildOSD(osd, true, buf, sizeof buf) <= 0)
            ++failures;
    });
    const double gbBuilds = perSecond(seconds, [&] {
        if (KMessageParse::buildGB28181(gb, buf, sizeof buf) <= 0)
            ++failures;
    });

    const std::string day = dayReply(1 << 20);
    int fragments = 0;
    const double dayParses = perSecond(
        seconds,
        [&] {
            VodQueryDayResult result;
            if (KMessageParse::parseVodQueryDayResult(day.data(), static_cast<int>(day.size()), result) != 0)
                ++failures;
            fragments = result.fragments.size();
        },
        1);

    std::printf("search reply parses per second: %.0f\n", parses);
    std::printf("OSD body builds per second: %.0f\n", osdBuilds);
    std::printf("GB28181 body builds per second: %.0f\n", gbBuilds);
    std::printf("1 MiB day-record reply (%d fragments): %.1f ms per parse\n", fragments, 1000.0 / dayParses);
    if (failures != 0) {
        std::printf("failures: %ld\n", failures);
        return 1;
    }
    return 0;
}
