/*
 * Validates option values and obtains secrets before a command acts on them. The option readers
 * share one pattern: set the output to its absent value, return true if the option may be missing,
 * otherwise check the text and store it. Failures go through refuse(), whose false result is
 * returned directly, so a message and a failed check stay together. readSecret() picks one source
 * by a fixed order and leaves the terminal handling to readStdin(). It does not judge the secret's
 * content, so an empty one must be caught by the caller.
 */
#include "value_checks.h"

#include <arpa/inet.h>
#include <cJSON.h>
#include <net/if.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>

namespace lanprobe
{

const char *const kRawEthernetOffReason =
    "raw Ethernet needs CAP_NET_RAW (run as root, or setcap cap_net_raw+ep on the program)";

// Returning a constant false lets a check print and fail in one expression, as in `return
// !required || refuse(...)`.
bool refuse(const std::string &message)
{
    std::fprintf(stderr, "lanprobe: %s\n", message.c_str());
    return false;
}

int usageError(const std::string &message)
{
    refuse(message);
    return 2;
}

bool isIPv4(const std::string &text)
{
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

bool isSubnetMask(const std::string &text)
{
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1)
        return false;
    const uint32_t mask = ntohl(address.s_addr);
    // Contiguous ones: the inverted mask plus one is a power of two.
    const uint32_t hostBits = ~mask;
    return mask != 0 && (hostBits & (hostBits + 1)) == 0;
}

bool isMac(const std::string &text)
{
    if (text.size() != 17)
        return false;
    // The first separator sets the one required at the other places, so mixed spellings fail. The
    // size check above makes text[2] valid.
    const char separator = text[2];
    if (separator != ':' && separator != '-')
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool separatorPlace = i % 3 == 2;
        // Indexes 2, 5, 8, 11 and 14 hold separators, the other twelve hex digits. The cast is
        // needed because isxdigit is undefined for negative char values.
        if (separatorPlace ? text[i] != separator : !std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

bool isJsonObject(const std::string &text)
{
    const char *end = nullptr;
    // The length includes the string's terminating NUL: the last argument makes cJSON require one
    // after the value, and it must lie within the given length. Trailing white space passes, while
    // `{} x` fails.
    cJSON *root = cJSON_ParseWithLengthOpts(text.c_str(), text.size() + 1, &end, 1);
    const bool object = root != nullptr && cJSON_IsObject(root);
    cJSON_Delete(root);
    return object;
}

bool ipv4Option(const Arguments &args, const char *option, bool required, std::string *out)
{
    out->clear();
    // An optional option that is absent succeeds with `out` empty, so callers tell "not given" by
    // the empty string.
    if (!args.has(option))
        return !required || refuse(std::string("--") + option + " is required");
    const std::string value = args.text(option);
    if (!isIPv4(value))
        return refuse(std::string("--") + option + ": invalid IPv4 address '" + value + "'");
    *out = value;
    return true;
}

bool numberOption(const Arguments &args, const char *option, long low, long high, long fallback, long *out)
{
    *out = fallback;
    if (!args.has(option))
        return true;
    const std::string value = args.text(option);
    char *end = nullptr;
    // strtol reports overflow through errno but does not clear it on success, so an old error
    // would otherwise be taken for one here.
    errno = 0;
    const long number = std::strtol(value.c_str(), &end, 10);
    // The empty test is needed because strtol returns 0 for "" with `end` at the terminator, which
    // looks like a full parse. "12x" stops at the x and is refused. Both limits are inclusive, and
    // after a refusal `out` holds the fallback.
    if (value.empty() || *end != '\0' || errno != 0 || number < low || number > high)
        return refuse(std::string("--") + option + " takes a whole number from " + std::to_string(low) + " to " +
                      std::to_string(high) + ", not '" + value + "'");
    *out = number;
    return true;
}

bool switchOption(const Arguments &args, const char *option, bool fallback, bool *out)
{
    *out = fallback;
    if (!args.has(option))
        return true;
    const std::string value = args.text(option);
    if (value == "1" || value == "true" || value == "on")
        *out = true;
    else if (value == "0" || value == "false" || value == "off")
        *out = false;
    else
        return refuse(std::string("--") + option + " takes 0 or 1, not '" + value + "'");
    return true;
}

bool jsonOption(const Arguments &args, const char *option, bool required, std::string *out)
{
    out->clear();
    if (!args.has(option))
        return !required || refuse(std::string("--") + option + " is required");
    const std::string value = args.text(option);
    if (!isJsonObject(value))
        return refuse(std::string("--") + option + ": not a JSON object: '" + value + "'");
    *out = value;
    return true;
}

bool interfaceExists(const std::string &name)
{
    // IF_NAMESIZE counts the terminating NUL, so a name must be shorter than it.
    return !name.empty() && name.size() < IF_NAMESIZE && if_nametoindex(name.c_str()) != 0;
}

bool rawEthernetPermitted()
{
    // A packet socket is what raw capture opens; creating one needs
    // CAP_NET_RAW. It is closed unbound, so it receives nothing.
    const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    // Any failure to create the socket counts as not permitted, whatever its cause.
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

namespace
{

// Reads standard input; on a terminal prompts with `what` and echo off.
std::string readStdin(const char *what, bool wholeInput)
{
    const bool terminal = isatty(STDIN_FILENO) != 0;
    termios saved{};
    bool echoOff = false;
    if (terminal) {
        // The prompt goes to standard error, which keeps it out of redirected output.
        std::fprintf(stderr, "%s: ", what);
        std::fflush(stderr);
        if (tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios quiet = saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            // Remembers whether echo was really switched off, so the settings are restored below
            // only if they were saved and changed. TCSAFLUSH also discards anything typed before
            // the prompt.
            echoOff = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    std::string text;
    // On a terminal one line is read even when `wholeInput` is set, so Enter ends the entry.
    if (wholeInput && !terminal)
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    else
        std::getline(std::cin, text);
    if (echoOff) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The user's own Enter was not echoed, so the cursor is moved to the next line here.
        std::fputc('\n', stderr);
    }
    // Removes every trailing line end, so "secret\r\n" gives "secret". Other white space is kept,
    // and end of file gives an empty string.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace

bool readSecret(const Arguments &args, const char *option, const char *envName, const char *what, bool wholeInput,
                std::string *out)
{
    const std::string stdinOption = std::string(option) + "-stdin";
    // Refused rather than ranked, since silently preferring one would hide a mistake. The
    // environment is not part of this conflict: an explicit option simply wins over it.
    if (args.has(option) && args.has(stdinOption))
        return refuse(std::string("give the ") + what + " one way: --" + option + " or --" + stdinOption);
    if (args.has(option)) {
        *out = args.text(option);
        return true;
    }
    if (args.has(stdinOption)) {
        *out = readStdin(what, wholeInput);
        return true;
    }
    // A variable that is set but empty counts as given, so no prompt follows.
    if (const char *fromEnvironment = std::getenv(envName)) {
        *out = fromEnvironment;
        return true;
    }
    if (isatty(STDIN_FILENO)) {
        *out = readStdin(what, wholeInput);
        return true;
    }
    // Reached when standard input is not a terminal: it is not read unasked, because the caller
    // may have attached it for something else.
    return refuse(std::string("no ") + what + " given: set " + envName + ", or pipe it in with --" + stdinOption);
}

} // namespace lanprobe
