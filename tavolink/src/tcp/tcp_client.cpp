// The TCP client layer: start and stop, the idle and running tables, and the
// operations that callers run on sessions.
#include "tcp_client.h"

#include "tav_exit.h"
#include "tav_log.h"
#include "tav_socket.h"
#include "tcp_session.h"
#include "tick/plat_tick.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <new>
#include <unordered_map>

// Keeps the session records and carries out callers' operations on them. tcp_client_connect takes
// an idle or new record, prepares it, puts it on the running table and starts its receive thread;
// tcp_client_release_session takes it apart again and returns the record for reuse. In between,
// callers find a session by its handle under running_lock, then place outgoing data in its ring or
// set fields and wake the receive thread to look at them. Where locks are nested here, the order
// is live_lock, running_lock, ring_lock, with sock_lock also taken before ring_lock.
#define TAV_LOG_TAG "TC"

namespace
{

constexpr int kMaxSessions = 256;
constexpr int kDefaultIntervalS = 30;
constexpr int kDefaultBufferSize = 1048576;
constexpr int kCredentialMax = 32;

struct tcp_client_s {
    std::atomic<bool> started{false};
    std::string name;

    std::mutex settings_lock;
    bool auto_reconnect = false;
    int interval_s = kDefaultIntervalS;

    std::mutex idle_lock;
    // A record may sit here while another thread still holds a reference to it; takeIdle passes
    // over it until that reference is gone.
    std::vector<tcp_rua_ptr> idle;

    std::mutex running_lock;
    // Keyed by record id, not by address. Each connect takes a fresh id from next_id, so a handle
    // from an ended session finds nothing even when its record is serving a new one.
    std::unordered_map<uint64_t, tcp_rua_ptr> running;

    std::atomic<tcp_state_fn> on_state{nullptr};
    std::atomic<tcp_message_fn> on_message{nullptr};

    std::atomic<uint64_t> next_id{1};
    std::atomic<int> keepalive_timeout_ms{10000};

