/*
 * Steps through a run in the GUI thread: a repeating timer calls tick(), which waits for the whole
 * fleet to connect, and then each re-addressing round goes through beginRound(), polling,
 * endRound() and a settling pause before the idle measurement. Progress is read from two places,
 * the device registry for what the program knows and the table model for what it displays, and the
 * per-camera hashes keep the first time each was seen. Those times are milliseconds on clock_,
 * which restarts at every round, so they mean nothing across rounds. A failure ends the event loop
 * with code 1, while success clicks the program's own close button.
 */
#include "fleet_road.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QFile>
#include <QPushButton>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "device_registry.h"
#include "device_table_view.h"
#include "frm_ipc_quillet.h"
#include "frm_ipc_quillet_form.h"
#include "ipc_daemon_worker.h"
#include "ipc_event.h"
#include "ipc_search_worker.h"
#include "param_template.h"
#include "quihelper.h"
#include "showcase_prompts.h"
#include "standard_table_model.h"

namespace
{
constexpr int kPollMs = 50;

// Resident memory of this process, or 0 when the status file can't be read or has no such line.
double rssMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The kernel gives the figure in kB: "VmRSS:  204800 kB" loses its six-character label, the
    // first word left is 204800, and the result is 200.0.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// utime + stime of this process, in clock ticks.
qint64 cpuTicks()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which may hold spaces: state is
    // field 3, utime 14 and stime 15.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // The list starts at field 3, so field n sits at index n - 3: 14 is at 11 and 15 at 12. A
    // shorter list counts as 0.
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : 0;
}

// A prefix match, so a status with more text after the word still counts as connected.
bool isConnected(const QString &status)
{
    return status.startsWith(QLatin1String("ConnectSucceed"));
}
} // namespace

// The window and the prompts are borrowed and must outlive this object. The clock starts here, so
// the times of the connecting phase count from construction, not from the start of main().
FleetRoad::FleetRoad(const FleetOptions &options, FrmIpcQuillet *window, ShowcasePrompts *prompts)
    : options_(options), window_(window), prompts_(prompts)
{
    rssAtStart_ = rssMegabytes();
    // Every status a row shows, even one that lasts less than a poll.
    connect(model(), &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        // One signal can cover a range of rows, so each row in it is looked at.
        for (int row = from.row(); row <= to.row(); ++row)
            noteRow(row);
    });
    // The set-address replies as the setup worker reports them; the table
    // shows them only at its next refresh.
    connect(IPCEvent::Instance(), &IPCEvent::sig_cmdResult, this, [this](const QString &sn, const QString &result) {
        // The first reply of each camera counts and later ones are ignored. A set-address result
        // without the success text ends the whole run, since that camera could not reach its new
        // address.
        if (phase_ == Phase::Reconnecting && result.contains(QLatin1String("SetIP")) && !repliedAt_.contains(sn)) {
            if (!result.contains(QLatin1String("SetIPSuccess")))
                return fail(QStringLiteral("%1: %2").arg(sn, result));
            repliedAt_.insert(sn, clock_.elapsed());
        }
    });
    // Times are appended as the signals arrive, so the list is ascending and printLowerBound() can
    // take the first one that fits.
    connect(IPCSearchWorker::Instance(), &IPCSearchWorker::sig_passEvaluated, this, [this](bool timed) {
        if (timed && phase_ == Phase::Reconnecting)
            passesAt_ << clock_.elapsed();
    });
    timer_.setInterval(kPollMs);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    clock_.start();
    std::printf("fleet: the program is up %.2f s after start, %.1f MB; waiting for %d cameras to connect\n",
                options_.sinceMain.elapsed() / 1000.0, rssAtStart_, options_.cameras);
    std::fflush(stdout);
    timer_.start();
}

QAbstractItemModel *FleetRoad::model() const
{
    return window_->deviceTable()->model();
}

// Stopping the timer and moving to Done also disarms a settling step still pending, because
// settleThen() checks the phase before it goes on. passed_ stays false.
void FleetRoad::fail(const QString &why)
{
    timer_.stop();
    phase_ = Phase::Done;
    std::printf("fleet: failed: %s\n", qPrintable(why));
    int shown = 0;
    for (int row = 0; row < model()->rowCount() && shown < 12; ++row) {
        const QString sn = model()->index(row, ColumnSerialNumber).data().toString();
        // Within a round, cameras that already arrived are skipped so that the 12 lines go to
        // those still missing. Before the first round every row qualifies.
        if (round_ > 0 && doneAt_.contains(sn))
            continue;
        std::printf("  %-14s %-16s %s\n", qPrintable(sn),
                    qPrintable(model()->index(row, ColumnIpAddress).data().toString()),
                    qPrintable(model()->index(row, ColumnStatus).data().toString()));
        ++shown;
    }
    std::fflush(stdout);
    QCoreApplication::exit(1);
}

