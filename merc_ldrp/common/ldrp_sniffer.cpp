/*
 * Keeps the table that ties interfaces to captures, passes received messages to the dispatch and
 * sends messages out through the captures. start and stop hold the table's write lock for the
 * whole change, while onData and send only try for the read lock, so they give up instead of
 * waiting. That is what lets stop join a capture thread with the lock held. The capture list has
 * its own lock, taken after the table lock, and a slot finds its capture there by id. prepare has
 * to succeed before start can open a capture.
 */
#include "ldrp_sniffer.h"

#include <climits>
#include <cstring>

namespace ldrp
{
namespace
{

constexpr const char kTableTag[] = "MER_LDRP";
constexpr const char kCaptureTag[] = "LDRP";

// Set per thread and only around the dispatch call in onData, so inCaptureCallback answers for the
// calling thread alone.
thread_local bool tlsInCaptureCallback = false;
// The sniffer table this thread holds read-locked, if any.
thread_local const void *tlsTableHeld = nullptr;

// A read lock of the sniffer table taken without waiting. A thread never
// takes it twice: a shared mutex locked again by a thread that already holds
// it is undefined, so a second attempt is refused (and logged by the caller).
class TableReadLock
{
  public:
    TableReadLock(std::shared_mutex &mutex, const void *table)
    {
        if (tlsTableHeld == table) {
            again_ = true;
            return;
        }
        lock_ = std::shared_lock<std::shared_mutex>(mutex, std::try_to_lock);
        if (lock_.owns_lock())
            tlsTableHeld = table;
    }
    ~TableReadLock()
    {
        // Only the object that took the lock clears the mark. A refused second attempt must leave
        // it, because the outer lock of this thread is still held.
        if (lock_.owns_lock())
            tlsTableHeld = nullptr;
    }
    TableReadLock(const TableReadLock &) = delete;
    TableReadLock &operator=(const TableReadLock &) = delete;

    bool held() const { return lock_.owns_lock(); }
    // held() is false both when the lock could not be had and when this thread already had it;
    // this tells the second case apart.
    bool takenAgain() const { return again_; }

