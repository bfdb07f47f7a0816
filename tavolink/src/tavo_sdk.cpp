// TAVO_Init / TAVO_Release, the request over a session, the TCP dispatcher.
#include "tavo_sdk.h"

#include "tav_exit.h"
#include "tav_log.h"
#include "tcp_client.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

// Starts and stops the library, pairs outgoing requests with their replies and sorts incoming
// messages. TAVO_Init creates the request list, starts the TCP layer with the two handlers below
// and only then marks the library as running. A request gets a cookie, is queued for sending and
// is waited for on the caller's thread; its reply arrives through _func_recv_data_callback, which
// completes the waiting request. Stream data and notifications take the same way in but go to the
// application's callbacks, held in the shared state behind sdk().
#define TAV_LOG_TAG "TAVO"

namespace
{

constexpr int kMaxSessions = 256;
constexpr int kDefaultIntervalS = 30;
// How long TAVO_Release waits for sessions that were asked to close.
constexpr int kClosingSessionsLimitMs = 3000;

// Callbacks are read on session threads while a caller may set them, so
// each is an atomic word.
struct tavo_sdk_s {
    // Set in TAVO_Init after the callbacks are stored, and cleared last in TAVO_Release. The
    // session exports refuse to work while it is false, so a session opened through them cannot
    // miss a callback that was given.
    std::atomic<bool> initialized{false};
    std::string client_name;
    std::atomic<TAVO_CONNECT_CALLBACK> connect_cb{nullptr};
    std::atomic<TAVO_LIVE_VIDEO_CALLBACK> video_cb{nullptr};
    std::atomic<TAVO_LIVE_AUDIO_CALLBACK> audio_cb{nullptr};
    std::atomic<TAVO_LIVE_ENCODE_CALLBACK> encode_cb{nullptr};
    std::atomic<TAVO_EVENT_DATA_CALLBACK> event_data_cb{nullptr};
    std::atomic<TAVO_DISK_FORMAT_CALLBACK> disk_format_cb{nullptr};
    std::atomic<TAVO_EVENT_NOTIFY_CALLBACK> notify_cb{nullptr};
};

tavo_sdk_s &sdk()
{
    static tavo_sdk_s *instance = new tavo_sdk_s; // outlives detached session threads at exit
    return *instance;
}

} // namespace

bool tavo_sdk_initialized()
{
    return sdk().initialized;
}

TAVO_EXTERN_C TAVO_API int TAVO_Init(const char *client_name, int session_count, int auto_reconnect,
                                     int reconnect_interval_s, TAVO_CONNECT_CALLBACK connect_cb,
                                     TAVO_LIVE_VIDEO_CALLBACK video_cb, TAVO_LIVE_AUDIO_CALLBACK audio_cb,
                                     TAVO_LIVE_ENCODE_CALLBACK encode_cb, TAVO_EVENT_DATA_CALLBACK event_data_cb,
                                     TAVO_DISK_FORMAT_CALLBACK disk_format_cb, TAVO_EVENT_NOTIFY_CALLBACK notify_cb)
{
    tavo_sdk_s &s = sdk();
    if (s.initialized) {
        TAV_LOGE("net sdk is running already");
        return TAV_RET_ALREADY_INITED;
    }
    if (!connect_cb) {
        TAV_LOGE("connect callback function can not be null");
        return TAV_RET_INVALID_PARAM;
    }
    if (client_name)
        s.client_name.assign(client_name, strnlen(client_name, 63));
    // Only the connect callback is required; each of the others may be null, and the dispatcher
    // then drops the messages meant for it.
    if (!video_cb || !audio_cb || !encode_cb || !event_data_cb || !disk_format_cb || !notify_cb)
        TAV_LOGW("some callback function is null (%p, %p, %p, %p, %p, %p)", reinterpret_cast<void *>(video_cb),
                 reinterpret_cast<void *>(audio_cb), reinterpret_cast<void *>(encode_cb),
                 reinterpret_cast<void *>(event_data_cb), reinterpret_cast<void *>(disk_format_cb),
                 reinterpret_cast<void *>(notify_cb));
    // The list has to exist before a session can send a request or receive a reply, so it is made
    // before the TCP layer starts.
    tav_req_list_create();
    // The count is the number of records created in advance, not a limit on sessions: -5 becomes
    // 0, 300 becomes 256, and tcp_client_connect allocates another record when no idle one can be
    // taken.
    if (session_count < 0)
        session_count = 0;
    if (session_count > kMaxSessions)
        session_count = kMaxSessions;
    const int rc = tcp_client_start(client_name, session_count, auto_reconnect,
                                    reconnect_interval_s > 0 ? reconnect_interval_s : kDefaultIntervalS,
                                    tav_connect_state_trampoline, _func_recv_data_callback);
    if (rc != TAV_RET_OK)
        return rc;
    s.connect_cb = connect_cb;
    s.video_cb = video_cb;
    s.audio_cb = audio_cb;
    s.encode_cb = encode_cb;
    s.event_data_cb = event_data_cb;
    s.disk_format_cb = disk_format_cb;
    s.notify_cb = notify_cb;
    s.initialized = true;
    tav_exit_arm();
    return TAV_RET_OK;
}