bool FleetRoad::inPlan(const QString &sn, const QString &address) const
{
    const int batch = batchOf_.value(sn, -1);
    const quint32 start = options_.planBase | (quint32(10 * round_ + 1 + batch) << 8) | 1u;
    const quint32 value = QUIHelper::ipv4StringToInt(address);
    const quint32 size = quint32(std::count(batchOf_.cbegin(), batchOf_.cend(), batch));
    return value >= start && value < start + size;
}

void FleetRoad::pollRegistry()
{
    // The program's own state, read as often as the poll runs: the session
    // at the old address must have ended, and one at the new address be up.
    for (const QString &sn : qAsConst(cameras_)) {
        if (doneAt_.contains(sn))
            continue;
        const DevicePtr device = DeviceRegistry::find(sn);
        // Anything but connected counts as the drop of the old session. A camera must pass through
        // here before it can be done in this round.
        if (DeviceRegistry::deviceStatus(device) != ChannelConnected) {
            dropped_[sn] = true;
            continue;
        }
        const KDevSrchUserData record = device->getUserData();
        // The length is bounded by the array, so an address that fills it without a terminating
        // zero is not read past its end.
        const QString address =
            QString::fromLatin1(record.Address, int(qstrnlen(record.Address, sizeof record.Address)));
        if (dropped_.value(sn) && inPlan(sn, address))
            doneAt_.insert(sn, clock_.elapsed());
    }
}

void FleetRoad::noteRow(int row)
{
    // What the user sees: the table refreshes on its own timer.
    if (phase_ != Phase::Reconnecting)
        return;
    const QString sn = model()->index(row, ColumnSerialNumber).data().toString();
    // A row counts as shown only after the registry has the camera as done. That makes shownAt_ a
    // subset of doneAt_, so once every camera is shown, both hashes are complete.
    if (!doneAt_.contains(sn) || shownAt_.contains(sn))
        return;
    if (isConnected(model()->index(row, ColumnStatus).data().toString()) &&
        inPlan(sn, model()->index(row, ColumnIpAddress).data().toString()))
        shownAt_.insert(sn, clock_.elapsed());
}

void FleetRoad::tick()
{
    // Checked before the phase, so a warning ends the run during a settling pause too.
    const QStringList alerts = prompts_->takeAlerts();
    if (!alerts.isEmpty())
        return fail(QStringLiteral("the program warned: ") + alerts.join(QStringLiteral("; ")));
    if (phase_ == Phase::Connecting) {
        // Taken once, at the first poll that finds enough devices up; -1 means not yet. The table
        // may follow later, which is why the two times are printed apart.
        if (registryAllAt_ < 0) {
            int up = 0;
            const QHash<QString, DevicePtr> devices = DeviceRegistry::all();
            for (const DevicePtr &device : devices)
                up += DeviceRegistry::deviceStatus(device) == ChannelConnected ? 1 : 0;
            if (up >= options_.cameras)
                registryAllAt_ = clock_.elapsed();
        }
        if (!window_->isEnabled())
            return; // the start-up search is still settling
        QStringList connected;
        for (int row = 0; row < model()->rowCount(); ++row)
            if (isConnected(model()->index(row, ColumnStatus).data().toString()))
                connected << model()->index(row, ColumnSerialNumber).data().toString();
        if (connected.size() >= options_.cameras) {
            // The difference between the two running clocks is the time from main() to
            // construction. With the registry complete at 8000 ms, 12500 ms since main() and 12000
            // ms on clock_, the second figure is 8000 + 500 ms, or 8.50 s.
            std::printf("fleet: all %d connected %.2f s after the event loop began, %.2f s after start (the table "
                        "showed it %.2f s after the event loop began)\n",
                        int(connected.size()), registryAllAt_ / 1000.0,
                        (registryAllAt_ + options_.sinceMain.elapsed() - clock_.elapsed()) / 1000.0,
                        clock_.elapsed() / 1000.0);
            std::fflush(stdout);
            // Sorting makes the split into batches depend on the serial numbers and not on the
            // order of the table rows.
            connected.sort();
            cameras_ = connected;
            return settleThen(&FleetRoad::afterConnectSettled);
        }
    } else if (phase_ == Phase::Reconnecting) {
        // The registry goes first, because noteRow() ignores a camera that is not yet in doneAt_.
        pollRegistry();
        // The change signal alone is not enough: a row may have reached its final text before the
        // registry poll marked the camera done, and it need not change again.
        for (int row = 0; row < model()->rowCount(); ++row)
            noteRow(row);
        if (phase_ == Phase::Reconnecting && shownAt_.size() == cameras_.size())
            return endRound();
    } else {
        // Settling ends by its own single-shot timer, so the step limit below does not apply to
        // it.
        return;
    }
    if (clock_.elapsed() > qint64(options_.waitSeconds) * 1000)
        fail(QStringLiteral("not done within %1 s (%2 of %3 done)")
                 .arg(options_.waitSeconds)
                 .arg(phase_ == Phase::Reconnecting ? doneAt_.size() : 0)
                 .arg(options_.cameras));
}