    std::mutex live_lock;
    std::condition_variable live_cond;
    // Counts receive threads from just before their creation until tcp_client_thread_ended, which
    // can be later than the moment the session leaves the running table.
    int live_sessions = 0;
};

tcp_client_s &client()
{
    static tcp_client_s *instance = new tcp_client_s; // outlives detached session threads at exit
    return *instance;
}

// The caller must hold running_lock. The result is a reference of its own, so the record survives
// if the session is taken off the table after unlocking, though the session itself may then be
// ending.
tcp_rua_ptr findRunning(void *handle)
{
    auto &c = client();
    auto it = c.running.find(tcp_client_handle_id(handle));
    return it == c.running.end() ? nullptr : it->second;
}

// Common checks of the operations on a session: layer started, handle given,
// session running. Returns 100 and the session, or the code.
int lookupSession(void *handle, tcp_rua_ptr *out)
{
    if (!client().started) {
        TAV_LOGE("tcp client was not inited");
        return TAV_RET_NOT_INITED;
    }
    if (!handle) {
        TAV_LOGE("handle is null");
        return TAV_RET_NOT_RUNNING;
    }
    std::lock_guard<std::mutex> guard(client().running_lock);
    *out = findRunning(handle);
    if (!*out) {
        TAV_LOGE("rua %p is not running", handle);
        return TAV_RET_NOT_RUNNING;
    }
    return TAV_RET_OK;
}

// After a change of the layer's settings every receive thread looks again,
// as one waiting for its reconnect interval or a time-out may be affected.
void wakeAllRunning()
{
    auto &c = client();
    std::lock_guard<std::mutex> guard(c.running_lock);
    for (const auto &entry : c.running)
        tcp_wake_receiver(*entry.second);
}

void putIdle(const tcp_rua_ptr &rua)
{
    auto &c = client();
    std::lock_guard<std::mutex> guard(c.idle_lock);
    // A record listed twice would count two references from the list alone, and takeIdle would
    // never find it free for reuse.
    if (rua->list_tag == TCP_LIST_IDLE) {
        TAV_LOGW("node %p (%d) was already in list %p (%d)", static_cast<void *>(rua.get()), rua->list_tag,
                 static_cast<void *>(&c.idle), static_cast<int>(TCP_LIST_IDLE));
        return;
    }
    rua->list_tag = TCP_LIST_IDLE;
    c.idle.push_back(rua);
}

// An idle record is reused only when nobody else still holds it.
tcp_rua_ptr takeIdle()
{
    auto &c = client();
    std::lock_guard<std::mutex> guard(c.idle_lock);
    for (auto it = c.idle.begin(); it != c.idle.end(); ++it) {
        // A count of 1 is the list's own reference. A caller still inside tcp_client_send_data,
        // for example, makes it 2, and clearing the record then would change it under that caller.
        if (it->use_count() == 1) {
            // Copied before the erase, as the list holds the last reference and the erase would
            // otherwise destroy the record.
            tcp_rua_ptr rua = *it;
            c.idle.erase(it);
            rua->list_tag = TCP_LIST_NONE;
            return rua;
        }
    }
    return nullptr;
}

// Brings a fresh or reused record back to its initial state.
void clearRecord(tcp_rua_s &r)
{
    // The record must have no threads at this point, since most fields are written without a lock.
    // wake_sig stays open, so a reused record keeps its signal, and the id is left for the caller
    // to set.
    r.sock = -1;
    std::memset(r.server_ip, 0, sizeof(r.server_ip));
    r.server_ip_be = 0;
    r.server_port = TAVO_TCP_PORT;
    r.channel = 0;
    {
        std::lock_guard<std::mutex> guard(r.cred_lock);
        r.user.clear();
        r.password.clear();
    }
    r.media_value = 0;
    r.connect_buf.clear();
    r.user_context = nullptr;
    {
        std::lock_guard<std::mutex> guard(r.ring_lock);
        r.ring.release();
    }
    r.send_size = 0;
    r.recv_buf.release();
    r.recv_size = 0;
    r.connect_timeout_ms = 5000;
    r.media_timeout_ms = 10000;
    r.keepalive_answer = false;
    r.send_running = false;
    r.send_started = false;
    r.recv_running = false;
    r.send_sem.reset(0);
    r.state = 0;
    r.close_requested = false;
    r.conn_broken = false;
    // A wake meant for the record's previous session is no longer news.
    sock_signal_clear(r.wake_sig);
}

std::string cut(const char *text, size_t max)
{
    if (!text)
        return std::string();
    return std::string(text, strnlen(text, max));
}

} // namespace

int tcp_client_start(const char *name, int session_count, int auto_reconnect, int interval_s, tcp_state_fn on_state,
                     tcp_message_fn on_message)
{
    auto &c = client();
    if (c.started) {
        TAV_LOGE("tcp client had inited");
        return TAV_RET_ALREADY_INITED;
    }
    if (session_count < 0)
        session_count = 0;
    if (session_count > kMaxSessions)
        session_count = kMaxSessions;
    {
        std::lock_guard<std::mutex> guard(c.idle_lock);
        // Tops the list up rather than adding session_count records: with 4 idle and 10 asked for,
        // 6 are created. A failed allocation only ends the loop, as tcp_client_connect can still
        // create a record on demand.
        while (static_cast<int>(c.idle.size()) < session_count) {
            tcp_rua_ptr rua(new (std::nothrow) tcp_rua_s);
            if (!rua)
                break;
            rua->list_tag = TCP_LIST_IDLE;
            c.idle.push_back(rua);
        }
    }
    c.on_state = on_state;
    c.on_message = on_message;
    c.name = cut(name, 32);
    TAV_LOGI("net client sdk build version %s, %s (A%d)", __DATE__, __TIME__, 2);
    tcp_client_set_auto_reconnect(auto_reconnect, interval_s);
    // Set last, because other functions test this flag without a lock; once they see it, the
    // callbacks and settings are in place.
    c.started = true;
    return TAV_RET_OK;
}

void tcp_client_stop()
{
    // Clears the flag and nothing else: threads, tables and callbacks stay, and running sessions
    // are not asked to close here.
    client().started = false;
    TAV_LOGI("net client sdk stop");
}

