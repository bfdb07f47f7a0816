/*
 * Recycles request nodes between a free and a busy list, with a tag in each node telling where it
 * is. store_ owns the nodes and nothing here removes one, so a node's address stays valid after
 * release. acquire lets go of the free mutex before taking the busy one, while release may take
 * the free mutex with the caller still holding the busy one; taking them in the opposite order
 * elsewhere could deadlock.
 */
#include "ldrp_msg_pool.h"

#include <algorithm>

namespace ldrp
{
namespace
{
constexpr const char kTag[] = "KLDRP";
}

void NodeList::append(RequestNode *node)
{
    // A node has a single pair of links, so it must be out of its former list before it is
    // appended here.
    node->next = nullptr;
    node->prev = tail_;
    if (tail_)
        tail_->next = node;
    else
        head_ = node;
    tail_ = node;
    ++count_;
}

void NodeList::unlink(RequestNode *node)
{
    // Membership is not checked: unlinking a node of another list would corrupt the ends and the
    // count. release tests the tag first for this reason.
    if (node->prev)
        node->prev->next = node->next;
    else
        head_ = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        tail_ = node->prev;
    node->next = node->prev = nullptr;
    --count_;
}

RequestNode *NodeList::popFront()
{
    RequestNode *node = head_;
    if (node)
        unlink(node);
    return node;
}

RequestNode *NodeList::findByCookie(uint64_t cookie) const
{
    for (RequestNode *n = head_; n; n = n->next)
        if (n->cookie == cookie)
            return n;
    return nullptr;
}

bool NodeList::contains(const RequestNode *node) const
{
    for (RequestNode *n = head_; n; n = n->next)
        if (n == node)
            return true;
    return false;
}

MsgPool::MsgPool(Logger &logger) : logger_(logger)
{
    for (size_t i = 0; i < kInitialNodes; ++i) {
        RequestNode *node = makeNode();
        node->tag = RequestNode::kFreeList;
        free_.append(node);
    }
}

RequestNode *MsgPool::makeNode()
{
    std::lock_guard<std::mutex> lock(storeMutex_);
    // Nodes are allocated separately, so growth of the store moves only the owning pointers and
    // the returned address stays valid.
    store_.push_back(std::make_unique<RequestNode>());
    return store_.back().get();
}

RequestNode *MsgPool::acquire(uint64_t cookie)
{
    RequestNode *node = nullptr;
    {
        std::lock_guard<std::mutex> lock(freeMutex_);
        node = free_.popFront();
    }
    // An empty free list makes the pool grow instead of failing; the extra node joins the free
    // list when it is released.
    if (!node)
        node = makeNode();
    node->tag = RequestNode::kNoList;
    node->answered = false;
    node->headerOut = nullptr;
    node->bodyOut = nullptr;
    node->bodyLen = nullptr;
    node->cookie = cookie;
    // Leftovers of the previous request are cleared before the append below makes the node
    // findable by its cookie.
    std::fill(std::begin(node->reply), std::end(node->reply), 0);

    std::lock_guard<std::mutex> lock(busyMutex_);
    if (node->tag == RequestNode::kBusyList) {
        LDRP_LOG(logger_, kWarn, kTag, "node %p (%d) was already in list %p", static_cast<void *>(node), node->tag,
                 static_cast<void *>(&busy_));
        return node;
    }
    node->tag = RequestNode::kBusyList;
    busy_.append(node);
    return node;
}

void MsgPool::release(RequestNode *node, bool busyLocked)
{
    {
        // Locking is deferred because busyLocked means the caller already holds this mutex, and a
        // std::mutex must not be locked twice by one thread.
        std::unique_lock<std::mutex> lock(busyMutex_, std::defer_lock);
        if (!busyLocked)
            lock.lock();
        if (node->tag == RequestNode::kBusyList) {
            busy_.unlink(node);
            node->tag = RequestNode::kNoList;
        } else {
            LDRP_LOG(logger_, kWarn, kTag, "node %p (%d) was not in list %p (%d)", static_cast<void *>(node), node->tag,
                     static_cast<void *>(&busy_), RequestNode::kBusyList);
        }
        // The cookie dies with the request: nothing may answer this node now.
        node->cookie = 0;
        node->headerOut = nullptr;
        node->bodyOut = nullptr;
        node->bodyLen = nullptr;
    }
    std::lock_guard<std::mutex> lock(freeMutex_);
    // A second release of the same node ends here; appending it again would corrupt the list's
    // links.
    if (node->tag == RequestNode::kFreeList) {
        LDRP_LOG(logger_, kWarn, kTag, "node %p (%d) was already in list %p", static_cast<void *>(node), node->tag,
                 static_cast<void *>(&free_));
        return;
    }
    node->tag = RequestNode::kFreeList;
    free_.append(node);
}

void MsgPool::wakeAllBusy()
{
    // The list is walked without locking, so the caller must hold the busy mutex. Nodes are only
    // notified and stay in the list.
    busy_.forEach([](RequestNode *n) { n->cond.notify_all(); });
}

size_t MsgPool::freeCount()
{
    std::lock_guard<std::mutex> lock(freeMutex_);
    return free_.count();
}

size_t MsgPool::totalNodes()
{
    // Counts free and busy nodes alike, since the store keeps both.
    std::lock_guard<std::mutex> lock(storeMutex_);
    return store_.size();
}

} // namespace ldrp
