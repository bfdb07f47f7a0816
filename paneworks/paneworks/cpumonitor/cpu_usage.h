// Process-wide CPU usage monitor: on a timer, reports how busy the machine's
// processors are and what share of them the own process uses, both as
// fractions 0..1. The timer and its slot run on the thread that owns the
// object (the GUI thread as a rule); Instance() may be called from any thread.
#ifndef CPU_USAGE_H
#define CPU_USAGE_H

#include "paneworks_global.h"

#include <QObject>
#include <QScopedPointer>

class QTimer;

class PANEWORKS_EXPORT CpuUsage : public QObject
{
    Q_OBJECT

  public:
    explicit CpuUsage(QObject *parent = nullptr);
    // Reads procfs below procRoot instead of "/proc" (sample files in tests).
    CpuUsage(const QString &procRoot, QObject *parent);
    ~CpuUsage() override;

    static CpuUsage *Instance();
    static QScopedPointer<CpuUsage> self;

    // Starts (or restarts) sampling every interval ms; a repeated start keeps one connection.
    bool start(int interval);
    void stop();

  signals:
    void sig_reportCpuUsage(double sysCpu, double procCpu);

  private slots:
    void handleTimerTimeout();

  private:
    double getCpuUsage(quint64 &lastTotal, quint64 &lastIdle);
    double getCpuUsage(void *process, quint64 &lastTime, quint64 &lastCpu);
    static unsigned long getCpuConut();
    static quint64 monotonicNanoseconds();

    QString procRoot;
    quint32 processorCount;
    bool processReadable;
    quint64 lastProcTime;
    quint64 lastProcCpu;
    quint64 lastTotal;
    quint64 lastIdle;
    QTimer *timer;
};

#endif
