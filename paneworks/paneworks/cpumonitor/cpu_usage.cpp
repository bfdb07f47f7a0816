/*
 * Samples processor counters on a timer and emits the machine's and the own process's load as
 * fractions. Each tick runs two getCpuUsage overloads, which keep the previous sample in members
 * and compute the change since then. The first usable sample therefore only sets a baseline and
 * reports 0. Sampling begins with start; the constructor merely prepares the timer and probes the
 * process counters.
 */
#include "cpu_usage.h"

#include "proc_cpu_times_linux.h"

#include <QMutex>
#include <QMutexLocker>
#include <QTimer>
#include <QtDebug>

#include <cerrno>
#include <ctime>
#include <unistd.h>

QScopedPointer<CpuUsage> CpuUsage::self;

CpuUsage::CpuUsage(QObject *parent) : CpuUsage(QStringLiteral("/proc"), parent) {}

CpuUsage::CpuUsage(const QString &root, QObject *parent)
    : QObject(parent), procRoot(root), processorCount(static_cast<quint32>(getCpuConut())), processReadable(false),
      lastProcTime(0), lastProcCpu(0), lastTotal(0), lastIdle(0), timer(new QTimer(this))
{
    connect(timer, &QTimer::timeout, this, &CpuUsage::handleTimerTimeout, Qt::UniqueConnection);
    quint64 cpu = 0;
    // Probed once: if this read fails, the process share stays 0 for the life of the object, even
    // if the file becomes readable later.
    processReadable = ProcCpuTimes::readProcessTimes(procRoot, cpu);
    if (!processReadable) {
        qCritical("OpenProcess fail");
    }
}

CpuUsage::~CpuUsage() = default;

CpuUsage *CpuUsage::Instance()
{
    // Always under the lock: an unlocked first read would race the creating thread.
    static QMutex mutex;
    QMutexLocker locker(&mutex);
    if (self.isNull()) {
        self.reset(new CpuUsage);
    }
    return self.data();
}

bool CpuUsage::start(int interval)
{
    // The slot is connected once, at construction: a second start only restarts the timer.
    timer->start(interval);
    return true;
}

void CpuUsage::stop()
{
    timer->stop();
}

void CpuUsage::handleTimerTimeout()
{
    const double sysCpu = getCpuUsage(lastTotal, lastIdle);
    // The pointer only selects the overload and says whether the process is readable; it is never
    // dereferenced.
    const double procCpu = getCpuUsage(processReadable ? this : nullptr, lastProcTime, lastProcCpu);
    emit sig_reportCpuUsage(sysCpu, procCpu);
}

double CpuUsage::getCpuUsage(quint64 &storedTotal, quint64 &storedIdle)
{
    quint64 total = 0;
    quint64 idle = 0;
    if (!ProcCpuTimes::readSystemTimes(procRoot, total, idle)) {
        qCritical("GetSystemTimes %d", errno);
        return 0;
    }
    // A stored 0 means no baseline yet, so this sample is kept and 0 reported.
    if (storedTotal == 0 || storedIdle == 0) {
        storedTotal = total;
        storedIdle = idle;
        return 0;
    }
    const quint64 oldTotal = storedTotal;
    const quint64 oldIdle = storedIdle;
    // The new sample is stored before the checks below, so after a backwards step the next tick
    // measures from the new counters.
    storedTotal = total;
    storedIdle = idle;
    // Counters that went backwards (a replaced sample file) give 0, not a huge fraction.
    if (total <= oldTotal || idle < oldIdle) {
        return 0;
    }
    const quint64 dTotal = total - oldTotal;
    const quint64 dIdle = idle - oldIdle;
    if (dIdle > dTotal) {
        return 0;
    }
    // With total going from 1000 to 1200 and idle from 800 to 950, 50 of 200 ticks were busy:
    // 0.25.
    return static_cast<double>(dTotal - dIdle) / static_cast<double>(dTotal);
}

double CpuUsage::getCpuUsage(void *process, quint64 &storedTime, quint64 &storedCpu)
{
    const quint64 now = monotonicNanoseconds();
    quint64 ticks = 0;
    if (!process || !ProcCpuTimes::readProcessTimes(procRoot, ticks)) {
        qCritical("GetProcessTimes %d", errno);
        return 0;
    }
    // Process time in nanoseconds, the unit of the clock it is divided by.
    const quint64 cpu = ticks * (1000000000ULL / ProcCpuTimes::ticksPerSecond());
    if (storedTime == 0 || storedCpu == 0) {
        storedCpu = cpu;
        storedTime = now;
        return 0;
    }
    // Two samples at the same instant would divide by zero below.
    if (now == storedTime) {
        return 0;
    }
    const quint64 oldCpu = storedCpu;
    const quint64 oldTime = storedTime;
    storedCpu = cpu;
    storedTime = now;
    if (cpu < oldCpu) {
        return 0;
    }
    // At 100 ticks per second a tick is 10,000,000 ns. 50 ticks within one second are half a
    // processor, and on 4 processors that gives 0.125.
    return static_cast<double>(cpu - oldCpu) / static_cast<double>(now - oldTime) / processorCount;
}

unsigned long CpuUsage::getCpuConut()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<unsigned long>(count) : 1;
}

quint64 CpuUsage::monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<quint64>(now.tv_sec) * 1000000000ULL + static_cast<quint64>(now.tv_nsec);
}