bool tcp_client_started()
{
    return client().started;
}

void tcp_client_set_auto_reconnect(int enable, int interval_s)
{
    auto &c = client();
    {
        std::lock_guard<std::mutex> guard(c.settings_lock);
        c.auto_reconnect = enable != 0;
        c.interval_s = interval_s > 0 ? interval_s : kDefaultIntervalS;
    }
    wakeAllRunning();
}

tcp_client_settings tcp_client_read_settings()
{
    auto &c = client();
    std::lock_guard<std::mutex> guard(c.settings_lock);
    // Both values are copied under one lock, so a reader cannot pair a new switch with an old
    // interval.
    return tcp_client_settings{c.auto_reconnect, c.interval_s};
}

int tcp_client_connect(int send_size, int recv_size, const char *server_ip, int channel, const char *user,
                       const char *password, const void *user_data, int user_data_len, void *user_context,
                       int connect_timeout_ms, void **out_handle)
{
    auto &c = client();
    if (!c.started) {
        TAV_LOGE("tcp client was not inited");
        return TAV_RET_NOT_INITED;
    }
    uint32_t ip_be = 0;
    if (!sock_check_ipv4(server_ip, &ip_be)) {
        TAV_LOGE("invalid server ip %s", server_ip ? server_ip : "null");
        return TAV_RET_INVALID_PARAM;
    }
    if (user_data_len < 0 || (user_data_len > 0 && !user_data)) {
        TAV_LOGE("invalid user data %p-%d", user_data, user_data_len);
        return TAV_RET_INVALID_PARAM;
    }

    tcp_rua_ptr rua = takeIdle();
    if (rua) {
        TAV_LOGI("get a idle rua %p", static_cast<void *>(rua.get()));
    } else {
        rua.reset(new (std::nothrow) tcp_rua_s);
        if (!rua) {
            TAV_LOGE("get rua failed");
            return TAV_RET_NO_MEMORY;
        }
        TAV_LOGI("get a new rua %p", static_cast<void *>(rua.get()));
    }
    if (rua->wake_sig < 0)
        rua->wake_sig = sock_signal_create();
    if (rua->wake_sig < 0) {
        // Without it a waiting session could not be woken to close.
        TAV_LOGE("create wake signal failed, error=%d", errno);
        putIdle(rua);
        return TAV_RET_NO_MEMORY;
    }
    // Has to follow the creation of the signal, because clearRecord clears that too.
    clearRecord(*rua);
    rua->id = c.next_id.fetch_add(1);

    TAV_LOGI("server_ip=%s, server_channel=%d, user_data_len=%d", server_ip, channel, user_data_len);
    std::snprintf(rua->server_ip, sizeof(rua->server_ip), "%s", server_ip);
    rua->server_ip_be = ip_be;
    rua->server_port = TAVO_TCP_PORT;
    rua->channel = static_cast<uint32_t>(channel);
    {
        std::lock_guard<std::mutex> guard(rua->cred_lock);
        rua->user = cut(user, kCredentialMax);
        rua->password = cut(password, kCredentialMax);
    }
    rua->connect_timeout_ms = connect_timeout_ms < 1 ? 5000 : connect_timeout_ms;
    rua->user_context = user_context;
    // Channels 0 and 1 start with 3, the value TAVO_EnableMediaTransmit builds for video and audio
    // together; other channels start with 0.
    rua->media_value = (channel == 0 || channel == 1) ? 3 : 0;
    rua->media_timeout_ms = 10000;

    try {
        // The first 64 bytes are left zero here and the caller's data follows from offset 64, so
        // 10 bytes of user data make a buffer of 74. This container reports a lack of memory by
        // throwing, hence the catch, where the other buffers return false.
        rua->connect_buf.assign(64 + static_cast<size_t>(user_data_len), 0);
        if (user_data_len > 0)
            std::memcpy(rua->connect_buf.data() + 64, user_data, static_cast<size_t>(user_data_len));
    } catch (const std::bad_alloc &) {
        putIdle(rua);
        return TAV_RET_NO_MEMORY;
    }

    rua->send_size = send_size < 1 ? kDefaultBufferSize : send_size;
    rua->recv_size = recv_size < 1 ? kDefaultBufferSize : recv_size;
    bool ringOk;
    {
        std::lock_guard<std::mutex> guard(rua->ring_lock);
        ringOk = rua->ring.allocate(tcp_ring_storage_size(rua->send_size));
    }
    if (!ringOk) {
        TAV_LOGE("rua %p malloc send buf %d failed", rua->handle(), rua->send_size);
        std::fprintf(stderr, "failed to malloc memory\n");
        putIdle(rua);
        return TAV_RET_NO_MEMORY;
    }
    if (!rua->recv_buf.allocate(static_cast<size_t>(rua->recv_size) + 1)) {
        TAV_LOGE("rua %p malloc recv buf %d failed", rua->handle(), rua->recv_size);
        {
            std::lock_guard<std::mutex> guard(rua->ring_lock);
            rua->ring.release();
        }
        putIdle(rua);
        return TAV_RET_NO_MEMORY;
    }

    // On the running table before the thread starts, so a disconnect right
    // after connect is never lost.
    {
        std::lock_guard<std::mutex> guard(c.running_lock);
        rua->list_tag = TCP_LIST_RUNNING;
        c.running[rua->id] = rua;
    }
    {
        // Counted before the thread exists, so that its tcp_client_thread_ended cannot come first
        // and take the count below zero.
        std::lock_guard<std::mutex> guard(c.live_lock);
        ++c.live_sessions;
    }
    // The thread gets a heap copy of the pointer, which is a reference of its own. It is deleted
    // here only when the thread could not be started.
    auto *arg = new (std::nothrow) tcp_rua_ptr(rua);
    pthread_t thread;
    if (!arg || tav_thread_create(&thread, _tcp_recv_thread, arg, true) != 0) {
        delete arg;
        TAV_LOGE("rua %p create connect task failed", rua->handle());
        {
            // The failure path takes back the table entry and then the thread count. putIdle comes
            // last, because a listed record can be taken by another connect as soon as this
            // reference is gone.
            std::lock_guard<std::mutex> guard(c.running_lock);
            c.running.erase(rua->id);
            rua->list_tag = TCP_LIST_NONE;
        }
        tcp_client_thread_ended();
        {
            std::lock_guard<std::mutex> guard(rua->ring_lock);
            rua->ring.release();
        }
        putIdle(rua);
        return TAV_RET_NO_MEMORY;
    }
    *out_handle = rua->handle();
    return TAV_RET_OK;
}

