#include "knetsdk_search_cache.h"

#include <algorithm>
#include <cstring>

#include "tick/plat_tick.h"

namespace
{

QString serialKey(const KDevSrchUserData &record)
{
    return QString::fromLatin1(record.SerialNo, static_cast<int>(camwire::fieldTextLength(record.SerialNo)));
}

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

bool KSearchCache::insideWindow(uint64_t newTick, uint64_t entryTick) const
{
    // Unsigned: a tick that went backwards counts as far outside the window.
    return newTick - entryTick < static_cast<uint64_t>(dedupMs_);
}

KSearchCache::Verdict KSearchCache::mergeTavo(KDevSrchUserData &record, int kind, const void *address, int recordSize)
{
    record.seenTick = now();
    record.cmdProtocol = commandProtocolOf(record);

    const QString key = serialKey(record);
    Verdict verdict = Verdict::Stored;
    auto it = entries_.constFind(key);
    if (it != entries_.constEnd()) {
        const KDevSrchUserData &entry = it.value();
        if (entry.source == SourceLdrp) {
            if (insideWindow(record.seenTick, entry.seenTick))
                return Verdict::Dropped;
        } else if (entry.source == SourceTavoRawEthernet && kind != SourceTavoRawEthernet) {
            if (insideWindow(record.seenTick, entry.seenTick))
                return Verdict::Dropped;
            verdict = Verdict::StoredAfterRaw;
        }
    }

    record.source = kind;
    record.subSource = 0;
    std::memset(record.peerAddress, 0, sizeof(record.peerAddress));
    // The library's record is 32 bytes; anything outside 0..128 is not trusted.
    const int size = (address != nullptr) ? std::clamp(recordSize, 0, int(sizeof(record.peerAddress))) : 0;
    if (size > 0)
        std::memcpy(record.peerAddress, address, static_cast<size_t>(size));
    record.peerAddressLength = size;
    entries_.insert(key, record);
    return verdict;
}

KSearchCache::Verdict KSearchCache::mergeLdrp(KDevSrchUserData &record, const void *address64)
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
        std::memcpy(&type, static_cast<const uint8_t *>(address64) + 40, sizeof(type));
        record.subSource = static_cast<int32_t>(type);
    }

    const QString key = serialKey(record);
    auto it = entries_.constFind(key);
    if (it != entries_.constEnd() && record.subSource == 1 && it.value().subSource == 4)
        return Verdict::Dropped;
    entries_.insert(key, record);
    return Verdict::Stored;
}

KSearchCache::Verdict KSearchCache::mergeOnvif(KDevSrchUserData &record)
{
    const QString key = serialKey(record);
    auto it = entries_.constFind(key);
    if (it != entries_.constEnd() && it.value().source != SourceOnvif)
        return Verdict::Dropped;
    record.source = SourceOnvif;
    record.subSource = 0;
    record.cmdProtocol = CmdProtoOnvif;
    record.DeviceRunTime = 0;
    record.seenTick = now();
    record.NetProtocolSet = 7;
    std::memset(record.peerAddress, 0, sizeof(record.peerAddress));
    record.peerAddressLength = 0;
    entries_.insert(key, record);
    return Verdict::Stored;
}

int KSearchCache::purge()
{
    const uint64_t t = now();
    int removed = 0;
    for (auto it = entries_.begin(); it != entries_.end();) {
        const uint64_t seen = it.value().seenTick;
        if (t >= seen && t - seen >= kPurgeAfterMs) {
            it = entries_.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

bool KSearchCache::find(const QString &serialNo, KDevSrchUserData *out) const
{
    auto it = entries_.constFind(serialNo);
    if (it == entries_.constEnd())
        return false;
    if (out)
        *out = it.value();
    return true;
}

QList<KDevSrchUserData> KSearchCache::records() const
{
    return entries_.values();
}