  private:
    std::shared_lock<std::shared_mutex> lock_;
    bool again_ = false;
};

} // namespace

SnifferService::SnifferService(Logger &logger, MER_GET_NIC_INFO_FUNC getNicInfo, Dispatch dispatch)
    : logger_(logger), getNicInfo_(getNicInfo), dispatch_(std::move(dispatch))
{
}

SnifferService::~SnifferService()
{
    // Null selects every filled slot, so the capture threads are joined before the members their
    // callback uses are destroyed.
    stop(nullptr);
}

bool SnifferService::inCaptureCallback()
{
    return tlsInCaptureCallback;
}

bool SnifferService::prepare()
{
    std::string why;
    prepared_ = rawCapturePermitted(&why);
    if (!prepared_) {
        LDRP_LOG(logger_, kError, kCaptureTag, "raw capture not permitted (%s): raw Ethernet transport disabled",
                 why.c_str());
        LDRP_LOG(logger_, kError, kCaptureTag, "init failed");
    }
    return prepared_;
}

int32_t SnifferService::nextCaptureId()
{
    // Ids run from 1 to INT32_MAX and then start at 1 again, so the sum cannot overflow and 0
    // stays the id of an empty slot. The caller holds captureListLock_ exclusively.
    lastCaptureId_ = lastCaptureId_ == INT32_MAX ? 1 : lastCaptureId_ + 1;
    return lastCaptureId_;
}

int32_t SnifferService::start(const char *iface)
{
    // Cuts the name to 39 characters, the most a slot holds beside its terminator, so that the
    // comparison below sees names in their stored form. iface must not be null.
    const std::string name(iface, strnlen(iface, sizeof(Slot::iface) - 1));
    int32_t captureId = 0;
    {
        std::unique_lock<std::shared_mutex> lock(tableLock_);
        Slot *freeSlot = nullptr;
        for (Slot &slot : slots_) {
            if (slot.iface[0] != '\0' && name == slot.iface) {
                LDRP_LOG(logger_, kError, kTableTag, "sniffer on %s is running", name.c_str());
                return MER_RET_RUNNING;
            }
            // The scan goes on after the first empty slot, because a later one may already hold
            // this interface.
            if (!freeSlot && slot.iface[0] == '\0')
                freeSlot = &slot;
        }
        if (!freeSlot) {
            LDRP_LOG(logger_, kError, kTableTag, "no sniffer available");
            return MER_RET_NO_SLOT;
        }
        if (!prepared_)
            return MER_RET_START_FAILED;
        mer_nic_info_s info{};
        if (!getNicInfo_ || getNicInfo_(name.c_str(), &info) != MER_RET_OK)
            return MER_RET_START_FAILED;

        // The callback keeps a plain pointer to this service, so no capture thread may outlive it;
        // the destructor sees to that.
        std::unique_ptr<Capture> capture = Capture::open(logger_, name.c_str(), kEthertype, info.mac,
                                                         [this](int32_t id, const uint8_t *src, const uint8_t *payload,
                                                                size_t length) { onData(id, src, payload, length); });
        if (!capture)
            return MER_RET_START_FAILED;
        // Stays valid after the move below: the list takes over ownership, but the capture itself
        // does not change its address.
        Capture *record = capture.get();
        {
            // The capture gets its id and its place in the list before its thread starts, so even
            // the first frame is reported under the right id.
            std::unique_lock<std::shared_mutex> listLock(captureListLock_);
            captureId = nextCaptureId();
            record->setId(captureId);
            captures_.push_back(std::move(capture));
        }
        // Frames arriving before the slot is filled are dropped: the thread
        // cannot take the table's read lock while this start holds the write lock.
        record->startThread();
        LDRP_LOG(logger_, kInfo, kTableTag, "ldrp start ok (ldrp=%p(%d), iface=%s)", static_cast<void *>(record),
                 captureId, name.c_str());
        // An empty slot is all zeros and the name has at most 39 characters, so the last byte
        // remains a terminator. A non-empty name is what marks the slot as used.
        std::strncpy(freeSlot->iface, name.c_str(), sizeof freeSlot->iface - 1);
        freeSlot->ethertype = kEthertype;
        freeSlot->captureId = captureId;
    }
    LDRP_LOG(logger_, kInfo, kTableTag, "sniffer %d on %s started", captureId, name.c_str());
    return MER_RET_OK;
}

void SnifferService::closeCapture(int32_t captureId, const char *iface)
{
    // Called with the table write-locked. The join below also happens under this list lock, which
    // is free of deadlock because a send from the capture thread is refused at the table and never
    // gets as far as the list.
    std::unique_lock<std::shared_mutex> listLock(captureListLock_);
    for (auto it = captures_.begin(); it != captures_.end(); ++it) {
        if ((*it)->id() != captureId)
            continue;
        LDRP_LOG(logger_, kInfo, kTableTag, "stop ldrp=%p(%d), iface=%s)", static_cast<void *>(it->get()), captureId,
                 iface);
        // The capture thread drops frames while the table is write-locked, so
        // it cannot be blocked on us while we wait for it.
        (*it)->stopThread();
        captures_.erase(it); // closes the capture
        return;
    }
}

int32_t SnifferService::stop(const char *iface)
{
    // The same cut as in start, so a name of 45 characters still finds the slot that stores its
    // first 39.
    const std::string name = iface ? std::string(iface, strnlen(iface, sizeof(Slot::iface) - 1)) : std::string();
    bool stopped = false;
    {
        std::unique_lock<std::shared_mutex> lock(tableLock_);
        for (Slot &slot : slots_) {
            if (slot.iface[0] == '\0' || (iface && name != slot.iface))
                continue;
            if (slot.captureId > 0)
                closeCapture(slot.captureId, slot.iface);
            LDRP_LOG(logger_, kInfo, kTableTag, "sniffer %d on %s stopped", slot.captureId, slot.iface);
            // Cleared last, since closeCapture and the log line still read the name and id from
            // the slot.
            slot = Slot{};
            stopped = true;
        }
    }
    if (!stopped && iface)
        LDRP_LOG(logger_, kError, kTableTag, "found no sniffer on %s", name.c_str());
    return stopped ? MER_RET_OK : MER_RET_NOT_RUNNING;
}

// Runs on the capture thread. The capture reports only its id, so the slot with that id supplies
// the interface for the source address; a frame whose id is no longer in the table is dropped.
void SnifferService::onData(int32_t captureId, const uint8_t srcMac[6], const uint8_t *payload, size_t length)
{
    merc_ldrp_addr_s source{};
    bool found = false;
    {
        TableReadLock lock(tableLock_, this);
        if (!lock.held()) {
            LDRP_LOG(logger_, kError, kTableTag, "sniffer %d is busy", captureId);
            return;
        }
        for (const Slot &slot : slots_) {
            if (slot.iface[0] == '\0' || slot.captureId != captureId)
                continue;
            source = makeRawAddr(slot.iface, srcMac);
            found = true;
            break;
        }
    }
    // Dispatched without the table lock: the dispatch sends on this
    // transport itself (activation acknowledgements, requests from the
    // application's callbacks), which takes the lock again. A stop of this
    // sniffer meanwhile waits for this thread to come back.
    if (!found || !dispatch_)
        return;
    tlsInCaptureCallback = true;
    dispatch_(source, payload, length);
    tlsInCaptureCallback = false;
}

// Sends through the capture of each slot that matches the record's interface. The table stays
// read-locked until the last frame is out, so no stop can close a capture that is in use here.
int32_t SnifferService::send(const merc_ldrp_addr_s &to, const uint8_t *message, size_t length)
{
    TableReadLock lock(tableLock_, this);
    if (lock.takenAgain())
        LDRP_LOG(logger_, kError, kTableTag, "sniffer table already held by this thread");
    if (!lock.held()) {
        LDRP_LOG(logger_, kError, kTableTag, "sniffer is busy");
        return MER_RET_BUSY;
    }
    const std::string name = ifaceOf(to);
    uint8_t dstMac[6];
    macOf(to, dstMac);
    int tried = 0;
    int failed = 0;
    for (const Slot &slot : slots_) {
        if (slot.iface[0] == '\0' || slot.captureId <= 0 || (!name.empty() && name != slot.iface))
            continue;
        ++tried;
        std::shared_lock<std::shared_mutex> listLock(captureListLock_);
        Capture *capture = nullptr;
        for (const auto &record : captures_)
            if (record->id() == slot.captureId)
                capture = record.get();
        if (!capture) {
            LDRP_LOG(logger_, kError, kTableTag, "find no ldrp %d", slot.captureId);
            ++failed;
            continue;
        }
        if (!capture->sendFrame(dstMac, message, length))
            ++failed;
    }
    // Checked before the comparison below, where 0 failed of 0 tried would otherwise count as a
    // send failure.
    if (tried == 0)
        return MER_RET_NOT_RUNNING;
    // One frame sent is enough for success: 2 failed of 3 tried gives MER_RET_OK, 3 of 3 gives
    // MER_RET_SEND_FAILED.
    return failed == tried ? MER_RET_SEND_FAILED : MER_RET_OK;
}

} // namespace ldrp
