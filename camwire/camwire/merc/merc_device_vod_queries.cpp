// Record searches of a MERC device: a search is registered under its request
// id, sent, and answered later on libmerc's thread (a day search possibly in
// several pages); the caller waits for the answer up to its time-out.

#include "merc_device_impl.h"

#include <algorithm>
#include <chrono>

#include "camwire_log.h"
#include "kmessage_parse.h"
#include "knetsdk_impl.h"
#include "merc.h"

namespace
{

// A negative time-out becomes 0, with which wait_for tests its condition and returns at once if it
// does not hold.
std::chrono::milliseconds waitTime(int timeoutMs)
{
    return std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
}

} // namespace

// The order is register, send, wait, release. Registration comes before sending because the answer
// arrives on another thread, possibly before merc_vod_query returns, and handleVodQuery drops
// answers whose id it does not find. The id must not be in use by another day search on the same
// channel.
KRetError MERCDeviceImpl::vodQueryDay(unsigned channel, const VodQueryDay &query, QList<VodFragment> &fragments,
                                      int timeoutMs)
{
    void *handle = nullptr;
    char body[KMessageParse::kBodyBufferSize];
    int length = 0;
    const KRetError ready = guardAndBuild(
        handle, "build vod query day err ",
        [&query](char *buffer, int size) { return KMessageParse::buildVodQueryDay(query, buffer, size); }, body,
        static_cast<int>(sizeof body), length);
    // Nothing is registered yet at this point, so there is nothing to release.
    if (ready != RetSuccess)
        return ready;
    // A search that cannot be registered would wait for nothing.
    if (!createVodQryDayReqLog(channel, query))
        return RetFailed;
    const int result =
        merc_vod_query(handle, static_cast<uint8_t>(channel), query.requestId, body, static_cast<uint32_t>(length));
    if (result == MERC_RET_OK) {
        // The wait copies the fragments into the caller's list, so the entry can be erased right
        // after it. The result is true after a time-out too, so RetSuccess can come with a partial
        // or empty list.
        const bool waited = waitVodQryDayResult(channel, query.requestId, timeoutMs, fragments);
        releaseVodQryDayReqLog(channel, query.requestId);
        return waited ? RetSuccess : RetFailed;
    }
    releaseVodQryDayReqLog(channel, query.requestId);
    // A device without recordings is an answer and not an error: the caller gets RetSuccess and an
    // emptied list.
    if (result == MERC_RET_NO_RECORD) {
        CW_LOG_INFO("(mcdvipl) vod query none");
        fragments.clear();
        return RetSuccess;
    }
    CW_LOG_ERROR("(mcdvipl) vod query day err %d", result);
    return RetDeviceError;
}

// Follows the same order as vodQueryDay but treats a time-out differently: a month has one value
// and no partial result, so an unanswered search returns RetFailed.
KRetError MERCDeviceImpl::vodQueryMonth(unsigned channel, const VodQueryMonth &query, int &days, int timeoutMs)
{
    void *handle = nullptr;
    char body[KMessageParse::kBodyBufferSize];
    int length = 0;
    const KRetError ready = guardAndBuild(
        handle, "build vod query month err ",
        [&query](char *buffer, int size) { return KMessageParse::buildVodQueryMonth(query, buffer, size); }, body,
        static_cast<int>(sizeof body), length);
    if (ready != RetSuccess)
        return ready;
    if (!createVodQryMonthReqLog(channel, query))
        return RetFailed;
    const int result =
        merc_vod_query(handle, static_cast<uint8_t>(channel), query.requestId, body, static_cast<uint32_t>(length));
    if (result == MERC_RET_OK) {
        const bool answered = waitVodQryMonthResult(channel, query.requestId, timeoutMs, days);
        releaseVodQryMonthReqLog(channel, query.requestId);
        return answered ? RetSuccess : RetFailed;
    }
    releaseVodQryMonthReqLog(channel, query.requestId);
    if (result == MERC_RET_NO_RECORD) {
        days = 0;
        return RetSuccess;
    }
    CW_LOG_ERROR("(mcdvipl) vod query month err %d", result);
    return RetDeviceError;
}

// Files the search under its channel and request id. An entry already there under the same id is
// replaced, together with any fragments it has collected.
bool MERCDeviceImpl::createVodQryDayReqLog(unsigned channel, const VodQueryDay &query)
{
    if (channel >= vodChannels) {
        CW_LOG_ERROR("(mcdvipl) create vod qry day invalid channel %u", channel);
        return false;
    }
    VodQryDayReqLog entry;
    entry.requestId = query.requestId;
    entry.beginTime = query.beginTime;
    entry.endTime = query.endTime;
    entry.pageSize = query.pageSize;
    std::lock_guard<std::mutex> locker(vodLock);
    vodQueries[channel].day[query.requestId] = entry;
    return true;
}

// Needs the entry made by createVodQryDayReqLog and fails at once without it. The lock is given up
// only inside wait_for, which lets handleVodQuery add pages meanwhile.
bool MERCDeviceImpl::waitVodQryDayResult(unsigned channel, uint32_t requestId, int timeoutMs,
                                         QList<VodFragment> &fragments)
{
    if (channel >= vodChannels) {
        CW_LOG_ERROR("(mcdvipl) wait vod qry day invalid channel %u", channel);
        return false;
    }
    std::unique_lock<std::mutex> locker(vodLock);
    auto &table = vodQueries[channel].day;
    if (table.find(requestId) == table.end()) {
        CW_LOG_ERROR("(mcdvipl) get wait vod qry day event null");
        return false;
    }
    // Woken by the page that completes the list; pages that stop early leave
    // the wait to its time-out, with what arrived.
    vodQueryAnswered.wait_for(locker, waitTime(timeoutMs), [&] {
        // One condition variable serves the day and month searches of every channel, so a wake-up
        // may be meant for another search. The entry is looked up afresh each time because it can
        // be erased while the lock is released, and a vanished entry ends the wait too.
        const auto it = table.find(requestId);
        return it == table.end() || it->second.complete;
    });
    // The lookup is repeated for the same reason. If the entry is gone, the caller's list stays
    // untouched.
    const auto it = table.find(requestId);
    if (it != table.end())
        fragments = it->second.fragments;
    return true;
}

