/*
 * Merges parsed search replies into a hash keyed by serial text. A reply may first pass through
 * recallParsed, which compares its raw bytes with the body kept in the entry; the recalled or
 * freshly parsed record then goes to the merge method for its transport. That method looks up the
 * entry, decides from the entry's source fields whether to drop the reply, fills in the transport
 * fields and hands the record to store, which alone inserts or overwrites entries. The window test
 * and purge both compare seenTick with the replaceable tick.
 */
#include "knetsdk_search_cache.h"

#include <algorithm>
#include <cstring>

#include "kmessage_parse.h"
#include "tick/plat_tick.h"

namespace
{

QString serialKey(const KDevSrchUserData &record)
{
    return QString::fromLatin1(record.SerialNo, static_cast<int>(camwire::fieldTextLength(record.SerialNo)));
}

// The MERC bit decides even when other protocol bits are set; a record without it is taken as
// TAVO.
int commandProtocolOf(const KDevSrchUserData &record)
{
    return (record.NetProtocolSet & NetProtoMerc) ? CmdProtoMerc : CmdProtoTavo;
}

} // namespace

KSearchCache::KSearchCache(TickSource tick)
{
    setTickSource(std::move(tick));
}

void KSearchCache::setTickSource(TickSource tick)
{
    // An empty function falls back to the platform tick, so now() can call tick_ without checking
    // it.
    tick_ = tick ? std::move(tick) : TickSource([] { return plat::tickMs(); });
}

uint64_t KSearchCache::now() const
{
    return tick_();
}

void KSearchCache::setDedupMs(int ms)
{
    dedupMs_ = std::max(ms, 0);
}

// With a 5 ms window, an entry stored at 1000 covers ticks 1000 to 1004, and 1005 is outside. A
// window of 0 covers nothing, so no reply is dropped for its time.
bool KSearchCache::insideWindow(uint64_t newTick, uint64_t entryTick) const
{
    // Unsigned: a tick that went backwards counts as far outside the window.
    return newTick - entryTick < static_cast<uint64_t>(dedupMs_);
}

// The body is copied, so the caller's buffer need not outlive the call. Record and body change
// together: a record stored without a body clears the old one, otherwise recallParsed could match
// bytes this record was not parsed from.
void KSearchCache::store(const QString &key, const KDevSrchUserData &record, const char *body, int bodyLength)
{
    const bool hasBody = body != nullptr && bodyLength > 0;
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        entries_.insert(key, Entry{record, hasBody ? QByteArray(body, bodyLength) : QByteArray()});
        return;
    }
    it->record = record;
    // A repeated reply leaves the kept body (and its allocation) alone.
    if (!hasBody)
        it->body.clear();
    else if (it->body.size() != bodyLength || std::memcmp(it->body.constData(), body, size_t(bodyLength)) != 0)
        it->body = QByteArray(body, bodyLength);
}

bool KSearchCache::recallParsed(const char *body, int bodyLength, KDevSrchUserData &record) const
{
    char serial[sizeof record.SerialNo];
    if (!KMessageParse::peekSearchSerialNo(body, bodyLength, serial, sizeof serial))
        return false;
    auto it = entries_.constFind(QString::fromLatin1(serial));
    if (it == entries_.constEnd())
        return false;
    const QByteArray &kept = it->body;
    // An entry without a body never matches. Sizes are compared first so that memcmp stays within
    // both buffers.
    if (kept.isEmpty() || kept.size() != bodyLength || std::memcmp(kept.constData(), body, size_t(bodyLength)) != 0)
        return false;
    // The entry holds the parse result plus what the merge set; those
    // fields go back to a fresh record's, and every merge sets them again.
    const KDevSrchUserData fresh;
    record = it->record;
    record.seenTick = fresh.seenTick;
    record.cmdProtocol = fresh.cmdProtocol;
    record.source = fresh.source;
    record.subSource = fresh.subSource;
    std::memcpy(record.peerAddress, fresh.peerAddress, sizeof record.peerAddress);
    record.peerAddressLength = fresh.peerAddressLength;
    return true;
}