int tcp_client_disconnect(void *handle)
{
    tcp_rua_ptr rua;
    int rc = lookupSession(handle, &rua);
    if (rc != TAV_RET_OK)
        return rc;
    // Only a request: the receive thread has to see the flag, and the wake is needed in case it is
    // blocked in a wait. The flag is set first so that the woken thread finds it.
    rua->close_requested = true;
    tcp_wake_receiver(*rua);
    TAV_LOGI("ready to destroy rua %p", handle);
    return TAV_RET_OK;
}

int tcp_client_send_data(void *handle, tav_msg_header_s *header, const void *body, int body_len)
{
    auto &c = client();
    if (!c.started) {
        TAV_LOGE("tcp client was not inited");
        return TAV_RET_NOT_INITED;
    }
    if (!handle) {
        TAV_LOGE("handle is null");
        return TAV_RET_NOT_RUNNING;
    }
    if (!header) {
        TAV_LOGE("data header can not be null");
        return TAV_RET_INVALID_PARAM;
    }
    if (body_len < 0) {
        TAV_LOGE("invalid data length %d", body_len);
        return TAV_RET_INVALID_PARAM;
    }
    if (!body && body_len > 0) {
        TAV_LOGE("invalid data %p-%d", body, body_len);
        return TAV_RET_INVALID_PARAM;
    }

    std::unique_lock<std::mutex> running(c.running_lock);
    tcp_rua_ptr rua = findRunning(handle);
    if (!rua) {
        TAV_LOGE("rua %p is not running", handle);
        return TAV_RET_NOT_RUNNING;
    }
    // Data is accepted only while connected; nothing is queued for a later reconnect.
    if (rua->state != TAV_CONN_CONNECTED) {
        TAV_LOGE("rua %p is offline", handle);
        return TAV_RET_INVALID_PARAM;
    }
    // Taken while running_lock is still held. tcp_client_release_session needs running_lock to
    // drop the session before it frees the ring under this lock, so the ring cannot go away
    // between the lookup and the copy.
    std::lock_guard<std::mutex> ringGuard(rua->ring_lock);
    running.unlock();
    if (!rua->ring.allocated()) {
        TAV_LOGE("rua %p is not running", handle);
        return TAV_RET_NOT_RUNNING;
    }
    const uint32_t len = static_cast<uint32_t>(body_len);
    const uint32_t need = tcp_ring_data_entry_size(len);
    const uint32_t payload = TAV_MSG_HEADER_LEN + len;
    // A full ring fails at once instead of blocking, and the room is checked before the first put,
    // so a refused message leaves no partial entry.
    if (rua->ring.free() < need || payload > rua->ring.size()) {
        TAV_LOGW("rua=%p, data_len=%d, buf_size=%d, buf_free=%u", handle, body_len, rua->send_size, rua->ring.free());
        return TAV_RET_SEND_BUF_FULL;
    }
    const tcp_frame_header_s frame = tcp_make_frame_header(TCP_FRAME_DATA, 0, payload);
    // Has to be set before the header is copied into the ring; whatever the caller had in body_len
    // is overwritten.
    header->body_len = len;
    rua->ring.put(&frame, sizeof(frame));
    rua->ring.put(header, TAV_MSG_HEADER_LEN);
    if (len > 0)
        rua->ring.put(body, len);
    rua->ring.putZeros(tcp_ring_padded(payload) - payload);
    // One count per queued entry. The entry is complete by now, and ring_lock has kept other
    // senders' bytes out of it.
    rua->send_sem.release(1);
    return TAV_RET_OK;
}

