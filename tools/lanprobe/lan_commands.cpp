// LAN subcommands: search, and settings sent to a camera by the address its
// search reply came from.
#include "command_registry.h"
#include "lan_search.h"
#include "value_checks.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace lanprobe
{
namespace
{

// --transport, default every transport; false with a message when not understood.
bool transportsOf(const Arguments &args, unsigned *ability)
{
    const std::string value = args.text("transport", "all");
    *ability = abilityFromText(value);
    // Zero is how abilityFromText() reports an empty or unknown word, so one bad word in a list
    // refuses the whole option.
    if (*ability == 0)
        return refuse("--transport takes broadcast, multicast, raw or all (or a comma list), not '" + value + "'");
    return true;
}

// Runs inside the reply callback while the search's mutex is held, so it must stay short and must
// not start another search.
void printCamera(const FoundCamera &camera)
{
    std::printf("%-20s %-15s %-9s %s\n", camera.serial.c_str(), camera.address.c_str(), transportName(camera.kind),
                camera.from.c_str());
    // Flushed per line, so that a camera shows up at once even when the output goes to a pipe.
    std::fflush(stdout);
}

// The options are checked before the service starts, so bad usage returns 2 without any network
// traffic. Once startLan() has succeeded, the path to the exit has to pass TAVO_StopLanService().
int runSearch(const Arguments &args)
{
    unsigned ability = 0;
    long seconds = 0;
    if (!transportsOf(args, &ability) || !numberOption(args, "seconds", 1, 3600, 3, &seconds))
        return 2;
    if (!startLan(ability))
        return 1;
    // The heading has to come before the search, because printCamera() writes its lines while
    // searchFor() is still waiting.
    std::printf("%-20s %-15s %-9s %s\n", "SERIAL", "ADDRESS", "TRANSPORT", "FROM");
    const std::vector<FoundCamera> found = searchFor(static_cast<int>(seconds), &printCamera);
    TAVO_StopLanService();
    // The list holds a camera once per transport, but the total counts serial numbers: an entry
    // counts only if no earlier one has its serial. A by broadcast, A by multicast and B by
    // broadcast make three lines and a total of 2.
    size_t cameras = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        bool first = true;
        for (size_t j = 0; j < i; ++j)
            first = first && found[j].serial != found[i].serial;
        cameras += first ? 1 : 0;
    }
    std::printf("%zu camera(s) found\n", cameras);
    return cameras > 0 ? 0 : 1;
}

using LanSetter = int (*)(const char *body, int length, tav_lan_addr_s *address);
// Builds the request body once the camera's search reply is known.
using BodyBuilder = std::string (*)(const Arguments &args, const FoundCamera &camera);

// The options every LAN setting takes: --serial, --transport, --seconds.
struct Target {
    std::string serial;
    unsigned ability = 0;
    long seconds = 0;
};

// Fills the target and reports the first bad option; on false the caller returns 2. The search
// time defaults to 5 seconds here, against 3 for the plain search, and ends early once the camera
// has answered.
bool targetOf(const Arguments &args, Target *target)
{
    target->serial = args.text("serial");
    if (target->serial.empty())
        return refuse("--serial is required (the serial number the camera reports in its search reply)");
    return transportsOf(args, &target->ability) && numberOption(args, "seconds", 1, 3600, 5, &target->seconds);
}

// Finds the camera, then sends it the body with `setter`. The values are all
// checked by the caller before this runs.
int sendSetting(const Arguments &args, const Target &target, const char *what, BodyBuilder build, LanSetter setter)
{
    if (!startLan(target.ability))
        return 1;
    // Its `record` is the address taken from the camera's own reply, and the setter gets that
    // record, not an address typed by the user.
    FoundCamera camera;
    int status;
    if (!findCamera(target.serial, static_cast<int>(target.seconds), target.ability, &camera)) {
        std::fprintf(stderr, "lanprobe: %s did not answer the search\n", target.serial.c_str());
        status = 1;
    } else {
        std::printf("%s found at %s by %s\n", target.serial.c_str(), camera.from.c_str(), transportName(camera.kind));
        // The body is built only now because it may need something from the reply, as netBody()
        // needs the MAC.
        const std::string body = build(args, camera);
        // The length includes the terminating zero byte: a body of "{}" is passed with length 3.
        status =
            reportResult(target.serial, what, setter(body.c_str(), static_cast<int>(body.size() + 1), &camera.record));
    }
    // Reached whether or not the camera was found, so the service that was started above is
    // stopped in both cases.
    TAVO_StopLanService();
    return status;
}

std::string jsonBool(bool value)
{
    return value ? "true" : "false";
}

// Builds the display body from the options, with both switches on unless told otherwise. "--text
// Hi --time 0" gives Enable true, TimeEnable false, TextEnable true and Text "Hi"; without --text,
// TextEnable is false and Text empty. The results of switchOption() are not looked at because
// runSetOsd() has already made the same checks.
std::string osdBody(const Arguments &args, const FoundCamera &)
{
    if (args.has("json"))
        return args.text("json");
    bool enable = true;
    bool time = true;
    switchOption(args, "enable", true, &enable);
    switchOption(args, "time", true, &time);
    return "{\"Enable\":" + jsonBool(enable) + ",\"TimeEnable\":" + jsonBool(time) +
           ",\"TextEnable\":" + jsonBool(args.has("text")) + ",\"Text\":\"" + jsonEscape(args.text("text")) + "\"}";
}

int runSetOsd(const Arguments &args)
{
    Target target;
    if (!targetOf(args, &target))
        return 2;
    // These two only receive the parsed values and are then dropped: the calls are made for their
    // checks, and osdBody() reads the options again when it builds the body.
    std::string json;
    bool ignored = false;
    if (!jsonOption(args, "json", false, &json) || !switchOption(args, "enable", true, &ignored) ||
        !switchOption(args, "time", true, &ignored))
        return 2;
    // osdBody() sends --json alone, so a field option next to it would have no effect; the mix is
    // refused instead.
    if (args.has("json") && (args.has("text") || args.has("enable") || args.has("time")))
        return usageError("--json is the whole body: give it alone, or --text/--enable/--time");
    return sendSetting(args, target, "set-osd", &osdBody, &TAVO_LanSetVideoOSD);
}

// Passes the user's JSON on unchanged; the callers have run jsonOption() on it first.
std::string jsonText(const Arguments &args, const FoundCamera &)
{
    return args.text("json");
}

int runSetSystem(const Arguments &args)
{
    Target target;
    std::string json;
    if (!targetOf(args, &target) || !jsonOption(args, "json", true, &json))
        return 2;
    return sendSetting(args, target, "set-system", &jsonText, &TAVO_LanSetSystem);
}

// Puts the network body together from options that runSetNet() has already checked, which is why
// the addresses go in without escaping while the MAC and the serial number are escaped. Fields not
// given become empty strings, except the mask with its default. With --dhcp alone, DHCP is 1 and
// Address is empty.
std::string netBody(const Arguments &args, const FoundCamera &camera)
{
    if (args.has("json"))
        return args.text("json");
    // The camera matches the request against its own MAC: the one it reported
    // unless the user names another.
    const std::string mac = args.has("mac") ? args.text("mac") : camera.mac;
    return "{\"NvrMac\":\"\",\"MAC\":\"" + jsonEscape(mac) + "\",\"SerialNo\":\"" + jsonEscape(args.text("serial")) +
           "\",\"DHCP\":" + (args.has("dhcp") ? "1" : "0") + ",\"Address\":\"" + args.text("ip") + "\",\"Submask\":\"" +
           args.text("mask", "255.255.255.0") + "\",\"GateWay\":\"" + args.text("gateway") + "\",\"DNS\":\"" +
           args.text("dns") + "\",\"LockDefault\":false}";
}

// Two forms exclude each other: --json as the complete body, or separate fields. All checks finish
// before sendSetting() starts the service, so a bad value never leads to a half-done run.
int runSetNet(const Arguments &args)
{
    Target target;
    if (!targetOf(args, &target))
        return 2;
    if (args.has("json")) {
        std::string json;
        if (!jsonOption(args, "json", true, &json))
            return 2;
        // Stops at the first field option found, so the message names one that the user really
        // gave.
        for (const char *other : {"ip", "mask", "gateway", "dns", "mac", "dhcp"})
            if (args.has(other))
                return usageError(std::string("--json is the whole body: give it alone, or --") + other +
                                  " and the other fields");
        return sendSetting(args, target, "set-net", &jsonText, &TAVO_LanSetNet);
    }
    // An address is required only without --dhcp; gateway and DNS may be left out in either case.
    // The strings just take the parsed results, since netBody() reads the options itself.
    std::string ip, gateway, dns;
    if (!ipv4Option(args, "ip", !args.has("dhcp"), &ip) || !ipv4Option(args, "gateway", false, &gateway) ||
        !ipv4Option(args, "dns", false, &dns))
        return 2;
    if (args.has("mask") && !isSubnetMask(args.text("mask")))
        return usageError("--mask: invalid subnet mask '" + args.text("mask") + "'");
    if (args.has("mac") && !isMac(args.text("mac")))
        return usageError("--mac: invalid MAC address '" + args.text("mac") +
                          "' (want six hex pairs, 02:00:5e:00:00:01)");
    return sendSetting(args, target, "set-net", &netBody, &TAVO_LanSetNet);
}

std::string modeBody(const Arguments &args, const FoundCamera &)
{
    return args.text("mode", "1");
}

// Fits the factory-mode call, which takes a number, to the LanSetter form, which takes a body.
// modeBody() supplies the text "0" or "1", atoi() turns it back into the number, and the length is
// not needed.
int setFactoryMode(const char *body, int, tav_lan_addr_s *address)
{
    return TAVO_LanSetFactoryTestMode(std::atoi(body), address);
}

int runFactoryMode(const Arguments &args)
{
    Target target;
    // The default of 1 stands here and again in modeBody(), which reads the option anew; the two
    // have to stay the same.
    long mode = 1;
    if (!targetOf(args, &target) || !numberOption(args, "mode", 0, 1, 1, &mode))
        return 2;
    return sendSetting(args, target, "factory-mode", &modeBody, &setFactoryMode);
}

} // namespace
} // namespace lanprobe

