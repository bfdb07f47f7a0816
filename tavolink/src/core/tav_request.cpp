// The pending-request list: cookie -> record under one lock. Cookies come
// from a 64-bit counter, so a late reply can never reach a newer request that
// happens to reuse a freed record's memory.
#include "tav_request.h"

#include "tav_log.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#define TAV_LOG_TAG "TAVO"

namespace
{

struct RequestList {
    std::mutex lock;
    std::unordered_map<uint64_t, tav_request_ptr> records;
    bool created = false;
    uint64_t nextCookie = 1;
};

// Never destroyed: a caller's thread that nobody joins (a time sync started
// from a state report, say) may still add, wait for or remove its record
// while the process exits and destroys its statics.
RequestList &list()
{
    static RequestList *instance = new RequestList;
    return *instance;
}

void *cookieAsPointer(uint64_t cookie)
{
    return reinterpret_cast<void *>(static_cast<uintptr_t>(cookie));
}

} // namespace

void tav_req_list_create()
{
    std::lock_guard<std::mutex> guard(list().lock);
    list().created = true;
}

bool tav_req_list_created()
{
    std::lock_guard<std::mutex> guard(list().lock);
    return list().created;
}

void tav_req_list_release()
{
    std::unordered_map<uint64_t, tav_request_ptr> dropped;
    {
        std::lock_guard<std::mutex> guard(list().lock);
        dropped.swap(list().records);
        list().created = false;
    }
    // Records are destroyed here, outside the lock, unless a requester still
    // holds one.
}

tav_request_ptr tav_req_create(uint64_t origin)
{
    RequestList &l = list();
    std::lock_guard<std::mutex> guard(l.lock);
    l.created = true;
    const uint64_t cookie = l.nextCookie++;
    tav_request_ptr req;
    try {
        req = std::make_shared<tav_msg_userdata_s>(cookie, origin);
        l.records.emplace(cookie, req);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    return req;
}

bool tav_req_wait(const tav_request_ptr &req, int wait_ms)
{
    if (!req)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms > 0 ? wait_ms : 0);
    std::unique_lock<std::mutex> guard(list().lock);
    return req->cond.wait_until(guard, deadline, [&] { return req->replied; });
}

void tav_req_remove(const tav_request_ptr &req)
{
    if (!req)
        return;
    std::lock_guard<std::mutex> guard(list().lock);
    auto it = list().records.find(req->cookie);
    if (it != list().records.end() && it->second == req)
        list().records.erase(it);
}

tav_req_complete_e tav_req_complete(uint64_t origin, const void *msg, bool nul_terminate)
{
    const tav_msg_header_s header = tav_msg_read_header(msg);
    if (header.cookie == 0)
        return TAV_REQ_NO_COOKIE;
    const uint32_t body_len = header.body_len;

    std::lock_guard<std::mutex> guard(list().lock);
    auto it = list().records.find(header.cookie);
    // A reply counts only once, and only from where its request went out.
    if (it == list().records.end() || it->second->origin != origin || it->second->replied) {
        TAV_LOGI("found no userdata %p", cookieAsPointer(header.cookie));
        return TAV_REQ_NOT_FOUND;
    }
    tav_msg_userdata_s &rec = *it->second;
    if (body_len > 0) {
        const size_t size = static_cast<size_t>(body_len) + (nul_terminate ? 1 : 0);
        char *copy = new (std::nothrow) char[size];
        if (!copy) {
            TAV_LOGE("malloc msg data %d bytes failed", static_cast<int>(size));
            return TAV_REQ_NO_MEMORY;
        }
        std::memcpy(copy, static_cast<const uint8_t *>(msg) + TAV_MSG_HEADER_LEN, body_len);
        if (nul_terminate)
            copy[body_len] = '\0';
        rec.body.reset(copy);
    }
    rec.header = header;
    rec.replied = true;
    rec.cond.notify_all();
    return TAV_REQ_COMPLETED;
}

size_t tav_req_pending_count()
{
    std::lock_guard<std::mutex> guard(list().lock);
    return list().records.size();
}
