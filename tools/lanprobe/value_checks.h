#pragma once
// Checks of the values a user gives lanprobe, made before anything is sent,
// and the reading of secrets (password, activation body) that need not be on
// the command line. Each check that fails prints one line naming the option
// and the value refused ("lanprobe: --ip: invalid IPv4 address '300.1.1.1'")
// and returns false; the command then exits with 2. Main thread only.
#include "command_registry.h"

#include <string>

namespace lanprobe
{

// Prints "lanprobe: <message>" to standard error; returns false.
bool refuse(const std::string &message);
// The same for a command that ends there: returns the exit status 2.
int usageError(const std::string &message);

bool isIPv4(const std::string &text);
// A dotted IPv4 subnet mask: contiguous ones from the top, not 0.0.0.0.
bool isSubnetMask(const std::string &text);
// Six two-digit hex groups separated by ':' (or all by '-').
bool isMac(const std::string &text);
// A JSON object, parsed whole (nothing after it).
bool isJsonObject(const std::string &text);

// The option's value as an IPv4 address; empty and true when the option is
// absent and not `required`.
bool ipv4Option(const Arguments &args, const char *option, bool required, std::string *out);
// The option's value as a whole number in [low, high]; `fallback` when absent.
bool numberOption(const Arguments &args, const char *option, long low, long high, long fallback, long *out);
// 0/1 (also false/true, off/on); `fallback` when absent.
bool switchOption(const Arguments &args, const char *option, bool fallback, bool *out);
// The option's value as a JSON object (checked, unchanged).
bool jsonOption(const Arguments &args, const char *option, bool required, std::string *out);

// Whether a network interface of that name exists in this network namespace.
bool interfaceExists(const std::string &name);
// Whether this process may open a raw packet socket (root or CAP_NET_RAW).
bool rawEthernetPermitted();
// Said when raw Ethernet is not permitted.
extern const char *const kRawEthernetOffReason;

// A secret from, in this order: --<option> (visible to every local user in
// the process list), --<option>-stdin (standard input: the first line, or all
// of it when `wholeInput`; a prompt without echo on a terminal), the
// environment variable `envName`, or a prompt when standard input is a
// terminal. `what` names the secret in messages; the secret is never printed.
bool readSecret(const Arguments &args, const char *option, const char *envName, const char *what, bool wholeInput,
                std::string *out);

} // namespace lanprobe
