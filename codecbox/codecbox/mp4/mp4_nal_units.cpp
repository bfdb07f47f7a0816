/*
 * A start code found by the helper closes one unit and opens the next, so the split loop moves
 * through the data from front to back.
 */
#include "mp4_nal_units.h"

#include <cstring>

namespace
{

// Position of the next 00 00 01 at or after `from`, or `size`.
size_t findStartCode(const uint8_t *data, size_t size, size_t from)
{
    size_t i = from;
    while (size >= 3 && i + 3 <= size) {
        const void *hit = memchr(data + i + 2, 1, size - i - 2);
        if (!hit)
            return size;
        size_t one = static_cast<size_t>(static_cast<const uint8_t *>(hit) - data);
        if (data[one - 1] == 0 && data[one - 2] == 0)
            return one - 2;
        // Makes the next search begin right behind this 1 byte, at index one + 1.
        i = one - 1;
    }
    return size;
}

} // namespace

void mp4_split_nal_units(const uint8_t *data, size_t size, std::vector<mp4_nal_unit_s> &units)
{
    units.clear();
    size_t start = findStartCode(data, size, 0);
    while (start < size) {
        size_t begin = start + 3;
        size_t next = findStartCode(data, size, begin);
        size_t end = next;
        // Also removes the first zero of a four-byte start code, since findStartCode returns the
        // position of its last three bytes.
        while (end > begin && data[end - 1] == 0)
            --end;
        if (end > begin)
            units.push_back(mp4_nal_unit_s{data + begin, static_cast<uint32_t>(end - begin)});
        start = next;
    }
}