int tcp_client_send_internal_cmd(tcp_rua_s &rua, int media_value)
{
    std::lock_guard<std::mutex> guard(rua.ring_lock);
    // A media change goes through the same ring as data, so it keeps its place among the queued
    // entries. It is a frame header alone, with the value in that header and no payload.
    if (!rua.ring.allocated() || rua.ring.free() < TCP_FRAME_HEADER_LEN) {
        TAV_LOGW("rua=%p, data_len=%d, buf_size=%d, buf_free=%u", rua.handle(), TCP_FRAME_HEADER_LEN, rua.send_size,
                 rua.ring.free());
        return TAV_RET_SEND_BUF_FULL;
    }
    const tcp_frame_header_s frame = tcp_make_frame_header(TCP_FRAME_MEDIA_CTRL, static_cast<uint16_t>(media_value), 0);
    rua.ring.put(&frame, sizeof(frame));
    rua.send_sem.release(1);
    return TAV_RET_OK;
}

int tcp_client_enable_media_transmit(void *handle, int media_value)
{
    tcp_rua_ptr rua;
    int rc = lookupSession(handle, &rua);
    if (rc != TAV_RET_OK)
        return rc;
    if (rua->media_value == media_value)
        return TAV_RET_OK;
    rc = tcp_client_send_internal_cmd(*rua, media_value);
    if (rc != TAV_RET_OK)
        return rc;
    // Stored only after the command is queued. If the ring was full the old value stays, so a
    // repeated call is not mistaken for one that changes nothing.
    rua->media_value = media_value;
    tcp_wake_receiver(*rua); // the media time-out starts or stops now
    TAV_LOGI("rua %p set media trans ctrl %d", handle, media_value);
    return TAV_RET_OK;
}

int tcp_client_set_mediadata_timeout(void *handle, int ms)
{
    tcp_rua_ptr rua;
    int rc = lookupSession(handle, &rua);
    if (rc != TAV_RET_OK)
        return rc;
    rua->media_timeout_ms = ms;
    tcp_wake_receiver(*rua); // its wait may have to end sooner
    TAV_LOGI("rua %p set media data timeout %d", handle, ms);
    return TAV_RET_OK;
}