// Registration stands outside the namespaces, so the functions are named in full. The option text
// must list each option that the function reads, because Arguments refuses a name that is not in
// it.
LANPROBE_COMMAND(search, "search", "search [--seconds N] [--transport T]",
                 "Lists the cameras that answer a search, one line per camera and transport (serial number,\n"
                 "the address the camera reports, transport, where the reply came from). Searches once a second\n"
                 "for --seconds (1-3600, default 3). --transport: broadcast, multicast, raw or all (default),\n"
                 "or a comma list. Exit status 1 when no camera answered.",
                 "seconds= transport=", lanprobe::runSearch);
LANPROBE_COMMAND(set_osd, "set-osd",
                 "set-osd --serial SN [--text T] [--enable 0|1] [--time 0|1] [--json BODY] [--transport T] "
                 "[--seconds N]",
                 "Finds the camera by its serial number and sends it the on-screen display setting by LAN\n"
                 "request. --json BODY (a JSON object) replaces the body built from --text/--enable/--time.",
                 "serial= text= enable= time= json= transport= seconds=", lanprobe::runSetOsd);
LANPROBE_COMMAND(set_system, "set-system", "set-system --serial SN --json BODY [--transport T] [--seconds N]",
                 "Finds the camera and sends it the system setting (a JSON object) by LAN request.",
                 "serial= json= transport= seconds=", lanprobe::runSetSystem);
// "dhcp" has no equals sign and is therefore a switch, tested with has(); the other options take a
// value.
LANPROBE_COMMAND(set_net, "set-net",
                 "set-net --serial SN (--ip A [--mask M] [--gateway G] [--dns D] | --dhcp) [--mac MAC] "
                 "[--transport T] [--seconds N]\n"
                 "       set-net --serial SN --json BODY",
                 "Finds the camera and sends it the network setting by LAN request. Addresses are dotted\n"
                 "IPv4, the mask a subnet mask (default 255.255.255.0), the MAC six hex pairs (default: the\n"
                 "MAC the camera reported).",
                 "serial= ip= mask= gateway= dns= mac= dhcp json= transport= seconds=", lanprobe::runSetNet);
LANPROBE_COMMAND(factory_mode, "factory-mode", "factory-mode --serial SN [--mode 0|1] [--transport T] [--seconds N]",
                 "Finds the camera and switches its factory-test mode on (1, default) or off (0) by LAN request.",
                 "serial= mode= transport= seconds=", lanprobe::runFactoryMode);
