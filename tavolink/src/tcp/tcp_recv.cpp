// The receive thread of a session: connects, logs in, reconnects, receives
// frames and makes every upward call of the session.
#include "tick/plat_tick.h"
#include "tav_log.h"
#include "tav_socket.h"
#include "tcp_client.h"
#include "tcp_session.h"
#include "utl_encrypt.h"

#include <climits>
#include <cstring>
#include <string>

#define TAV_LOG_TAG "TC"

namespace
{

constexpr int kHeaderWaitMs = 1000;
constexpr int kPayloadWaitMs = 3000;
constexpr int kReconnectPauseMs = 1000;

uint64_t nowMs()
{
    return plat::tickMs();
}

// Skips an unwanted payload in slices, so a close request is still seen
// while a long one goes by. Result as sock_skip_n; a close counts as done.
int skipPayload(tcp_rua_s &rua, int fd, uint32_t length)
{
    constexpr uint32_t kSlice = 1u << 20;
    while (length > 0 && !rua.close_requested) {
        const uint32_t slice = length < kSlice ? length : kSlice;
        const int r = sock_skip_n(fd, slice, kPayloadWaitMs);
        if (r != 0)
            return r;
        length -= slice;
    }
    return 0;
}

// One round of the receive loop until the connection ends; returns the final
// state (6, 7 or 8), which is also left in the state field.
//
// Only well-formed frames are signs of life: a keepalive frame or a data
// frame whose message the dispatch took sets the keepalive timer, a stream
// message sets the media timer. Both time-outs are checked on every pass, not
// only after a silent second, so that a peer sending bytes that never make a
// frame (stray bytes, a wrong magic, empty data frames) is dropped like a
// silent one instead of keeping a session that answers nothing.
//
// Between frames the thread sleeps until the next frame, a wake of the
// session or the nearer time-out, whichever comes first: an idle session
// costs one wake-up per device keepalive. Whatever moves a deadline (media
// switched on, a new media time-out) wakes it, so the wait is computed again.
int receiveLoop(tcp_rua_s &rua)
{
    uint64_t keepaliveTimer = nowMs();
    uint64_t mediaTimer = keepaliveTimer;
    bool mediaWasOn = false;
    const int fd = rua.sock;
    auto end = [&](int state) {
        rua.state = state;
        return state;
    };
    // True when a time-out has passed (logged here).
    auto timedOut = [&]() {
        const uint64_t now = nowMs();
        if (now - keepaliveTimer > static_cast<uint64_t>(tcp_client_keepalive_timeout_ms())) {
            TAV_LOGE(RUA_FMT "keepalive timeout", RUA_ARGS(rua));
            return true;
        }
        const int timeout = rua.media_timeout_ms;
        if (rua.media_value <= 0) {
            mediaWasOn = false;
        } else if (!mediaWasOn) {
            // Media was just switched on (the switch woke this thread): its
            // time-out counts from now, not from a pass long ago.
            mediaWasOn = true;
            mediaTimer = now;
        } else if (timeout >= 0 && now - mediaTimer > static_cast<uint64_t>(timeout)) {
            TAV_LOGE(RUA_FMT "recv media data timeout", RUA_ARGS(rua));
            return true;
        }
        return false;
    };
    // Milliseconds until the nearer time-out is due, just past it.
    auto msToNextDeadline = [&]() {
        uint64_t due = keepaliveTimer + static_cast<uint64_t>(tcp_client_keepalive_timeout_ms());
        const int timeout = rua.media_timeout_ms;
        if (mediaWasOn && timeout >= 0 && mediaTimer + static_cast<uint64_t>(timeout) < due)
            due = mediaTimer + static_cast<uint64_t>(timeout);
        const uint64_t left = plat::msUntil(due) + 1;
        return left > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(left);
    };

    while (rua.state == TAV_CONN_CONNECTED) {
        if (rua.close_requested)
            return end(TAV_CONN_CLOSED);
        if (rua.conn_broken) {
            TAV_LOGE(RUA_FMT "send failed, connection dropped", RUA_ARGS(rua));
            return end(TAV_CONN_RECV_ERROR);
        }
        if (timedOut())
            return end(TAV_CONN_RECV_ERROR);

        const int ready = sock_wait_readable_or_signal(fd, rua.wake_sig, msToNextDeadline());
        if (rua.close_requested)
            return end(TAV_CONN_CLOSED);
        if (ready < 0) {
            TAV_LOGE(RUA_FMT "wait for data failed", RUA_ARGS(rua));
            return end(TAV_CONN_RECV_ERROR);
        }
        tcp_frame_header_s frame;
        const int got = (ready & SOCK_WAIT_READABLE) == 0 ? 0 : sock_recv_n(fd, &frame, sizeof(frame), kHeaderWaitMs);
        if (got < 0) {
            TAV_LOGE(RUA_FMT "recv ret %d", RUA_ARGS(rua), got);
            return end(TAV_CONN_RECV_ERROR);
        }
        if (got == 0)
            continue;
        if (got < static_cast<int>(sizeof(frame))) {
            TAV_LOGE(RUA_FMT "recv invalid msg length %d", RUA_ARGS(rua), got);
            continue;
        }
        if (frame.magic != TCP_FRAME_MAGIC) {
            TAV_LOGE(RUA_FMT "recv data is corrupted", RUA_ARGS(rua));
            sock_discard_pending(fd);
            continue;
        }
        switch (frame.type) {
        case TCP_FRAME_DISCONNECT:
            TAV_LOGI(RUA_FMT "peer disconnected actively", RUA_ARGS(rua));
            return end(TAV_CONN_PEER_CLOSED);
        case TCP_FRAME_KEEPALIVE:
            if (!tcp_answer_keepalive_now(rua)) {
                rua.keepalive_answer = true;
                rua.send_sem.release(1);
            }
            keepaliveTimer = nowMs();
            break;
        case TCP_FRAME_DATA: {
            if (frame.length == 0 || frame.length > static_cast<uint32_t>(rua.recv_size)) {
                TAV_LOGE(RUA_FMT "recv invalid head data len %d", RUA_ARGS(rua), static_cast<int>(frame.length));
                // The payload is on the stream all the same: skip it whole,
                // or it would be read as the next frame header.
                const int skipped = skipPayload(rua, fd, frame.length);
                if (skipped < 0) {
                    TAV_LOGE(RUA_FMT "recv ret %d", RUA_ARGS(rua), skipped);
                    return end(TAV_CONN_RECV_ERROR);
                }
                if (skipped > 0)
                    TAV_LOGE(RUA_FMT "recv data %d timeout", RUA_ARGS(rua), static_cast<int>(frame.length));
                break;
            }
            const int len = static_cast<int>(frame.length);
            const int n = sock_recv_n(fd, rua.recv_buf.data(), len, kPayloadWaitMs);
            if (n < 0) {
                TAV_LOGE(RUA_FMT "recv ret %d", RUA_ARGS(rua), n);
                return end(TAV_CONN_RECV_ERROR);
            }
            if (n < len) {
                TAV_LOGE(RUA_FMT "recv data %d timeout", RUA_ARGS(rua), len);
                break;
            }
            rua.recv_buf[static_cast<size_t>(len)] = 0;
            const int cls = tcp_client_dispatch(rua, rua.recv_buf.data(), len);
            if (cls != TAV_RET_INVALID_MSG)
                keepaliveTimer = nowMs();
            if (cls < 32)
                mediaTimer = nowMs();
            break;
        }
        default:
            TAV_LOGW(RUA_FMT "recv invalid msg %x", RUA_ARGS(rua), frame.type);
            break;
        }
    }
    return rua.state;
}

bool startSendThread(const tcp_rua_ptr &rua)
{
    if (rua->send_started)
        return true;
    rua->send_running = true;
    if (tav_thread_create(&rua->send_thread, _tcp_send_thread, rua.get(), false) != 0) {
        rua->send_running = false;
        return false;
    }
    rua->send_started = true;
    return true;
}

} // namespace