TAVO_EXTERN_C TAVO_API void TAVO_Release(void)
{
    tavo_sdk_s &s = sdk();
    if (!s.initialized)
        return;
    TAVO_StopLanService();
    // From here the TCP layer refuses connects, sends and disconnects, so a session has to be
    // disconnected before TAVO_Release if its thread is to end within the wait below. Sessions
    // that were not asked to close are not waited for.
    tcp_client_stop();
    // Sessions the caller disconnected end on their own threads; letting them
    // finish here means no session thread of ours runs on after the caller
    // has released the library (and, at the end, past the process's exit).
    if (!tcp_client_wait_closing_ended(kClosingSessionsLimitMs))
        TAV_LOGW("closing sessions still running after %d ms", kClosingSessionsLimitMs);
    tav_req_list_release();
    s.initialized = false;
}

TAVO_EXTERN_C TAVO_API int TAVO_SetAutoReconnect(int enable, int interval_s)
{
    if (!sdk().initialized) {
        TAV_LOGE("net sdk is not running");
        return TAV_RET_NOT_INITED;
    }
    if (!tcp_client_started())
        return TAV_RET_NOT_INITED;
    tcp_client_set_auto_reconnect(enable, interval_s);
    return TAV_RET_OK;
}

void tav_connect_state_trampoline(void *handle, int state, void *user_context)
{
    TAVO_CONNECT_CALLBACK cb = sdk().connect_cb.load();
    if (cb)
        cb(handle, state, user_context);
}

int _send_req_recv_rsp(void *handle, uint8_t msg_class, uint8_t sub_id, uint32_t param, const void *body, int body_len,
                       tav_request_ptr *out, int wait_ms)
{
    // Cleared first, so that on a failing path the caller sees no record left from an earlier
    // call.
    if (out)
        out->reset();
    tav_request_ptr req;
    if (wait_ms > 0) {
        // Made before the send, because its cookie goes into the header and the reply may arrive
        // before tcp_client_send_data has returned.
        req = tav_req_create(tcp_client_handle_id(handle));
        if (!req)
            return TAV_RET_NO_MEMORY;
    }
    tav_msg_header_s header;
    tav_msg_build_header(&header, msg_class, sub_id, param, req ? req->cookie : 0, 0);
    // This call also fills in the header's body_len. Success means that the message is queued, not
    // that it has gone out on the socket.
    int rc = tcp_client_send_data(handle, &header, body, body_len);
    // Both a failed send and a call that wants no reply end here; a request that was created must
    // leave the list, as nobody will wait for it.
    if (rc != TAV_RET_OK || !req) {
        tav_req_remove(req);
        return rc;
    }
    const uint16_t id = tav_msg_make_id(msg_class, sub_id);
    const bool replied = tav_req_wait(req, wait_ms);
    tav_req_remove(req);
    if (!replied) {
        TAV_LOGE("handle %p req %x recv no response", handle, id);
        return TAV_RET_NO_RESPONSE;
    }
    if (req->header.result != TAV_RET_OK)
        TAV_LOGE("handle %p req %x recv response %d", handle, id, req->header.result);
    if (out)
        *out = req;
    return TAV_RET_OK;
}

