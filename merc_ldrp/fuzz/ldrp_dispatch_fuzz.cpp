// Fuzz target: one LDRP message as a transport hands it to dispatch. During
// each run one request waits with cookie 1; a session id of 1 in the input
// stands for the library's own, so replies reach the delivery path.
#include "ldrp_fuzz_instance.h"
#include "ldrp_message.h"

#include <cstring>
#include <mutex>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    constexpr uint64_t kPendingCookie = 1;
    constexpr uint64_t kOwnSession = 1;
    ldrp::Library &library = ldrp_fuzz::library();

    // An exact-size copy: dispatch must not read past the datagram.
    std::vector<uint8_t> message(data, data + size);
    if (message.size() >= ldrp::kHeaderSize && ldrp::readLe64(message.data() + ldrp::kOffsetSessionId) == kOwnSession)
        ldrp::writeLe64(message.data() + ldrp::kOffsetSessionId, library.sessionId());

    uint8_t header[ldrp::kHeaderSize];
    std::vector<uint8_t> body(ldrp::kMaxBody);
    uint32_t bodyLen = static_cast<uint32_t>(body.size());
    ldrp::RequestNode *node = library.pool()->acquire(kPendingCookie);
    {
        std::lock_guard<std::mutex> lock(library.pool()->busyMutex());
        node->headerOut = header;
        node->bodyOut = body.data();
        node->bodyLen = &bodyLen;
    }

    const merc_ldrp_addr_s from = ldrp::makeUdpAddr("fuzz0", 0x0100007F, 0x3412);
    library.dispatch(from, message.data(), message.size());

    {
        std::lock_guard<std::mutex> lock(library.pool()->busyMutex());
        if (node->answered)
            ldrp_fuzz::touch(body.data(), bodyLen);
        node->headerOut = nullptr;
        node->bodyOut = nullptr;
        node->bodyLen = nullptr;
        library.pool()->release(node, true);
    }
    return 0;
}
