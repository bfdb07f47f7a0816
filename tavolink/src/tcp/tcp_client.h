#pragma once
// TCP client layer: one session per connection to a device, each with a
// receive thread (connect, log in, reconnect, receive, every upward call) and
// a send thread (drains the session's send ring). Session handles are ids,
// unique for the life of the process, looked up in the running table, so a
// stale handle can never reach a newer session. Log tag "TC".
#include "tav_msg.h"
#include "tav_socket.h"

#include <cstddef>
#include <cstdint>

// Upward calls, made on a session's receive thread without any lock held.
using tcp_state_fn = void (*)(void *handle, int state, void *user_context);
// Returns the message's class byte, or 255 for an invalid message.
using tcp_message_fn = int (*)(void *handle, const uint8_t *msg, int len, void *user_context);

int tcp_client_start(const char *name, int session_count, int auto_reconnect, int interval_s, tcp_state_fn on_state,
                     tcp_message_fn on_message);
void tcp_client_stop();
bool tcp_client_started();
void tcp_client_set_auto_reconnect(int enable, int interval_s);

int tcp_client_connect(int send_size, int recv_size, const char *server_ip, int channel, const char *user,
                       const char *password, const void *user_data, int user_data_len, void *user_context,
                       int connect_timeout_ms, void **out_handle);
int tcp_client_disconnect(void *handle);
int tcp_client_send_data(void *handle, tav_msg_header_s *header, const void *body, int body_len);
int tcp_client_enable_media_transmit(void *handle, int media_value);
int tcp_client_set_mediadata_timeout(void *handle, int ms);
int tcp_client_reset_connect_param(void *handle, const char *user, const char *password);
int tcp_client_reset_send_buffer(void *handle);

// The session id behind a handle (0 for none); replies are matched by it.
inline uint64_t tcp_client_handle_id(void *handle)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
}

// Waits, up to `timeout_ms`, until every session that was asked to close has
// finished its threads; sessions still in use are not waited for. True when
// none is left closing.
bool tcp_client_wait_closing_ended(int timeout_ms);

// Asks every running session to close (as a disconnect does) and waits, up
// to `timeout_ms`, until no session thread is left. For the process exit:
// the program's statics must not go while session threads still run.
bool tcp_client_close_all_and_wait(int timeout_ms);

// --- For tests and diagnostics -------------------------------------------
// Records waiting on the idle list.
size_t tcp_client_idle_count();
// Sessions whose receive thread has not finished yet.
int tcp_client_live_sessions();
// Waits until no session thread is left, up to `timeout_ms`. True when none is.
bool tcp_client_wait_all_ended(int timeout_ms);
// Silence allowed between device keepalives before a session is dropped
// (10000 ms unless changed; tests shorten it).
void tcp_client_set_keepalive_timeout_ms(int ms);
int tcp_client_keepalive_timeout_ms();
// Replaces the function that sends ring entries and keepalive answers
// (nullptr: the real socket send), so a test can make a send stall or stop
// half-way at a chosen moment. Same contract as sock_send_pieces.
using tcp_send_pieces_fn = int (*)(int fd, const sock_piece *pieces, int count, int timeout_ms);
void tcp_client_set_send_pieces_for_test(tcp_send_pieces_fn fn);