// A dropped reply leaves the cache untouched, but seenTick and cmdProtocol of the caller's record
// have already been overwritten by then.
KSearchCache::Verdict KSearchCache::mergeTavo(KDevSrchUserData &record, int kind, const void *address, int recordSize,
                                              const char *body, int bodyLength)
{
    record.seenTick = now();
    record.cmdProtocol = commandProtocolOf(record);

    const QString key = serialKey(record);
    Verdict verdict = Verdict::Stored;
    auto it = entries_.constFind(key);
    if (it != entries_.constEnd()) {
        const KDevSrchUserData &entry = it->record;
        if (entry.source == SourceLdrp) {
            if (insideWindow(record.seenTick, entry.seenTick))
                return Verdict::Dropped;
        } else if (entry.source == SourceTavoRawEthernet && kind != SourceTavoRawEthernet) {
            // With a 5 ms window, a raw-Ethernet entry from tick 1000 drops a UDP reply at 1003;
            // one at 1005 replaces it and reports StoredAfterRaw.
            if (insideWindow(record.seenTick, entry.seenTick))
                return Verdict::Dropped;
            verdict = Verdict::StoredAfterRaw;
        }
    }

    record.source = kind;
    record.subSource = 0;
    // Cleared first, so a 32-byte address is followed by zeros and not by leftovers in the
    // caller's record.
    std::memset(record.peerAddress, 0, sizeof(record.peerAddress));
    // The library's record is 32 bytes; anything outside 0..128 is not trusted.
    const int size = (address != nullptr) ? std::clamp(recordSize, 0, int(sizeof(record.peerAddress))) : 0;
    if (size > 0)
        std::memcpy(record.peerAddress, address, static_cast<size_t>(size));
    record.peerAddressLength = size;
    store(key, record, body, bodyLength);
    return verdict;
}

// address64 must be null or point to at least 64 readable bytes, since no length is passed. With
// null, the address stays empty and subSource 0, so the reply cannot be dropped.
KSearchCache::Verdict KSearchCache::mergeLdrp(KDevSrchUserData &record, const void *address64, const char *body,
                                              int bodyLength)
{
    record.seenTick = now();
    record.source = SourceLdrp;
    record.cmdProtocol = commandProtocolOf(record);
    std::memset(record.peerAddress, 0, sizeof(record.peerAddress));
    record.peerAddressLength = 0;
    record.subSource = 0;
    if (address64 != nullptr) {
        std::memcpy(record.peerAddress, address64, 64);
        record.peerAddressLength = 64;
        // The transport type sits after the 40-byte interface name.
        uint32_t type = 0;
        // Copied bytewise because the address record carries no alignment guarantee for a 32-bit
        // read.
        std::memcpy(&type, static_cast<const uint8_t *>(address64) + 40, sizeof(type));
        record.subSource = static_cast<int32_t>(type);
    }

    const QString key = serialKey(record);
    auto it = entries_.constFind(key);
    // Testing subSource alone is enough: the TAVO and ONVIF merges store 0 there, so a 4 can only
    // come from an LDRP entry.
    if (it != entries_.constEnd() && record.subSource == 1 && it->record.subSource == 4)
        return Verdict::Dropped;
    store(key, record, body, bodyLength);
    return Verdict::Stored;
}

// The lookup comes before any change, so a dropped record goes back to the caller as it came.
// Storing without a body keeps recallParsed from ever returning an ONVIF entry.
KSearchCache::Verdict KSearchCache::mergeOnvif(KDevSrchUserData &record)
{
    const QString key = serialKey(record);
    auto it = entries_.constFind(key);
    if (it != entries_.constEnd() && it->record.source != SourceOnvif)
        return Verdict::Dropped;
    record.source = SourceOnvif;
    record.subSource = 0;
    record.cmdProtocol = CmdProtoOnvif;
    record.DeviceRunTime = 0;
    record.seenTick = now();
    record.NetProtocolSet = 7;
    std::memset(record.peerAddress, 0, sizeof(record.peerAddress));
    record.peerAddressLength = 0;
    store(key, record, nullptr, 0);
    return Verdict::Stored;
}

int KSearchCache::purge()
{
    const uint64_t t = now();
    int removed = 0;
    for (auto it = entries_.begin(); it != entries_.end();) {
        const uint64_t seen = it->record.seenTick;
        // The first test guards the unsigned subtraction: if the tick went backwards, the
        // difference would wrap to a huge age and purge a recent entry. An entry stored at 1000
        // goes from tick 121001 on.
        if (t >= seen && t - seen >= kPurgeAfterMs) {
            it = entries_.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

// Pass null for out to test only whether the serial number is known; on a miss out is left
// unchanged.
bool KSearchCache::find(const QString &serialNo, KDevSrchUserData *out) const
{
    auto it = entries_.constFind(serialNo);
    if (it == entries_.constEnd())
        return false;
    if (out)
        *out = it->record;
    return true;
}

// Returns copies in the hash's arbitrary order, so callers must not rely on their sequence.
QList<KDevSrchUserData> KSearchCache::records() const
{
    QList<KDevSrchUserData> list;
    list.reserve(entries_.size());
    for (const Entry &entry : entries_)
        list.append(entry.record);
    return list;
}
