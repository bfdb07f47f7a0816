// Fuzz target: one datagram or raw frame payload as a LAN transport hands it
// to the dispatcher: search replies go to the search callback, every other
// message to the LAN request waiting for its cookie. A cookie of 1 in the
// input stands for the cookie of the request that waits during the run, so
// the reply path is reached without guessing a fresh 64-bit value.
#include "fuzz_sink.h"
#include "tav_lan_dispatch.h"
#include "tav_msg.h"
#include "tav_request.h"

#include <climits>
#include <cstring>
#include <vector>

namespace
{

constexpr uint64_t kPendingCookie = 1;
constexpr size_t kCookieOffset = 24;

void onSearchReply(tav_lan_srv_e, char *body, int length, void *lanAddr, int recordSize)
{
    if (length > 0)
        tavo_fuzz::touch(body, static_cast<size_t>(length));
    tavo_fuzz::touch(lanAddr, static_cast<size_t>(recordSize));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    tav_req_list_create();
    tav_lan_set_search_callback(&onSearchReply);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static_assert(offsetof(tav_msg_header_s, cookie) == kCookieOffset, "cookie offset");
    if (size > INT_MAX)
        return 0;
    // An exact-size copy: the dispatcher must not read past the datagram.
    std::vector<char> message(data, data + size);
    tav_request_ptr pending = tav_req_create(TAV_REQ_ORIGIN_LAN);
    if (size >= TAV_MSG_HEADER_LEN) {
        uint64_t cookie;
        std::memcpy(&cookie, message.data() + kCookieOffset, sizeof cookie);
        if (cookie == kPendingCookie)
            std::memcpy(message.data() + kCookieOffset, &pending->cookie, sizeof cookie);
    }
    tav_lan_addr_s from{};
    from.kind = TAV_LAN_SRV_BROADCAST;
    from.addr[0] = 127;
    from.addr[3] = 1;
    _func_lan_data_callback(&from, message.data(), static_cast<int>(message.size()));
    tav_req_remove(pending);
    if (pending->replied && pending->body)
        tavo_fuzz::touch(pending->body.get(), pending->header.body_len);
    return 0;
}
