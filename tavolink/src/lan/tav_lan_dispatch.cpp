// LAN dispatcher and LAN request function.
#include "tav_lan_dispatch.h"
#include "tav_log.h"
#include "tav_msg.h"

#include <atomic>
#include <cstring>

// Sorts incoming LAN messages into search replies, which go to the application's callback, and
// other replies, which complete a waiting request. The sending half creates a request record,
// sends a message with the record's cookie and blocks until the dispatcher, on a transport thread,
// completes that record or the wait runs out. The callback pointer is atomic because it is set on
// one thread and read on another.
#define TAV_LOG_TAG "TAVO"

namespace
{
std::atomic<TAVO_LAN_SEARCH_CALLBACK> g_searchCallback{nullptr};
// Per thread, so that a callback running on a transport thread does not make other threads look as
// if they were inside it.
thread_local bool t_inSearchCallback = false;
} // namespace

bool tav_lan_in_search_callback()
{
    return t_inSearchCallback;
}

void tav_lan_set_search_callback(TAVO_LAN_SEARCH_CALLBACK callback)
{
    g_searchCallback = callback;
}

void _func_lan_data_callback(const tav_lan_addr_s *from, const char *message, int length)
{
    if (from == nullptr || _check_msg_valid(message, length) != 0)
        return;
    const tav_msg_header_s header = tav_msg_read_header(message);
    if (tav_msg_class(header.msg_id) == TAV_CLASS_LAN_SEARCH_REPLY) {
        // Loaded once, so that the null test and the call use the same pointer even if a stop
        // clears it in between.
        const TAVO_LAN_SEARCH_CALLBACK callback = g_searchCallback;
        if (callback == nullptr)
            return;
        // The callback gets copies it may not keep beyond the call.
        tav_lan_addr_s record = *from;
        char *body = header.body_len > 0 ? const_cast<char *>(message) + TAV_MSG_HEADER_LEN : nullptr;
        t_inSearchCallback = true;
        callback(static_cast<tav_lan_srv_e>(record.kind), body, static_cast<int>(header.body_len), &record,
                 static_cast<int>(sizeof record));
        t_inSearchCallback = false;
        return;
    }
    // Everything else on the LAN is a reply, and only LAN requests can own it.
    tav_req_complete(TAV_REQ_ORIGIN_LAN, message, false);
}

int _lan_send_req_recv_rsp(tav_lan_addr_s *to, uint8_t msg_class, uint8_t sub_id, uint32_t param, const char *body,
                           int body_len, tav_request_ptr *out, int wait_ms)
{
    if (out != nullptr)
        out->reset();
    if (body_len < 0 || body_len > TAV_LAN_REQUEST_MAX_BODY || (body_len > 0 && body == nullptr))
        return TAV_RET_INVALID_PARAM;
    // The record must exist before the send: its cookie goes into the message, and the reply may
    // arrive before the wait begins.
    tav_request_ptr req = tav_req_create(TAV_REQ_ORIGIN_LAN);
    if (!req)
        return TAV_RET_NO_MEMORY;
    char message[TAV_MSG_HEADER_LEN + TAV_LAN_REQUEST_MAX_BODY];
    const int length = tav_msg_build(message, sizeof message, msg_class, sub_id, param, req->cookie, body,
                                     static_cast<uint32_t>(body_len));
    const uint16_t id = tav_msg_make_id(msg_class, sub_id);
    int rc = length < 0 ? TAV_RET_INVALID_PARAM : TAVO_SendLanMsg(to, message, length);
    if (rc == TAV_RET_OK) {
        if (!tav_req_wait(req, wait_ms)) {
            TAV_LOGE("msg %x recv no response", id);
            rc = TAV_RET_NO_RESPONSE;
        } else if (req->header.result != TAV_RET_OK) {
            // A refusal by the device still leaves rc at TAV_RET_OK; callers find it in the
            // record's header.result.
            TAV_LOGE("msg %x recv response %d", id, req->header.result);
        }
    }
    // Reached after a failed send or a timeout as well, so no outcome leaves the record
    // registered.
    tav_req_remove(req);
    if (rc == TAV_RET_OK && out != nullptr)
        *out = std::move(req);
    return rc;
}
