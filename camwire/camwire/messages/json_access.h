#ifndef CAMWIRE_JSON_ACCESS_H
#define CAMWIRE_JSON_ACCESS_H

// Internal helpers over cJSON for the message bodies: bounded parsing,
// key lookup without regard to case, tolerant value reads, and a builder
// that notices every failed allocation.

#include <cJSON.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace camwire
{
namespace json
{

struct Deleter {
    void operator()(cJSON *item) const { cJSON_Delete(item); }
};
using Ptr = std::unique_ptr<cJSON, Deleter>;

// Parses at most `len` bytes of `text`, stopping at a NUL inside them.
// Null for a missing text, a non-positive length or text that is not JSON.
Ptr parse(const char *text, int len);

// Member of an object, key compared without regard to case; null when the
// item is not an object or has no such member.
inline const cJSON *member(const cJSON *object, const char *key)
{
    if (!cJSON_IsObject(object))
        return nullptr;
    return cJSON_GetObjectItem(object, key);
}

// Integer value of a JSON number; any other kind reads as 0.
int toInt(const cJSON *item);

// A JSON number as an unsigned 64-bit integer, saturated at both ends.
uint64_t toUint64(const cJSON *item);

// Text of a JSON string; empty for any other kind.
inline const char *toText(const cJSON *item)
{
    return (cJSON_IsString(item) && item->valuestring != nullptr) ? item->valuestring : "";
}

// Copies a JSON string into a fixed-width field (cut, terminated).
template <std::size_t N> inline void copyText(const cJSON *item, char (&field)[N])
{
    const char *text = toText(item);
    std::memset(field, 0, N);
    std::memcpy(field, text, strnlen(text, N - 1));
}

// Reads "W*H" with two decimal numbers; false when the text does not have
// that form or a number does not fit an int.
bool readDimensions(const char *text, int &width, int &height);

// Builds one object; every add remembers a failed allocation so that a
// body with a missing key is never printed.
class Builder
{
  public:
    Builder() : root_(cJSON_CreateObject()), ok_(root_ != nullptr) {}
    explicit Builder(cJSON *object) : root_(object), ok_(object != nullptr) {}

    cJSON *root() const { return root_.get(); }
    bool ok() const { return ok_; }
    void fail() { ok_ = false; }

    void addBool(const char *key, bool value) { addTo(root_.get(), key, cJSON_CreateBool(value)); }
    void addNumber(const char *key, double value) { addTo(root_.get(), key, cJSON_CreateNumber(value)); }
    void addString(const char *key, const std::string &value)
    {
        addTo(root_.get(), key, cJSON_CreateString(value.c_str()));
    }
    // Adds a child object or array that the builder takes over; returns it
    // (null after a failure).
    cJSON *addItem(const char *key, cJSON *item) { return addTo(root_.get(), key, item); }
    cJSON *addTo(cJSON *parent, const char *key, cJSON *item);
    cJSON *appendTo(cJSON *array, cJSON *item);

    // Prints unformatted into buf. Returns the length including the NUL, or
    // -1 when something failed or the text does not fit `size` bytes; the
    // buffer is then left as it was.
    int print(char *buf, int size, const char *what);

  private:
    Ptr root_;
    bool ok_;
};

// Text of a fixed-width field, never read past its end.
template <std::size_t N> inline std::string fieldString(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

inline std::string cString(const char *text)
{
    return text ? std::string(text) : std::string();
}

} // namespace json
} // namespace camwire

#endif
