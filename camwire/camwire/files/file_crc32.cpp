#include "file_crc32.h"

#include <array>

namespace camwire
{
namespace
{

using Table = std::array<uint32_t, 256>;

Table makeTable()
{
    Table table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[n] = c;
    }
    return table;
}

} // namespace

uint32_t crc32(const void *data, std::size_t length, uint32_t crc)
{
    // Built by whichever thread needs it first; kept for the process.
    static const Table table = makeTable();
    const auto *p = static_cast<const uint8_t *>(data);
    crc = ~crc;
    for (std::size_t i = 0; i < length; ++i)
        crc = table[(crc ^ p[i]) & 0xffu] ^ (crc >> 8);
    return ~crc;
}

} // namespace camwire