// Runs the next step after the pause, unless fail() has changed the phase meanwhile. Even a pause
// of 0 returns to the event loop first.
void FleetRoad::settleThen(void (FleetRoad::*next)())
{
    phase_ = Phase::Settling;
    QTimer::singleShot(options_.settleSeconds * 1000, this, [this, next] {
        if (phase_ == Phase::Settling)
            (this->*next)();
    });
}

void FleetRoad::afterConnectSettled()
{
    std::printf("fleet: memory %.1f MB at start, %.1f MB with every camera connected\n", rssAtStart_, rssMegabytes());
    std::fflush(stdout);
    beginRound();
}

void FleetRoad::beginRound()
{
    ++round_;
    batchOf_.clear();
    dropped_.clear();
    repliedAt_.clear();
    doneAt_.clear();
    shownAt_.clear();
    passesAt_.clear();
    // Rounded up: 300 cameras in batches of 128 give (300 + 127) / 128 = 3 plans, the last with 44
    // cameras.
    const int batches = (cameras_.size() + options_.batchSize - 1) / options_.batchSize;
    for (int i = 0; i < cameras_.size(); ++i)
        batchOf_.insert(cameras_.at(i), i / options_.batchSize);
    QAbstractItemModel *m = model();
    // The neighbour entries of the addresses the cameras left would pile up
    // round after round: the kernel's neighbour table is shared by every
    // namespace (1024 entries by default), and a full one drops the first
    // packets to a new address, whose connect then waits for TCP's SYN
    // retries (3 s). Outside the timed part.
    if (std::system("ip -4 neigh flush all >/dev/null 2>&1") != 0)
        std::printf("fleet: the neighbour table could not be flushed\n");
    // Phase and clock are set before the first click because the signal handlers ignore whatever
    // arrives outside this phase. The hashes must already be empty by then.
    phase_ = Phase::Reconnecting;
    clock_.restart();
    // One plan per batch, Apply after Apply, as fast as a user can click:
    // each plan checks only its own cameras.
    for (int batch = 0; batch < batches; ++batch) {
        // Every row is set, not just those of this batch, which also clears the checks left by the
        // previous plan. Rows outside the fleet get -1 and stay unchecked.
        for (int row = 0; row < m->rowCount(); ++row)
            m->setData(m->index(row, ColumnCheck),
                       batchOf_.value(m->index(row, ColumnSerialNumber).data().toString(), -1) == batch ? Qt::Checked
                                                                                                        : Qt::Unchecked,
                       Qt::CheckStateRole);
        window_->deviceTable()->emitCheckedRowCount();
        // A reference into the shared template, so these writes change it directly and must come
        // before the click.
        KNetPara &plan = paramTemplate().network;
        plan.mode = 0;
        plan.dhcp = 0;
        plan.ip = options_.planBase | (quint32(10 * round_ + 1 + batch) << 8) | 1u;
        plan.netmask = 0xFFFF0000u;
        plan.gateway = options_.planBase | 0xFFFEu;
        plan.dns = plan.gateway;
        window_->form()->btnApplyIpAddr->click();
    }
    std::printf("fleet: reconnect %d: %d plan(s) from %s applied in %.3f s\n", round_, batches,
                qPrintable(QUIHelper::ipv4IntToString(options_.planBase | (quint32(10 * round_ + 1) << 8) | 1u)),
                clock_.elapsed() / 1000.0);
    std::fflush(stdout);
}

