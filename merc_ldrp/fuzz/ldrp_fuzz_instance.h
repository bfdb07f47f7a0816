#pragma once
// The library instance the merc_ldrp fuzz targets feed: initialised once,
// no transport started (nothing leaves the process), log lines dropped, and
// every callback reads the whole body it is given. Used from the fuzzing
// thread only.
#include "ldrp_addr.h"
#include "ldrp_library.h"

#include <cstddef>
#include <cstdint>

namespace ldrp_fuzz
{

inline uint8_t touch(const void *data, size_t length)
{
    const auto *bytes = static_cast<const volatile uint8_t *>(data);
    uint8_t sum = 0;
    for (size_t i = 0; bytes != nullptr && i < length; ++i)
        sum = static_cast<uint8_t>(sum + bytes[i]);
    return sum;
}

inline void dropLine(uint8_t, const char *) {}

inline void readBody(const merc_ldrp_addr_s *from, const char *body, uint32_t len, const merc_ldrp_addr_s *copy)
{
    touch(body, len);
    touch(from, sizeof *from);
    touch(copy, sizeof *copy);
}

inline int32_t noNicInfo(const char *, mer_nic_info_s *)
{
    return MER_RET_NIC_INFO_FAILED;
}

inline ldrp::Library &library()
{
    // Leaked: libFuzzer ends the process with exit(), and the instance's
    // shutdown has nothing to stop.
    static ldrp::Library *instance = [] {
        auto *lib = new ldrp::Library;
        const merc_ldrp_ops_s ops{&dropLine, &readBody, &noNicInfo};
        lib->init(&ops);
        lib->startActivator(&readBody);
        return lib;
    }();
    return *instance;
}

} // namespace ldrp_fuzz
