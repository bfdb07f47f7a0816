// Fuzz target: the byte stream of one MERC connection, as the receive path
// appends it to the frame reader in pieces and takes messages out. The
// first byte sets the piece size, so headers split across reads are tried.
#include "merc_wire.h"

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t piece = static_cast<size_t>(data[0]) * 37 + 1;
    ++data;
    --size;

    merc::wire::FrameReader reader;
    merc::wire::Header header;
    std::vector<uint8_t> body;
    merc::wire::HeaderError error = merc::wire::HeaderError::None;
    volatile uint8_t sum = 0;
    for (size_t at = 0; at < size;) {
        const size_t n = std::min(piece, size - at);
        reader.append(data + at, n);
        at += n;
        for (;;) {
            const auto next = reader.next(header, body, error);
            if (next == merc::wire::FrameReader::Next::Fault)
                return 0;
            if (next == merc::wire::FrameReader::Next::NeedMore)
                break;
            if (body.size() != header.bodyLength)
                __builtin_trap();
            for (uint8_t b : body)
                sum = static_cast<uint8_t>(sum + b);
        }
        // A reader never holds more than one message in waiting.
        if (reader.buffered() >= merc::wire::kHeaderSize + merc::wire::kMaxBody)
            __builtin_trap();
    }
    return 0;
}
