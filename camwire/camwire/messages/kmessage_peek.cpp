// The serial-number peek at a search reply: lets the search cache recognise
// a camera's repeated reply (every camera answers on every transport) before
// paying for a full parse.

#include <cctype>
#include <cstring>

#include "kmessage_parse.h"

namespace
{

constexpr char kKey[] = "serialno";
constexpr std::size_t kKeyLength = sizeof(kKey) - 1;

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// `at` points just past a '"': true when the key text there is "SerialNo"
// in any case, closed by a '"'.
bool keyAt(const char *at, const char *end)
{
    if (static_cast<std::size_t>(end - at) < kKeyLength + 1)
        return false;
    for (std::size_t i = 0; i < kKeyLength; ++i)
        if (std::tolower(static_cast<unsigned char>(at[i])) != kKey[i])
            return false;
    return at[kKeyLength] == '"';
}

} // namespace

bool KMessageParse::peekSearchSerialNo(const char *text, int len, char *serial, std::size_t size)
{
    if (text == nullptr || len <= 0 || serial == nullptr || size == 0)
        return false;
    // The parser stops at a NUL inside the length; so does the peek.
    const char *end = static_cast<const char *>(std::memchr(text, '\0', static_cast<std::size_t>(len)));
    if (end == nullptr)
        end = text + len;
    for (const char *p = text; p < end; ++p) {
        p = static_cast<const char *>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
        if (p == nullptr)
            return false;
        if (!keyAt(p + 1, end))
            continue;
        const char *q = p + 1 + kKeyLength + 1;
        while (q < end && isJsonSpace(*q))
            ++q;
        if (q == end || *q != ':')
            continue;
        ++q;
        while (q < end && isJsonSpace(*q))
            ++q;
        if (q == end || *q != '"')
            return false;
        const char *valueStart = ++q;
        while (q < end && *q != '"' && *q != '\\' && static_cast<unsigned char>(*q) >= 0x20)
            ++q;
        if (q == end || *q != '"')
            return false;
        const auto length = static_cast<std::size_t>(q - valueStart);
        if (length == 0 || length + 1 > size)
            return false;
        std::memcpy(serial, valueStart, length);
        serial[length] = '\0';
        return true;
    }
    return false;
}
