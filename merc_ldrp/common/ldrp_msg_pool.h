#pragma once
// Pool of request nodes: one node per outstanding request, waiting in the
// busy list until dispatch copies the reply whose cookie names it. Nodes are
// reused, never freed before the pool; cookies are not: each request gets a
// fresh one, so a late reply to an earlier request finds no node.
#include "ldrp_log.h"
#include "ldrp_message.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace ldrp
{

struct RequestNode {
    enum Tag : int32_t { kNoList = 0, kFreeList = 1, kBusyList = 2 };

    int32_t tag = kNoList;
    std::condition_variable cond;
    uint8_t reply[kHeaderSize] = {};
    bool answered = false;
    uint8_t *headerOut = nullptr; // optional second copy of the reply header
    uint8_t *bodyOut = nullptr;   // optional reply body buffer
    uint32_t *bodyLen = nullptr;  // its capacity on entry, bytes copied on return
    uint64_t cookie = 0;
    RequestNode *next = nullptr;
    RequestNode *prev = nullptr;
};

class NodeList
{
  public:
    void append(RequestNode *node);
    void unlink(RequestNode *node);
    RequestNode *popFront();
    RequestNode *findByCookie(uint64_t cookie) const;
    bool contains(const RequestNode *node) const;
    size_t count() const { return count_; }
    template <typename Fn> void forEach(Fn fn) const
    {
        for (RequestNode *n = head_; n; n = n->next)
            fn(n);
    }

  private:
    RequestNode *head_ = nullptr;
    RequestNode *tail_ = nullptr;
    size_t count_ = 0;
};

class MsgPool
{
  public:
    static constexpr size_t kInitialNodes = 64;

    explicit MsgPool(Logger &logger);
    MsgPool(const MsgPool &) = delete;
    MsgPool &operator=(const MsgPool &) = delete;

    // Takes a free node (or makes one), clears it, names it by `cookie` and
    // puts it in the busy list.
    RequestNode *acquire(uint64_t cookie);
    // Returns a node to the free list; `busyLocked` when the caller holds busyMutex().
    void release(RequestNode *node, bool busyLocked);

    std::mutex &busyMutex() { return busyMutex_; }
    // Callers hold busyMutex().
    RequestNode *findBusy(uint64_t cookie) const { return busy_.findByCookie(cookie); }
    bool isBusy(const RequestNode *node) const { return busy_.contains(node); }
    // Wakes every waiting request (shutdown); callers hold busyMutex().
    void wakeAllBusy();

    size_t freeCount();
    size_t totalNodes();

  private:
    RequestNode *makeNode();

    Logger &logger_;
    std::mutex freeMutex_;
    NodeList free_;
    std::mutex busyMutex_;
    NodeList busy_;
    std::mutex storeMutex_;
    std::vector<std::unique_ptr<RequestNode>> store_;
};

} // namespace ldrp