// Once the entry is erased, handleVodQuery ignores further pages for this id. Erasing an id that
// is not there does nothing.
void MERCDeviceImpl::releaseVodQryDayReqLog(unsigned channel, uint32_t requestId)
{
    if (channel >= vodChannels) {
        CW_LOG_ERROR("(mcdvipl) release vod qry day invalid channel %u", channel);
        return;
    }
    std::lock_guard<std::mutex> locker(vodLock);
    vodQueries[channel].day.erase(requestId);
}

bool MERCDeviceImpl::createVodQryMonthReqLog(unsigned channel, const VodQueryMonth &query)
{
    if (channel >= vodChannels) {
        CW_LOG_ERROR("(mcdvipl) create vod qry month invalid channel %u", channel);
        return false;
    }
    VodQryMonthReqLog entry;
    entry.requestId = query.requestId;
    entry.year = query.year;
    entry.month = query.month;
    std::lock_guard<std::mutex> locker(vodLock);
    vodQueries[channel].month[query.requestId] = entry;
    return true;
}

// Unlike the day wait, this one returns true only for a completed answer. After a time-out days is
// still overwritten with the value in the entry, so the caller must go by the return value.
bool MERCDeviceImpl::waitVodQryMonthResult(unsigned channel, uint32_t requestId, int timeoutMs, int &days)
{
    if (channel >= vodChannels) {
        CW_LOG_ERROR("(mcdvipl) wait vod qry month invalid channel %u", channel);
        return false;
    }
    std::unique_lock<std::mutex> locker(vodLock);
    auto &table = vodQueries[channel].month;
    if (table.find(requestId) == table.end()) {
        CW_LOG_ERROR("(mcdvipl) get wait vod qry month event null");
        return false;
    }
    vodQueryAnswered.wait_for(locker, waitTime(timeoutMs), [&] {
        const auto it = table.find(requestId);
        return it == table.end() || it->second.complete;
    });
    const auto it = table.find(requestId);
    if (it == table.end())
        return false;
    days = it->second.days;
    return it->second.complete;
}

void MERCDeviceImpl::releaseVodQryMonthReqLog(unsigned channel, uint32_t requestId)
{
    if (channel >= vodChannels) {
        CW_LOG_ERROR("(mcdvipl) release vod qry month invalid channel %u", channel);
        return;
    }
    std::lock_guard<std::mutex> locker(vodLock);
    vodQueries[channel].month.erase(requestId);
}

// Works in two locked steps with the parsing between them, so that a long answer does not hold
// vodLock. The first step finds out which kind of search the id belongs to, which decides the
// parser; the second stores the result.
void MERCDeviceImpl::handleVodQuery(unsigned channel, unsigned requestId, const unsigned char *text, unsigned length)
{
    if (channel >= vodChannels) {
        CW_LOG_ERROR("(mcdvipl) vod query invalid channel %u", channel);
        return;
    }
    bool month = false;
    {
        std::lock_guard<std::mutex> locker(vodLock);
        const VodQueryTables &tables = vodQueries[channel];
        // The month table is asked first, so an id present in both tables of a channel is read as
        // a month answer.
        if (tables.month.count(requestId) != 0)
            month = true;
        else if (tables.day.count(requestId) == 0)
            return; // nobody waits for it (any more)
    }
    const char *json = reinterpret_cast<const char *>(text);
    const int readable = text == nullptr ? 0 : static_cast<int>(std::min<unsigned>(length, 0x7fffffffu));
    if (readable <= 0)
        return;
    if (month) {
        VodQueryMonthResult result;
        // An answer that cannot be parsed changes nothing, and the caller goes on waiting until
        // its time-out.
        if (KMessageParse::parseVodQueryMonthResult(json, readable, result) != 0)
            return;
        std::lock_guard<std::mutex> locker(vodLock);
        auto &table = vodQueries[channel].month;
        const auto it = table.find(requestId);
        // The caller may have timed out and released the entry during parsing, so the earlier
        // lookup no longer counts.
        if (it == table.end())
            return;
        it->second.days = result.days;
        it->second.complete = true;
        // All waiters are woken because they share the condition variable; each checks its own
        // entry and the others go back to waiting.
        vodQueryAnswered.notify_all();
        return;
    }
    VodQueryDayResult result;
    if (KMessageParse::parseVodQueryDayResult(json, readable, result) != 0)
        return;
    std::lock_guard<std::mutex> locker(vodLock);
    auto &table = vodQueries[channel].day;
    const auto it = table.find(requestId);
    if (it == table.end())
        return;
    VodQryDayReqLog &entry = it->second;
    entry.total = result.sumNum;
    entry.fragments.append(result.fragments);
    // Each page adds to the list and brings the total anew. With a total of 120 and pages of 50,
    // 50 and 20, the sizes 50 and 100 leave the search open and 120 completes it. A total of 0
    // with no fragments completes on the first page.
    entry.complete = entry.fragments.size() == entry.total;
    if (entry.complete)
        vodQueryAnswered.notify_all();
}
