#pragma once
// Pending-request list: one record per request that waits for a reply. Each
// record gets a fresh non-zero 64-bit cookie (never reused in the process),
// which goes out in the request header; a dispatcher completes the record
// whose cookie the reply carries, but only when the reply came back the way
// the request went out (its origin: a session id, or the LAN service).
//
// Usage by a requester:
//   tav_request_ptr req = tav_req_create(origin);     // nullptr: no memory (110)
//   ... send the message with req->cookie ...
//   bool replied = tav_req_wait(req, wait_ms);
//   tav_req_remove(req);                               // always, before reading
//   if (replied) use req->header.result / param / body_len and req->body
#include "tav_msg.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>

// Origin of requests sent over the LAN transports. Sessions use their handle
// id, which is never 0.
constexpr uint64_t TAV_REQ_ORIGIN_LAN = 0;

struct tav_msg_userdata_s {
    tav_msg_userdata_s(uint64_t c, uint64_t o) : cookie(c), origin(o) {}
    const uint64_t cookie;
    const uint64_t origin;
    std::condition_variable cond;
    bool replied = false;         // set once, with header and body, under the list lock
    tav_msg_header_s header{};    // copy of the reply header, all zero until a reply
    std::unique_ptr<char[]> body; // copy of the reply body (NUL-terminated when asked), or none
};

using tav_request_ptr = std::shared_ptr<tav_msg_userdata_s>;

// The list exists from the first create until release; both may be repeated.
void tav_req_list_create();
bool tav_req_list_created();
// Drops every record still listed; a requester still waiting keeps its own
// reference and ends with no reply.
void tav_req_list_release();

// Makes a record with a new cookie and puts it on the list (creating the list
// when needed). nullptr when memory runs out.
tav_request_ptr tav_req_create(uint64_t origin);

// Waits up to `wait_ms` (absolute deadline from now) for the reply. True when
// one was stored, also when it arrived before the wait began.
bool tav_req_wait(const tav_request_ptr &req, int wait_ms);

// Takes the record off the list; later replies with its cookie find nothing.
void tav_req_remove(const tav_request_ptr &req);

enum tav_req_complete_e {
    TAV_REQ_COMPLETED = 0, // stored and the requester woken
    TAV_REQ_NO_COOKIE,     // cookie 0: nothing awaited, dropped silently
    TAV_REQ_NOT_FOUND,     // logged "found no userdata %p", dropped
    TAV_REQ_NO_MEMORY,     // logged "malloc msg data %d bytes failed", requester not woken
};

// Stores a reply for its waiting requester. `msg` must have passed
// _check_msg_valid. `origin` is where it arrived (session id or LAN); a record
// of another origin is not touched. With `nul_terminate` the stored body gets
// a terminating NUL after body_len bytes. Never calls out of the library.
tav_req_complete_e tav_req_complete(uint64_t origin, const void *msg, bool nul_terminate);

// Number of records on the list (for tests and diagnostics).
size_t tav_req_pending_count();