void tcp_close_socket(tcp_rua_s &rua)
{
    std::lock_guard<std::mutex> guard(rua.sock_lock);
    const int fd = rua.sock.exchange(TAV_INVALID_SOCKET);
    sock_close(fd);
}

void *_tcp_recv_thread(void *arg)
{
    tcp_rua_ptr rua = *static_cast<tcp_rua_ptr *>(arg);
    delete static_cast<tcp_rua_ptr *>(arg);
    rua->recv_running = true;

    bool attempted = false;
    uint64_t lastEndMs = 0;
    std::string lastUser, lastPassword;
    bool firstRound = true;

    for (;;) {
        if (rua->close_requested) {
            rua->state = TAV_CONN_CLOSED;
            tcp_client_report_state(*rua, TAV_CONN_CLOSED);
            break;
        }
        const tcp_client_settings settings = tcp_client_read_settings();
        if (attempted && !settings.auto_reconnect)
            break;

        std::string user, password;
        {
            std::lock_guard<std::mutex> guard(rua->cred_lock);
            user = rua->user;
            password = rua->password;
        }
        if (firstRound || user != lastUser || password != lastPassword) {
            lastUser = user;
            lastPassword = password;
            firstRound = false;
        } else if (attempted && nowMs() / 1000 - lastEndMs / 1000 < static_cast<uint64_t>(settings.interval_s)) {
            // Asleep until the interval is over (whole seconds of the tick);
            // new credentials, new settings or a close wake it sooner.
            const uint64_t retryAt = (lastEndMs / 1000 + static_cast<uint64_t>(settings.interval_s)) * 1000;
            const uint64_t left = plat::msUntil(retryAt);
            tcp_sleep_unless_woken(*rua, left > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(left));
            continue;
        }

        attempted = true;
        if (_tcp_connect(*rua) != 0) {
            lastEndMs = nowMs();
            continue;
        }

        if (!startSendThread(rua)) {
            TAV_LOGE(RUA_FMT "create send thread failed", RUA_ARGS(*rua));
            rua->state = TAV_CONN_NO_RESOURCE;
            tcp_client_report_state(*rua, TAV_CONN_NO_RESOURCE);
            break;
        }
        if (rua->channel == 0 || rua->channel == 1) {
            TAV_LOGI("rua %p auto set media trans ctrl %d", rua->handle(), rua->media_value.load());
            tcp_client_send_internal_cmd(*rua, rua->media_value);
        }
        if (rua->close_requested) {
            rua->state = TAV_CONN_CLOSED;
            tcp_client_report_state(*rua, TAV_CONN_CLOSED);
            break;
        }
        tcp_client_report_state(*rua, TAV_CONN_CONNECTED);

        const int state = receiveLoop(*rua);
        lastEndMs = nowMs();
        tcp_client_report_state(*rua, state);
        if (state == TAV_CONN_CLOSED)
            break;
        tcp_sleep_unless_closed(*rua, kReconnectPauseMs);
    }

    TAV_LOGI("rua %p (%s, %d, %d) recv thread exit ...", rua->handle(), rua->server_ip, static_cast<int>(rua->channel),
             rua->sock.load());
    rua->recv_running = false;
    // The record goes back to the idle list here; nothing of it is touched
    // afterwards, so its next user starts clean.
    tcp_client_release_session(rua);
    rua.reset();
    utl_encrypt_thread_end();
    tcp_client_thread_ended();
    return nullptr;
}
