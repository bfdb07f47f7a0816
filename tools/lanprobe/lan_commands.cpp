// LAN subcommands: search, and settings sent to a camera by the address its
// search reply came from.
#include "command_registry.h"
#include "lan_search.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace lanprobe
{
namespace
{

constexpr unsigned kAllTransports = TAV_LAN_SRV_BROADCAST | TAV_LAN_SRV_MULTICAST | TAV_LAN_SRV_LDRP;

// --transport, default every transport; 0 with a message when not understood.
unsigned transportsOf(const Arguments &args)
{
    const unsigned ability = abilityFromText(args.text("transport", "all"));
    if (ability == 0)
        std::fprintf(stderr, "lanprobe: --transport takes broadcast, multicast, raw or all\n");
    return ability;
}

int secondsOf(const Arguments &args, long fallback)
{
    bool ok = true;
    const long seconds = args.number("seconds", fallback, &ok);
    if (!ok || seconds < 1 || seconds > 3600) {
        std::fprintf(stderr, "lanprobe: --seconds takes 1 to 3600\n");
        return -1;
    }
    return static_cast<int>(seconds);
}

void printCamera(const FoundCamera &camera)
{
    std::printf("%-20s %-15s %-9s %s\n", camera.serial.c_str(), camera.address.c_str(), transportName(camera.kind),
                camera.from.c_str());
    std::fflush(stdout);
}

int runSearch(const Arguments &args)
{
    const unsigned ability = transportsOf(args);
    const int seconds = secondsOf(args, 3);
    if (ability == 0 || seconds < 0 || !startLan(ability))
        return 2;
    std::printf("%-20s %-15s %-9s %s\n", "SERIAL", "ADDRESS", "TRANSPORT", "FROM");
    const std::vector<FoundCamera> found = searchFor(seconds, &printCamera);
    TAVO_StopLanService();
    size_t cameras = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        bool first = true;
        for (size_t j = 0; j < i; ++j)
            first = first && found[j].serial != found[i].serial;
        cameras += first ? 1 : 0;
    }
    std::printf("%zu camera(s) found\n", cameras);
    return 0;
}

using LanSetter = int (*)(const char *body, int length, tav_lan_addr_s *address);

// Finds the camera named by --serial, then sends `body` with `setter`.
int sendSetting(const Arguments &args, const char *what, const std::string &body, LanSetter setter)
{
    const std::string serial = args.text("serial");
    const unsigned ability = transportsOf(args);
    const int seconds = secondsOf(args, 5);
    if (serial.empty()) {
        std::fprintf(stderr, "lanprobe: --serial is required\n");
        return 2;
    }
    if (ability == 0 || seconds < 0 || !startLan(ability))
        return 2;
    FoundCamera camera;
    int status;
    if (!findCamera(serial, seconds, ability, &camera)) {
        std::fprintf(stderr, "lanprobe: %s did not answer the search\n", serial.c_str());
        status = 1;
    } else {
        std::printf("%s found at %s by %s\n", serial.c_str(), camera.from.c_str(), transportName(camera.kind));
        status = reportResult(serial, what, setter(body.c_str(), static_cast<int>(body.size() + 1), &camera.record));
    }
    TAVO_StopLanService();
    return status;
}

std::string boolText(const Arguments &args, const std::string &name, bool fallback)
{
    const std::string value = args.text(name, fallback ? "1" : "0");
    return value == "1" || value == "true" || value == "on" ? "true" : "false";
}

int runSetOsd(const Arguments &args)
{
    std::string body = args.text("json");
    if (body.empty()) {
        body = "{\"Enable\":" + boolText(args, "enable", true) + ",\"TimeEnable\":" + boolText(args, "time", true) +
               ",\"TextEnable\":" + std::string(args.has("text") ? "true" : "false") + ",\"Text\":\"" +
               jsonEscape(args.text("text")) + "\"}";
    }
    return sendSetting(args, "set-osd", body, &TAVO_LanSetVideoOSD);
}

int runSetSystem(const Arguments &args)
{
    const std::string body = args.text("json");
    if (body.empty()) {
        std::fprintf(stderr, "lanprobe: --json is required\n");
        return 2;
    }
    return sendSetting(args, "set-system", body, &TAVO_LanSetSystem);
}

int runSetNet(const Arguments &args)
{
    std::string body = args.text("json");
    if (body.empty()) {
        const bool dhcp = args.has("dhcp");
        if (!dhcp && args.text("ip").empty()) {
            std::fprintf(stderr, "lanprobe: --ip (with --mask, --gateway, --dns) or --dhcp is required\n");
            return 2;
        }
        body = "{\"NvrMac\":\"\",\"MAC\":\"" + jsonEscape(args.text("mac")) + "\",\"SerialNo\":\"" +
               jsonEscape(args.text("serial")) + "\",\"DHCP\":" + (dhcp ? "1" : "0") + ",\"Address\":\"" +
               jsonEscape(args.text("ip")) + "\",\"Submask\":\"" + jsonEscape(args.text("mask", "255.255.255.0")) +
               "\",\"GateWay\":\"" + jsonEscape(args.text("gateway")) + "\",\"DNS\":\"" + jsonEscape(args.text("dns")) +
               "\",\"LockDefault\":false}";
    }
    return sendSetting(args, "set-net", body, &TAVO_LanSetNet);
}

int setFactoryMode(const char *body, int, tav_lan_addr_s *address)
{
    return TAVO_LanSetFactoryTestMode(std::atoi(body), address);
}

int runFactoryMode(const Arguments &args)
{
    bool ok = true;
    const long mode = args.number("mode", 1, &ok);
    if (!ok) {
        std::fprintf(stderr, "lanprobe: --mode takes a number\n");
        return 2;
    }
    return sendSetting(args, "factory-mode", std::to_string(mode), &setFactoryMode);
}

} // namespace
} // namespace lanprobe

LANPROBE_COMMAND(search, "search", "search [--seconds N] [--transport T]",
                 "lists the cameras that answer (serial number, address, transport)", lanprobe::runSearch);
LANPROBE_COMMAND(set_osd, "set-osd",
                 "set-osd --serial SN [--text T] [--enable 0|1] [--time 0|1] [--json BODY] [--transport T]",
                 "sends the on-screen display setting over the LAN", lanprobe::runSetOsd);
LANPROBE_COMMAND(set_system, "set-system", "set-system --serial SN --json BODY [--transport T]",
                 "sends the system setting over the LAN", lanprobe::runSetSystem);
LANPROBE_COMMAND(set_net, "set-net",
                 "set-net --serial SN (--ip A [--mask M] [--gateway G] [--dns D] | --dhcp) [--mac MAC]",
                 "sends the network setting over the LAN", lanprobe::runSetNet);
LANPROBE_COMMAND(factory_mode, "factory-mode", "factory-mode --serial SN [--mode N] [--transport T]",
                 "switches the factory-test mode over the LAN", lanprobe::runFactoryMode);
