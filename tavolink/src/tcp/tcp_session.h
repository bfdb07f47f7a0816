#pragma once
// The session record of the TCP layer, shared by its source files.
#include "sync/plat_semaphore.h"
#include "tav_pages.h"
#include "tav_socket.h"
#include "tcp_frame.h"
#include "tcp_ring.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <vector>

enum tcp_list_tag_e { TCP_LIST_NONE = 0, TCP_LIST_IDLE = 1, TCP_LIST_RUNNING = 2 };

struct tcp_rua_s {
    uint64_t id = 0; // handle value; never reused
    void *handle() const { return reinterpret_cast<void *>(static_cast<uintptr_t>(id)); }

    // The socket is replaced and closed only by the receive thread, and only
    // under sock_lock, which the send thread holds for each whole entry.
    std::atomic<int> sock{-1};
    std::mutex sock_lock;

    char server_ip[16] = {};
    uint32_t server_ip_be = 0;
    uint16_t server_port = 0;
    uint32_t channel = 0;

    std::mutex cred_lock; // user and password may change from a caller's thread
    std::string user;
    std::string password;

    std::atomic<int> media_value{0};
    std::vector<uint8_t> connect_buf; // 64-byte connect block + caller's user data
    void *user_context = nullptr;

    std::mutex ring_lock; // guards ring and its storage
    tcp_ring ring;
    int send_size = 0;
    tav_pages recv_buf; // recv_size + 1 for a terminating NUL
    int recv_size = 0;

    int connect_timeout_ms = 5000;
    std::atomic<int> media_timeout_ms{10000};
    std::atomic<bool> keepalive_answer{false};

    pthread_t send_thread{};
    std::atomic<bool> send_running{false};
    std::atomic<bool> send_started{false};
    std::atomic<bool> recv_running{false};
    // Posted for each queued entry, for a keepalive answer left to the send
    // thread, after each log-in and when the session ends; the send thread
    // waits on it without a time-out.
    plat::Semaphore send_sem{0, 1024};
    // The send thread waits here while the session is offline, until a
    // log-in succeeds or the session ends (see tcp_wake_sender).
    std::mutex online_lock;
    std::condition_variable online_cond;
    // Raised whenever the receive thread must look again at the session:
    // a close request, a changed media value or time-out, new credentials
    // or settings. It waits on it together with its socket, so it sleeps
    // until a frame, a request or the nearer time-out, and never polls.
    int wake_sig = TAV_INVALID_SOCKET;

    std::atomic<int> state{0};
    std::atomic<bool> close_requested{false};
    // Set by the send thread when a frame went out incomplete: the stream
    // framing is gone and the connection must be dropped.
    std::atomic<bool> conn_broken{false};

    int list_tag = TCP_LIST_NONE;

    tcp_rua_s() : wake_sig(sock_signal_create()) {}
    ~tcp_rua_s() { sock_signal_close(wake_sig); }
    tcp_rua_s(const tcp_rua_s &) = delete;
    tcp_rua_s &operator=(const tcp_rua_s &) = delete;
};

using tcp_rua_ptr = std::shared_ptr<tcp_rua_s>;

// Shared by the layer's files ------------------------------------------------
struct tcp_client_settings {
    bool auto_reconnect;
    int interval_s;
};
tcp_client_settings tcp_client_read_settings();
void tcp_client_report_state(tcp_rua_s &rua, int state);
int tcp_client_dispatch(tcp_rua_s &rua, const uint8_t *msg, int len);
int tcp_client_send_internal_cmd(tcp_rua_s &rua, int media_value);
void tcp_client_release_session(const tcp_rua_ptr &rua);
void tcp_client_thread_ended();

// Log helper: "rua %p (%s, %d, %d) " prefix values.
#define RUA_FMT "rua %p (%s, %d, %d) "
#define RUA_ARGS(r) (r).handle(), (r).server_ip, static_cast<int>((r).channel), (r).sock.load()

void *_tcp_recv_thread(void *arg);
void *_tcp_send_thread(void *arg);
int _tcp_connect(tcp_rua_s &rua);
void tcp_close_socket(tcp_rua_s &rua);
// Sleeps up to `ms` on the receive thread, returning early once the session
// is asked to close.
void tcp_sleep_unless_closed(tcp_rua_s &rua, int ms);
// The same, returning early at any wake (tcp_wake_receiver), so the caller
// looks again at whatever changed.
void tcp_sleep_unless_woken(tcp_rua_s &rua, int ms);
// Makes the receive thread look at the session again now.
void tcp_wake_receiver(tcp_rua_s &rua);
// Wakes the send thread out of its offline wait; called after a log-in set
// the session connected and after the session's end cleared send_running.
void tcp_wake_sender(tcp_rua_s &rua);
// Answers a device keepalive from the receive thread when the socket is free,
// so a keepalive wakes one thread, not two. False when the send thread must
// answer it (it holds the socket, or nothing went out).
bool tcp_answer_keepalive_now(tcp_rua_s &rua);
