/*
 * Decides which log lines go on to the caller's vector, keeping one entry for each tracked warning
 * or error. filter first lets takeEnded remove the intervals that are over and only then looks the
 * line up, so a repeat that comes after its interval finds no entry and passes as a new line.
 */
#include "log_repeat_limiter.h"

#include <algorithm>

namespace camwire
{
namespace
{

QString keyOf(const LogRepeatLimiter::Line &line)
{
    // Level and function are not part of the key; a null file counts as empty text.
    return QString::fromLatin1(line.file ? line.file : "") + QLatin1Char(':') + QString::number(line.line) +
           QLatin1Char('\n') + line.message;
}

} // namespace

// Zero is raised to 1 ms, so that repeats within the same millisecond are still counted.
LogRepeatLimiter::LogRepeatLimiter(uint64_t intervalMs) : intervalMs_(intervalMs > 0 ? intervalMs : 1) {}

void LogRepeatLimiter::filter(const Line &line, uint64_t nowMs, std::vector<Line> &out)
{
    std::lock_guard<std::mutex> lock(mutex_);
    takeEnded(nowMs, out);
    if (line.level < LogLevel::Warning) {
        out.push_back(line);
        return;
    }
    const QString key = keyOf(line);
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        ++it->dropped;
        return;
    }
    if (static_cast<std::size_t>(entries_.size()) < kMaxTracked) {
        if (entries_.isEmpty())
            oldestStart_ = nowMs;
        entries_.insert(key, Entry{nowMs, 0, line});
    }
    out.push_back(line);
}

void LogRepeatLimiter::takeEnded(uint64_t nowMs, std::vector<Line> &out)
{
    // Nothing can have ended before the oldest interval has: most lines
    // cost one comparison here.
    if (entries_.isEmpty() || nowMs - oldestStart_ < intervalMs_)
        return;
    // Becomes the earliest start among the entries kept. With 60000 ms and starts at 0 and 20000,
    // a call at 60000 erases the first, and the next scan waits until 80000.
    uint64_t oldest = nowMs;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (nowMs - it->start < intervalMs_) {
            oldest = std::min(oldest, it->start);
            ++it;
            continue;
        }
        if (it->dropped > 0) {
            Line count = it->first;
            count.message = QStringLiteral("%1 [repeated %2 more times in %3 s, not logged]")
                                .arg(it->first.message)
                                .arg(it->dropped)
                                .arg(intervalMs_ / 1000.0);
            out.push_back(count);
        }
        it = entries_.erase(it);
    }
    oldestStart_ = oldest;
}

void LogRepeatLimiter::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // oldestStart_ may stay stale, since filter sets it again when it inserts into an empty table.
    entries_.clear();
}

} // namespace camwire