int tcp_client_reset_connect_param(void *handle, const char *user, const char *password)
{
    if (!user || !user[0] || !password || !password[0]) {
        // The password itself never goes to the log.
        TAV_LOGE("invalid connect param: user %s, password %s", user ? user : "null",
                 password ? (password[0] ? "given" : "empty") : "null");
        return TAV_RET_INVALID_PARAM;
    }
    tcp_rua_ptr rua;
    int rc = lookupSession(handle, &rua);
    if (rc != TAV_RET_OK)
        return rc;
    // Logged from the caller's copy: another caller may be replacing the
    // stored name as soon as the lock is released.
    const std::string newUser = cut(user, kCredentialMax);
    {
        std::lock_guard<std::mutex> guard(rua->cred_lock);
        rua->user = newUser;
        rua->password = cut(password, kCredentialMax);
    }
    tcp_wake_receiver(*rua); // new credentials are tried at once
    TAV_LOGI("rua %p set user %s", handle, newUser.c_str());
    return TAV_RET_OK;
}

int tcp_client_reset_send_buffer(void *handle)
{
    tcp_rua_ptr rua;
    int rc = lookupSession(handle, &rua);
    if (rc != TAV_RET_OK)
        return rc;
    // The send lock keeps the send thread from sending bytes being dropped.
    std::lock_guard<std::mutex> sendGuard(rua->sock_lock);
    {
        std::lock_guard<std::mutex> guard(rua->ring_lock);
        rua->ring.reset();
    }
    // The count has to match the ring, which is empty now; each leftover would wake the send
    // thread for an entry that is gone.
    while (rua->send_sem.tryWait()) {
    }
    // A keepalive answer left to the send thread still needs its turn.
    if (rua->keepalive_answer)
        rua->send_sem.release(1);
    return TAV_RET_OK;
}

void tcp_client_report_state(tcp_rua_s &rua, int state)
{
    tcp_state_fn fn = client().on_state.load();
    // tav_callback_enter can refuse, and then the application is not called; each successful enter
    // is paired with the tav_callback_leave after the call.
    if (fn == nullptr || !tav_callback_enter())
        return;
    fn(rua.handle(), state, rua.user_context);
    tav_callback_leave();
}

int tcp_client_dispatch(tcp_rua_s &rua, const uint8_t *msg, int len)
{
    tcp_message_fn fn = client().on_message.load();
    if (fn == nullptr || !tav_callback_enter())
        return TAV_RET_INVALID_MSG;
    const int result = fn(rua.handle(), msg, len, rua.user_context);
    tav_callback_leave();
    return result;
}

void tcp_client_release_session(const tcp_rua_ptr &rua)
{
    auto &c = client();
    {
        // The table entry goes first, so no new operation can find the session while it is being
        // taken apart.
        std::lock_guard<std::mutex> guard(c.running_lock);
        auto it = c.running.find(rua->id);
        if (it == c.running.end() || it->second != rua) {
            TAV_LOGW("node %p (%d) was not in list %p (%d)", static_cast<void *>(rua.get()), rua->list_tag,
                     static_cast<void *>(&c.running), static_cast<int>(TCP_LIST_RUNNING));
        } else {
            c.running.erase(it);
        }
        rua->list_tag = TCP_LIST_NONE;
    }
    // The send thread can be waiting for an entry or for the session to come online, so both waits
    // are ended once the flag is cleared. It is joined before the ring is released, because the
    // ring is where its data lies.
    rua->send_running = false;
    rua->send_sem.release(1);
    tcp_wake_sender(*rua);
    if (rua->send_started.exchange(false))
        pthread_join(rua->send_thread, nullptr);
    tcp_close_socket(*rua);
    {
        std::lock_guard<std::mutex> guard(rua->ring_lock);
        rua->ring.release();
    }
    rua->recv_buf.release();
    rua->connect_buf.clear();
    // Drops the count released above if the send thread ended without taking it, along with those
    // of entries that were never sent.
    rua->send_sem.reset(0);
    putIdle(rua);
}

