#pragma once
// Reads every byte a parser hands on, so that AddressSanitizer sees a record
// pointing outside the input. Called on whichever thread delivers the bytes.
#include <cstddef>
#include <cstdint>

namespace tavo_fuzz
{

inline uint8_t touch(const void *data, size_t length)
{
    const auto *bytes = static_cast<const volatile uint8_t *>(data);
    uint8_t sum = 0;
    for (size_t i = 0; bytes != nullptr && i < length; ++i)
        sum = static_cast<uint8_t>(sum + bytes[i]);
    return sum;
}

} // namespace tavo_fuzz