void FleetRoad::printLowerBound()
{
    // What the program's rules allow at best: the set-address requests go
    // one after another (the last reply is measured), a camera at its new
    // address is reconnected by the first search pass evaluated after that,
    // and the reconnects of that pass run at most kMaxThreads at once, each
    // taking at least as long as the quickest of them.
    const qint64 lastReply = repliedAt_.isEmpty() ? 0 : *std::max_element(repliedAt_.cbegin(), repliedAt_.cend());
    const qint64 evaluation = IPCSearchWorker::Timings().evaluationMs;
    qint64 pass = -1;
    // A recorded time is the end of a pass's evaluation, so its beginning is that time less the
    // evaluation time. With the last reply at 5000 and an evaluation of 1000, a pass at 5600 began
    // at 4600 and is skipped, while one at 7000 began at 6000 and is taken.
    for (const qint64 at : qAsConst(passesAt_))
        if (at - evaluation >= lastReply) {
            pass = at;
            break;
        }
    const qint64 all = *std::max_element(doneAt_.cbegin(), doneAt_.cend());
    if (pass < 0) {
        std::printf("fleet:   lower bound: no search pass began after the last reply (%.2f s)\n", lastReply / 1000.0);
        std::fflush(stdout);
        return;
    }
    // Cameras done before the chosen pass are left out. If 20 finish after a pass at 7000, the
    // quickest at 7150, and 8 threads are allowed, they need 3 rounds of 150 ms and the bound is
    // 7450. With none left, the bound is the pass itself.
    int wave = 0;
    qint64 quickest = -1;
    for (const qint64 at : qAsConst(doneAt_))
        if (at >= pass) {
            ++wave;
            quickest = quickest < 0 ? at - pass : std::min(quickest, at - pass);
        }
    const int rounds = (wave + IPCDaemonWorker::kMaxThreads - 1) / IPCDaemonWorker::kMaxThreads;
    const qint64 bound = pass + rounds * std::max<qint64>(quickest, 0);
    std::printf("fleet:   last set-address reply %.2f s, the next search pass began %.2f s and was evaluated "
                "%.2f s, %d reconnects after it in %d round(s) of %d x %.3f s: lower bound %.2f s, "
                "measured / bound %.3f\n",
                lastReply / 1000.0, (pass - evaluation) / 1000.0, pass / 1000.0, wave, rounds,
                IPCDaemonWorker::kMaxThreads, std::max<qint64>(quickest, 0) / 1000.0, bound / 1000.0,
                bound > 0 ? double(all) / bound : 0.0);
    std::fflush(stdout);
}

// Called when every camera is in both hashes, and there is at least one camera, so the maxima
// exist. The bound is printed here because beginRound() clears the data it uses.
void FleetRoad::endRound()
{
    const qint64 all = *std::max_element(doneAt_.cbegin(), doneAt_.cend());
    const qint64 shown = *std::max_element(shownAt_.cbegin(), shownAt_.cend());
    std::printf("fleet: reconnect %d: all %d connected at their new addresses %.2f s after Apply (the table "
                "showed it %.2f s after Apply)\n",
                round_, int(doneAt_.size()), all / 1000.0, shown / 1000.0);
    std::fflush(stdout);
    printLowerBound();
    settleThen(&FleetRoad::afterRoundSettled);
}

void FleetRoad::afterRoundSettled()
{
    std::printf("fleet: memory after reconnect %d: %.1f MB\n", round_, rssMegabytes());
    std::fflush(stdout);
    if (round_ < options_.rounds)
        beginRound();
    else
        beginIdle();
}

void FleetRoad::beginIdle()
{
    // The measuring user's own polling stops too: only the program runs.
    timer_.stop();
    phase_ = Phase::Idle;
    // Read right beside the clock restart, so CPU time and wall time cover the same window.
    cpuAtIdle_ = cpuTicks();
    clock_.restart();
    QTimer::singleShot(options_.idleSeconds * 1000, this, [this] { endIdle(); });
}

void FleetRoad::endIdle()
{
    // Both figures are taken before the table is scanned, which keeps that work out of the idle
    // measurement.
    const double seconds = clock_.elapsed() / 1000.0;
    // Ticks become seconds through the system's tick rate: 45 ticks at 100 per second are 0.45 s,
    // which over 10 s is 4.5 % of one core. Several busy threads can add up to more than 100 %.
    const double cpu = double(cpuTicks() - cpuAtIdle_) / double(::sysconf(_SC_CLK_TCK));
    int connected = 0;
    for (int row = 0; row < model()->rowCount(); ++row)
        connected += isConnected(model()->index(row, ColumnStatus).data().toString()) ? 1 : 0;
    std::printf("fleet: idle %.1f s with %d connected: %.2f s CPU, %.2f %% of one core; memory %.1f MB\n", seconds,
                connected, cpu, seconds > 0 ? 100.0 * cpu / seconds : 0.0, rssMegabytes());
    std::fflush(stdout);
    phase_ = Phase::Done;
    if (connected < options_.cameras)
        return fail(QStringLiteral("%1 of %2 connected after the idle time").arg(connected).arg(options_.cameras));
    // Set before the click, since closing the program leads to the exit hook that reads passed().
    passed_ = true;
    window_->form()->btnMenuClose->click();
}
