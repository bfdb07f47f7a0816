// Processor times from procfs: the machine's busy and idle time from "stat"
// and the own process's time from "self/stat". Any thread; no state.
#ifndef PROC_CPU_TIMES_LINUX_H
#define PROC_CPU_TIMES_LINUX_H

#include "paneworks_global.h"

#include <QByteArray>
#include <QString>

class PANEWORKS_EXPORT ProcCpuTimes
{
  public:
    // From the "cpu" line of /proc/stat, in clock ticks: total = user + nice +
    // system + idle + iowait + irq + softirq + steal (guest time is already in
    // user), idle = idle + iowait. False when the line is missing or malformed.
    static bool parseSystemTimes(const QByteArray &statText, quint64 &total, quint64 &idle);
    // From /proc/<pid>/stat: utime + stime in clock ticks, read after the last
    // ")" so a command name holding spaces or parentheses cannot shift fields.
    static bool parseProcessTimes(const QByteArray &selfStatText, quint64 &cpu);

    // The same read from procRoot + "/stat" and procRoot + "/self/stat" ("/proc" normally).
    static bool readSystemTimes(const QString &procRoot, quint64 &total, quint64 &idle);
    static bool readProcessTimes(const QString &procRoot, quint64 &cpu);

    // Clock ticks per second of the times above.
    static quint64 ticksPerSecond();
};

#endif
