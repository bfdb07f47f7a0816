/*
 * Turns device text into cJSON trees and numbers, and builder trees back into text. Reads are
 * tolerant, giving 0 or a clamped value instead of an error, while building is strict: one failed
 * add clears ok_ for good and print then refuses the body. Callers can therefore chain adds
 * without checking each one, as long as they check what print returns.
 */
#include "json_access.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "camwire_log.h"

namespace camwire
{
namespace json
{

Ptr parse(const char *text, int len)
{
    if (text == nullptr || len <= 0)
        return nullptr;
    const std::size_t n = strnlen(text, static_cast<std::size_t>(len));
    if (n == 0)
        return nullptr;
    return Ptr(cJSON_ParseWithLength(text, n));
}

// The fraction is cut off, so 3.9 gives 3 and -3.9 gives -3. NaN and the limits are dealt with
// first because casting a double outside the int range is undefined.
int toInt(const cJSON *item)
{
    if (!cJSON_IsNumber(item))
        return 0;
    const double d = item->valuedouble;
    if (std::isnan(d))
        return 0;
    if (d >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (d <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(d);
}

uint64_t toUint64(const cJSON *item)
{
    if (!cJSON_IsNumber(item))
        return 0;
    const double d = item->valuedouble;
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(d > 0))
        return 0;
    // This is 2^64. UINT64_MAX has no exact double, so the test is made against the next power of
    // two.
    if (d >= 18446744073709551616.0)
        return UINT64_MAX;
    return static_cast<uint64_t>(d);
}

namespace
{

// Like "%d": leading white space is skipped before each number.
bool readBoundedInt(const char *&p, int &value)
{
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (*p != '-' && *p != '+' && (*p < '0' || *p > '9'))
        return false;
    errno = 0;
    char *end = nullptr;
    const long v = std::strtol(p, &end, 10);
    // end == p catches a lone sign. The int limits are tested separately because long may be wider
    // than int.
    if (end == p || errno == ERANGE || v > INT_MAX || v < INT_MIN)
        return false;
    value = static_cast<int>(v);
    p = end;
    return true;
}

} // namespace

// "1920*1080" gives 1920 and 1080, while "1920 *1080" fails because no space is skipped before the
// star. Text after the second number is ignored. The outputs are written only when both numbers
// were read.
bool readDimensions(const char *text, int &width, int &height)
{
    if (text == nullptr)
        return false;
    const char *p = text;
    int w = 0;
    int h = 0;
    if (!readBoundedInt(p, w))
        return false;
    if (*p != '*')
        return false;
    ++p;
    if (!readBoundedInt(p, h))
        return false;
    width = w;
    height = h;
    return true;
}

// Takes over item in every case, deleting it on failure, so callers never free it. The returned
// pointer belongs to the tree.
cJSON *Builder::addTo(cJSON *parent, const char *key, cJSON *item)
{
    if (item == nullptr || parent == nullptr || !ok_) {
        cJSON_Delete(item);
        ok_ = false;
        return nullptr;
    }
    if (!cJSON_AddItemToObject(parent, key, item)) {
        cJSON_Delete(item);
        ok_ = false;
        return nullptr;
    }
    return item;
}

cJSON *Builder::appendTo(cJSON *array, cJSON *item)
{
    if (item == nullptr || array == nullptr || !ok_) {
        cJSON_Delete(item);
        ok_ = false;
        return nullptr;
    }
    if (!cJSON_AddItemToArray(array, item)) {
        cJSON_Delete(item);
        ok_ = false;
        return nullptr;
    }
    return item;
}

int Builder::print(char *buf, int size, const char *what)
{
    if (buf == nullptr || size <= 0) {
        CW_LOG_ERROR("(kmsgps)build %s: no output buffer", what);
        return -1;
    }
    if (!ok_) {
        CW_LOG_ERROR("(kmsgps)build %s: out of memory", what);
        return -1;
    }
    char *text = cJSON_PrintUnformatted(root_.get());
    if (text == nullptr) {
        CW_LOG_ERROR("(kmsgps)build %s: print failed", what);
        return -1;
    }
    const std::size_t n = std::strlen(text);
    // The NUL needs room too: "{}" takes 3 bytes, and 3 is returned.
    if (n + 1 > static_cast<std::size_t>(size)) {
        CW_LOG_ERROR("(kmsgps)build %s: body of %zu bytes does not fit %d", what, n + 1, size);
        cJSON_free(text);
        return -1;
    }
    std::memcpy(buf, text, n + 1);
    cJSON_free(text);
    return static_cast<int>(n + 1);
}

} // namespace json
} // namespace camwire
