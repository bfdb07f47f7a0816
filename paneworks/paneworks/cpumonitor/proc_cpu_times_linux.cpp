/*
 * Reads processor counters from procfs text and returns them in clock ticks. The read functions
 * load a file through readFile and hand its text to the matching parser, which can also be fed
 * text directly. A failed open, a missing line or a malformed number ends in false, and the
 * parsers set their outputs only on success.
 */
#include "proc_cpu_times_linux.h"

#include <QFile>
#include <QList>

#include <unistd.h>

namespace
{

// procfs files are small; a bounded read keeps a strange file from growing without end.
constexpr qint64 kMaxStatBytes = 1 << 20;

bool readFile(const QString &path, QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    text = file.read(kMaxStatBytes);
    return true;
}

bool toCount(const QByteArray &field, quint64 &value)
{
    bool ok = false;
    value = field.toULongLong(&ok);
    return ok;
}

} // namespace

bool ProcCpuTimes::parseSystemTimes(const QByteArray &statText, quint64 &total, quint64 &idle)
{
    for (const QByteArray &line : statText.split('\n')) {
        // The kernel puts two spaces after "cpu"; simplified() folds them so that the indexes
        // below hold. Per-processor lines such as "cpu0" do not equal "cpu" and are skipped.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.isEmpty() || fields.first() != "cpu") {
            continue;
        }
        // user nice system idle iowait irq softirq steal; older kernels may stop after idle.
        if (fields.size() < 5) {
            return false;
        }
        // Fields that the line lacks stay 0 and add nothing to the sums.
        quint64 values[8] = {};
        const int count = qMin(fields.size() - 1, 8);
        for (int i = 0; i < count; ++i) {
            if (!toCount(fields.at(i + 1), values[i])) {
                return false;
            }
        }
        total = 0;
        for (quint64 value : values) {
            total += value;
        }
        // For "cpu 100 0 50 800 50" the total is 1000 and idle is 800 + 50 = 850.
        idle = values[3] + values[4];
        return true;
    }
    return false;
}

bool ProcCpuTimes::parseProcessTimes(const QByteArray &selfStatText, quint64 &cpu)
{
    const int close = selfStatText.lastIndexOf(')');
    if (close < 0) {
        return false;
    }
    // After the command name: state (field 3) ... utime (14), stime (15).
    const QList<QByteArray> fields = selfStatText.mid(close + 1).simplified().split(' ');
    if (fields.size() < 13) {
        return false;
    }
    quint64 utime = 0;
    quint64 stime = 0;
    // Index 0 is field 3, so field n sits at index n - 3: utime at 11 and stime at 12.
    if (!toCount(fields.at(11), utime) || !toCount(fields.at(12), stime)) {
        return false;
    }
    cpu = utime + stime;
    return true;
}

bool ProcCpuTimes::readSystemTimes(const QString &procRoot, quint64 &total, quint64 &idle)
{
    QByteArray text;
    return readFile(procRoot + QStringLiteral("/stat"), text) && parseSystemTimes(text, total, idle);
}

bool ProcCpuTimes::readProcessTimes(const QString &procRoot, quint64 &cpu)
{
    QByteArray text;
    return readFile(procRoot + QStringLiteral("/self/stat"), text) && parseProcessTimes(text, cpu);
}

quint64 ProcCpuTimes::ticksPerSecond()
{
    const long ticks = sysconf(_SC_CLK_TCK);
    // Falls back to 100 so that callers can divide by the result.
    return ticks > 0 ? static_cast<quint64>(ticks) : 100;
}
