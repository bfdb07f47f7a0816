#ifndef CAMWIRE_LOG_REPEAT_LIMITER_H
#define CAMWIRE_LOG_REPEAT_LIMITER_H
// Keeps one line repeated over and over from filling the log. A warning or
// error line that comes again (same place in the source, same text) within an
// interval of its first appearance is counted instead of written; when the
// interval is over, one line says how many were dropped, and the next repeat
// is written again and opens a new interval. A camera that sends the same
// malformed message 25 times a second thus costs a few lines a minute instead
// of hundreds of megabytes a day. Lines that name their camera are counted per
// camera; lines that do not are counted together.
//
// Counts of an interval that has ended are handed out at the next line that
// passes through the limiter, whatever its text.
//
// Threads: any; every call takes the limiter's mutex.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include <QHash>
#include <QString>

#include "camwire_global.h"
#include "camwire_log.h"

namespace camwire
{

class CAMWIRE_EXPORT LogRepeatLimiter
{
  public:
    static constexpr uint64_t kDefaultIntervalMs = 60 * 1000;
    // Distinct lines followed at once; further ones pass uncounted until
    // intervals end.
    static constexpr std::size_t kMaxTracked = 256;

    // A line to write: one that passed, or the count of an ended interval.
    struct Line {
        LogLevel level;
        const char *file;
        int line;
        const char *function;
        QString message;
    };

    explicit LogRepeatLimiter(uint64_t intervalMs = kDefaultIntervalMs);

    // Appends to `out` the lines to write now for one line logged at
    // `nowMs`: the counts of ended intervals first, then the line itself
    // unless it is a repeat. Lines below Warning always pass.
    void filter(const Line &line, uint64_t nowMs, std::vector<Line> &out);

    // Forgets every count without writing it.
    void clear();

  private:
    struct Entry {
        uint64_t start = 0;
        uint64_t dropped = 0;
        Line first;
    };

    void takeEnded(uint64_t nowMs, std::vector<Line> &out);

    const uint64_t intervalMs_;
    std::mutex mutex_;
    QHash<QString, Entry> entries_;
    uint64_t oldestStart_ = 0; // no interval of entries_ started before
};

} // namespace camwire

#endif
