#pragma once
// The measuring user of the fleet benchmark, inside the real program: waits
// until every camera row is connected, then re-addresses the whole fleet with
// address plans (Apply, as an installer does) several times, each time until
// every row is connected again at its new address, then leaves the program
// idle. Prints the times, the program's memory after each step, the lower
// bound of each re-addressing and the idle CPU. Every wait is bounded. GUI
// thread; the program's workers run in their own threads.
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

class FrmIpcQuillet;
class QAbstractItemModel;
class ShowcasePrompts;

struct FleetOptions {
    int cameras = 0;         // rows that must connect
    quint32 planBase = 0;    // A.B.0.0: the plans take A.B.(10*round+1+batch).1 on
    int rounds = 3;          // mass re-addressings
    int batchSize = 128;     // cameras per address plan (one Apply each)
    int idleSeconds = 10;    // the idle CPU window
    int settleSeconds = 3;   // after each step, before its memory is read
    int waitSeconds = 180;   // the bound of each step
    QElapsedTimer sinceMain; // started as main() began
};

class FleetRoad : public QObject
{
  public:
    FleetRoad(const FleetOptions &options, FrmIpcQuillet *window, ShowcasePrompts *prompts);

    // True once every step passed (the program is then closing).
    bool passed() const { return passed_; }

  private:
    enum class Phase { Connecting, Reconnecting, Settling, Idle, Done };

    QAbstractItemModel *model() const;
    void tick();
    void fail(const QString &why);
    void noteRow(int row);
    bool inPlan(const QString &sn, const QString &address) const;
    void pollRegistry();
    void beginRound();
    void endRound();
    void settleThen(void (FleetRoad::*next)());
    void afterConnectSettled();
    void afterRoundSettled();
    void beginIdle();
    void endIdle();
    void printLowerBound();

    FleetOptions options_;
    FrmIpcQuillet *window_;
    ShowcasePrompts *prompts_;
    QTimer timer_;
    QElapsedTimer clock_; // the current step
    Phase phase_ = Phase::Connecting;
    bool passed_ = false;

    QStringList cameras_;              // serial numbers, sorted
    QHash<QString, int> batchOf_;      // the plan each camera belongs to
    int round_ = 0;                    // 1-based while reconnecting
    QHash<QString, bool> dropped_;     // showed a status other than connected since Apply
    QHash<QString, qint64> repliedAt_; // the set-address reply, ms after Apply
    QHash<QString, qint64> doneAt_;    // connected at the new address (registry), ms after Apply
    QHash<QString, qint64> shownAt_;   // the table showed it, ms after Apply
    QVector<qint64> passesAt_;         // timed search passes evaluated, ms after Apply
    qint64 registryAllAt_ = -1;        // every camera connected (registry), ms after the loop began
    qint64 cpuAtIdle_ = 0;             // clock ticks
    double rssAtStart_ = 0;
};