int _func_recv_data_callback(void *handle, const uint8_t *msg, int len, void *user_context)
{
    if (_check_msg_valid(msg, len) != 0)
        return TAV_RET_INVALID_MSG;
    tavo_sdk_s &s = sdk();
    const tav_msg_header_s header = tav_msg_read_header(msg);
    const uint8_t cls = tav_msg_class(header.msg_id);
    // The receive buffer belongs to the session and is writable; callbacks
    // get it as the plain char pointers of their interface.
    uint8_t *body = header.body_len > 0 ? const_cast<uint8_t *>(msg) + TAV_MSG_HEADER_LEN : nullptr;
    const int bodyLen = static_cast<int>(header.body_len);

    switch (cls) {
    case TAV_CLASS_LIVE_VIDEO: {
        TAVO_LIVE_VIDEO_CALLBACK cb = s.video_cb.load();
        tav_video_frame_s frame;
        if (cb && body && tav_msg_video_frame(body, header.body_len, &frame))
            cb(handle, &frame, user_context);
        return cls;
    }
    case TAV_CLASS_LIVE_AUDIO: {
        TAVO_LIVE_AUDIO_CALLBACK cb = s.audio_cb.load();
        tav_audio_frame_s frame;
        if (cb && body && tav_msg_audio_frame(body, header.body_len, &frame))
            cb(handle, &frame, user_context);
        return cls;
    }
    case TAV_CLASS_LIVE_ENCODE: {
        TAVO_LIVE_ENCODE_CALLBACK cb = s.encode_cb.load();
        // Unlike the other data callbacks, this one also runs for a message without a body, with a
        // null pointer and length 0.
        if (cb)
            cb(handle, reinterpret_cast<char *>(body), bodyLen, user_context);
        return cls;
    }
    case TAV_CLASS_EVENT_DATA: {
        TAVO_EVENT_DATA_CALLBACK cb = s.event_data_cb.load();
        if (cb && body)
            cb(handle, reinterpret_cast<char *>(body), bodyLen, user_context);
        return cls;
    }
    default:
        break;
    }
    // The stream classes not handled above are accepted and dropped, so they do not reach the
    // unknown message log below.
    if (cls > TAV_CLASS_LIVE_ENCODE && cls <= TAV_CLASS_STREAM_LAST)
        return cls;
    // This id and the next are tested before the reply range, because there a class outside the
    // range is logged as unknown and one inside it is taken for a reply. Both carry their value in
    // the header's parameter, so the body is not looked at.
    if (header.msg_id == TAV_MSG_DISK_FORMAT_PROGRESS) {
        TAVO_DISK_FORMAT_CALLBACK cb = s.disk_format_cb.load();
        if (cb)
            cb(handle, static_cast<int>(header.param), user_context);
        return cls;
    }
    if (header.msg_id == TAV_MSG_EVENT_NOTIFY) {
        TAVO_EVENT_NOTIFY_CALLBACK cb = s.notify_cb.load();
        if (cb)
            cb(handle, static_cast<int>(header.param), user_context);
        return cls;
    }
    if (cls < TAV_CLASS_REPLY_FIRST || cls > TAV_CLASS_REPLY_LAST) {
        TAV_LOGE("unknown msg 0x%x", header.msg_id);
        return cls;
    }
    tav_req_complete(tcp_client_handle_id(handle), msg, true);
    return cls;
}
