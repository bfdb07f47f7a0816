#ifndef CAMWIRE_FILE_SCRAMBLE_TABLE_H
#define CAMWIRE_FILE_SCRAMBLE_TABLE_H

// Payloads of firmware, configuration and custom files are scrambled by an
// XOR of payload byte i with table byte i mod 16; the same XOR unscrambles.
// Whatever produces such files must use this table.

#include <cstddef>
#include <cstdint>

namespace camwire
{

constexpr uint8_t kFileScrambleTable[16] = {0x5a, 0xc3, 0x17, 0x9e, 0x21, 0xf4, 0x6b, 0x88,
                                            0x3d, 0xb2, 0x47, 0xe9, 0x70, 0x0c, 0xd5, 0x96};

// Scrambles or unscrambles `length` payload bytes in place; `offset` is the
// position of data[0] within the payload.
inline void scramblePayload(uint8_t *data, std::size_t length, std::size_t offset = 0)
{
    for (std::size_t i = 0; i < length; ++i)
        data[i] ^= kFileScrambleTable[(offset + i) % 16];
}

} // namespace camwire

#endif
