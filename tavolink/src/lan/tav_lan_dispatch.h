#pragma once
// LAN dispatcher and LAN request function: every datagram or frame payload
// the LAN transports receive goes through the dispatcher; LAN requests wait
// for the reply that carries their cookie.
#include "tav_request.h"
#include "tavolink.h"

// Called by the transports for each received message, on their threads.
void _func_lan_data_callback(const tav_lan_addr_s *from, const char *message, int length);

// The application's search callback, or none.
void tav_lan_set_search_callback(TAVO_LAN_SEARCH_CALLBACK callback);

// True on a transport thread while it runs the search callback: the service
// cannot stop from there, since stopping waits for that very thread.
bool tav_lan_in_search_callback();

// Whether the LAN service runs (the LAN requests need it, not TAVO_Init).
bool tav_lan_service_running();

constexpr int TAV_LAN_REQUEST_WAIT_MS = 5000;
constexpr int TAV_LAN_REQUEST_MAX_BODY = 1288;

// Sends one request to `to` and waits for its reply. 100 with the record
// (reply header and body) in `out`; 108 when no reply came; 110 when no record
// could be made; 103 for a body over 1288 bytes; or the LAN send's code.
int _lan_send_req_recv_rsp(tav_lan_addr_s *to, uint8_t msg_class, uint8_t sub_id, uint32_t param, const char *body,
                           int body_len, tav_request_ptr *out, int wait_ms = TAV_LAN_REQUEST_WAIT_MS);
