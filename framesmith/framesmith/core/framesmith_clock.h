#ifndef FRAMESMITH_CLOCK_H
#define FRAMESMITH_CLOCK_H
// The wall clock of the stream threads: recording file names, the day on
// which a recording is split and the length of a recording file are read from
// it. Tests replace it to cross midnight or a save interval without waiting.
// Any thread; the replacement is made while no stream thread runs.

#include <functional>

#include <QDateTime>

#include "framesmith_global.h"

namespace framesmith
{

using Clock = std::function<QDateTime()>;

// The current local time, from the replacement clock when one is set.
FRAMESMITH_EXPORT QDateTime currentDateTime();
// An empty function restores the system clock.
FRAMESMITH_EXPORT void setClock(const Clock &clock);

} // namespace framesmith

#endif