void tcp_client_thread_ended()
{
    auto &c = client();
    std::lock_guard<std::mutex> guard(c.live_lock);
    // Also reached from tcp_client_connect when no thread could be started. The change is made
    // under live_lock, so a waiter cannot miss it between its test and its wait.
    --c.live_sessions;
    c.live_cond.notify_all();
}

size_t tcp_client_idle_count()
{
    std::lock_guard<std::mutex> guard(client().idle_lock);
    return client().idle.size();
}

int tcp_client_live_sessions()
{
    std::lock_guard<std::mutex> guard(client().live_lock);
    return client().live_sessions;
}

bool tcp_client_wait_all_ended(int timeout_ms)
{
    auto &c = client();
    std::unique_lock<std::mutex> guard(c.live_lock);
    return c.live_cond.wait_for(guard, std::chrono::milliseconds(timeout_ms), [&] { return c.live_sessions == 0; });
}

bool tcp_client_wait_closing_ended(int timeout_ms)
{
    auto &c = client();
    // Session threads still alive beyond the sessions that are kept open are
    // closing ones (asked to close, or past their table entry on the way out).
    const auto noneClosing = [&c] {
        int kept = 0;
        std::lock_guard<std::mutex> guard(c.running_lock);
        for (const auto &entry : c.running)
            if (!entry.second->close_requested)
                ++kept;
        // With 3 live threads and one of 3 table entries asked to close, kept is 2 and the wait
        // goes on until a thread ends. The test is not for equality because tcp_client_connect
        // lists a session just before it counts its thread, so kept can briefly be the larger.
        return c.live_sessions <= kept;
    };
    std::unique_lock<std::mutex> guard(c.live_lock);
    return c.live_cond.wait_for(guard, std::chrono::milliseconds(timeout_ms), noneClosing);
}

bool tcp_client_close_all_and_wait(int timeout_ms)
{
    auto &c = client();
    {
        // Held for the loop only and released before the wait, because the ending sessions need
        // this lock to leave the table.
        std::lock_guard<std::mutex> guard(c.running_lock);
        for (const auto &entry : c.running) {
            entry.second->close_requested = true;
            tcp_wake_receiver(*entry.second);
        }
    }
    return tcp_client_wait_all_ended(timeout_ms);
}

void tcp_client_set_keepalive_timeout_ms(int ms)
{
    client().keepalive_timeout_ms = ms > 0 ? ms : 10000;
    wakeAllRunning();
}

int tcp_client_keepalive_timeout_ms()
{
    return client().keepalive_timeout_ms;
}

void tcp_sleep_unless_closed(tcp_rua_s &rua, int ms)
{
    // A fixed end time, because the signal is also raised for changes other than a close; the loop
    // then goes on with what is left of the wait. A negative ms counts as 0.
    const uint64_t end = plat::tickMs() + static_cast<uint64_t>(ms > 0 ? ms : 0);
    while (!rua.close_requested) {
        const uint64_t left = plat::msUntil(end);
        if (left == 0)
            break;
        sock_wait_readable_or_signal(TAV_INVALID_SOCKET, rua.wake_sig, static_cast<int>(left));
    }
}

void tcp_sleep_unless_woken(tcp_rua_s &rua, int ms)
{
    // One wait without a loop: a wake for whatever reason ends it, so new settings or credentials
    // can be acted on at once, whereas tcp_sleep_unless_closed carries on.
    if (!rua.close_requested && ms > 0)
        sock_wait_readable_or_signal(TAV_INVALID_SOCKET, rua.wake_sig, ms);
}

void tcp_wake_receiver(tcp_rua_s &rua)
{
    sock_signal_raise(rua.wake_sig);
}

void tcp_wake_sender(tcp_rua_s &rua)
{
    // Taking the lock orders the change the caller made before this with a
    // waiter's check of it: the waiter either saw it or is already waiting.
    {
        std::lock_guard<std::mutex> guard(rua.online_lock);
    }
    rua.online_cond.notify_all();
}
