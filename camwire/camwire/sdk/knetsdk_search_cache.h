#ifndef CAMWIRE_KNETSDK_SEARCH_CACHE_H
#define CAMWIRE_KNETSDK_SEARCH_CACHE_H

// The search cache: one record per serial number, merged from the replies
// of every search transport. Replies arrive in bursts (every camera answers
// on every transport), so each merge is one hash lookup, and duplicates are
// dropped before anybody is told about them.
//
// Merge rules, by where the cached entry came from:
//  - TAVO reply, entry from LDRP: dropped inside the de-duplication window,
//    stored after it.
//  - TAVO reply over UDP, entry from TAVO raw Ethernet: dropped inside the
//    window; after it the UDP record replaces the raw-Ethernet one.
//  - TAVO reply, any other entry: stored (no window between UDP records).
//  - LDRP reply by UDP broadcast, entry from the LDRP raw-Ethernet sniffer:
//    dropped; every other LDRP reply is stored, without a window.
//  - ONVIF result: stored only when there is no entry or the entry came from
//    ONVIF; it never replaces a TAVO or LDRP record.
// A record's seenTick is stamped when it is stored; dropped replies do not
// refresh it. purge() drops entries last stored kPurgeAfterMs ago or more.
//
// Every camera answers on every transport with the same body, so an entry
// keeps the body its TAVO or LDRP record was parsed from: recallParsed()
// finds a repeated reply by its serial number and gives the parse result
// without parsing, when the whole body is byte for byte the same.
//
// Not thread-safe: the owner holds its lock around every call.

#include <cstdint>
#include <functional>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include "camwire_global.h"
#include "ksdk_types.h"

class CAMWIRE_EXPORT KSearchCache
{
  public:
    using TickSource = std::function<uint64_t()>;

    // Entries whose seenTick lies this many ms or more before now are purged.
    static constexpr uint64_t kPurgeAfterMs = 120001;

    enum class Verdict {
        Stored,         // new or replacing record
        StoredAfterRaw, // a UDP record replacing a raw-Ethernet one after the window
        Dropped,        // duplicate inside the window, or a lesser transport
    };

    explicit KSearchCache(TickSource tick = TickSource());

    void setTickSource(TickSource tick);
    uint64_t now() const;

    // Negative windows count as 0.
    void setDedupMs(int ms);
    int dedupMs() const { return dedupMs_; }

    // A parsed TAVO search record that came by `kind` (1 broadcast,
    // 2 multicast, 4 raw Ethernet) with the library's address record. On a
    // store the record is completed (source, cmdProtocol, peerAddress,
    // seenTick) and written to the cache.
    // `body` is the reply the record was parsed from, kept with the entry
    // for recallParsed() (null: none).
    Verdict mergeTavo(KDevSrchUserData &record, int kind, const void *address, int recordSize,
                      const char *body = nullptr, int bodyLength = 0);

    // A parsed LDRP search record with merc_ldrp's 64-byte address record.
    Verdict mergeLdrp(KDevSrchUserData &record, const void *address64, const char *body = nullptr, int bodyLength = 0);

    // A reply whose serial number (peeked, not parsed) has an entry that was
    // parsed from exactly this body: `record` becomes what parsing the body
    // into a default record gives, and the result is true. False when the
    // body has to be parsed.
    bool recallParsed(const char *body, int bodyLength, KDevSrchUserData &record) const;

    // A record built from an ONVIF discovery result.
    Verdict mergeOnvif(KDevSrchUserData &record);

    // Removes expired entries; returns how many went.
    int purge();

    bool find(const QString &serialNo, KDevSrchUserData *out) const;
    QList<KDevSrchUserData> records() const;
    int size() const { return entries_.size(); }
    void clear() { entries_.clear(); }

  private:
    struct Entry {
        KDevSrchUserData record;
        QByteArray body; // what `record` was parsed from; empty for ONVIF
    };

    bool insideWindow(uint64_t newTick, uint64_t entryTick) const;
    void store(const QString &key, const KDevSrchUserData &record, const char *body, int bodyLength);

    TickSource tick_;
    int dedupMs_ = 5;
    QHash<QString, Entry> entries_;
};

#endif
