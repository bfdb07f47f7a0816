#ifndef CAMWIRE_FILE_CRC32_H
#define CAMWIRE_FILE_CRC32_H

// The reflected CRC-32 of IEEE 802.3 (as zlib computes it), over firmware,
// configuration and custom files.

#include <cstddef>
#include <cstdint>

#include "camwire_global.h"

namespace camwire
{

// CRC-32 of `length` bytes. Continue a running CRC by passing the previous
// result as `crc`.
CAMWIRE_EXPORT uint32_t crc32(const void *data, std::size_t length, uint32_t crc = 0);

} // namespace camwire

#endif
