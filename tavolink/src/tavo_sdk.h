#pragma once
// Library state of tavolink and the machinery shared by the session exports:
// the request over a TCP session, the TCP dispatcher and the state trampoline.
#include "tav_request.h"
#include "tavolink.h"

#include <cstdint>

// True between TAVO_Init and TAVO_Release.
bool tavo_sdk_initialized();

// Sends one request on a session and waits up to `wait_ms` for the reply
// with its cookie, taken only from that same session. 100 with the record in
// *out when a reply came (its result may be a device failure code), 108
// without a reply, 110 without memory, or the send path's code. A wait of 0
// or less sends with cookie 0 and returns 100 at once, without a record.
int _send_req_recv_rsp(void *handle, uint8_t msg_class, uint8_t sub_id, uint32_t param, const void *body, int body_len,
                       tav_request_ptr *out, int wait_ms);

// The TCP dispatcher: routes one received message to a callback or to its
// waiting request. Returns the message's class byte, or 255 when invalid.
int _func_recv_data_callback(void *handle, const uint8_t *msg, int len, void *user_context);

// Passes a session's state change to the connect callback, when one is set.
void tav_connect_state_trampoline(void *handle, int state, void *user_context);

// Divides the wait of every request export (5000, 10000 or 30000 ms) by
// `divisor` (1 restores them). For tests only.
void tavo_set_request_wait_divisor_for_test(int divisor);
