/*
 * Drives one upload through its adapter: run() opens the session and the transfer, upload() sends
 * the payload and has it confirmed, and burn() follows only when the plan asks for it. The
 * device's busy state doubles as the stop signal, read between steps, so a blocking call or pause
 * is finished before a stop is noticed. Once the session is open, failures pass through abort(),
 * which closes it. run() resets the percentage and report tick that upload() uses to space its
 * reports.
 */
#include "upload_step_machine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "camwire_log.h"
#include "device_abstract.h"
#include "tick/plat_tick.h"
#include "upload_adapter.h"

// An import reports the first nine upgrade steps under its own names.
static_assert(static_cast<int>(KImportFileStep::ImportRequest) == FirmUpRequest, "step values differ");
static_assert(static_cast<int>(KImportFileStep::ImportRequestFail) == FirmUpRequestFail, "step values differ");
static_assert(static_cast<int>(KImportFileStep::RequestUploadData) == RequestUploadData, "step values differ");
static_assert(static_cast<int>(KImportFileStep::StartUploadDataFail) == StartUploadDataFail, "step values differ");
static_assert(static_cast<int>(KImportFileStep::StartUploadData) == StartUploadData, "step values differ");
static_assert(static_cast<int>(KImportFileStep::Uploading) == Uploading, "step values differ");
static_assert(static_cast<int>(KImportFileStep::UploadSuccess) == UploadSuccess, "step values differ");
static_assert(static_cast<int>(KImportFileStep::UploadFail) == UploadFail, "step values differ");
static_assert(static_cast<int>(KImportFileStep::VerifyDataFail) == VerifyDataFail, "step values differ");

namespace
{

// Atomic because the setter may run on another thread than the one making an UploadTiming. Relaxed
// order is enough, as the number guards no other data.
std::atomic<uint32_t> burnStallLimit{5 * 60 * 1000};

} // namespace

void setUploadBurnStallLimitMs(uint32_t ms)
{
    // A limit of 0 would fail a burn on its first poll below 100, since even an elapsed time of 0
    // satisfies `still >= burnStallMs`.
    burnStallLimit.store(ms > 0 ? ms : 1, std::memory_order_relaxed);
}

uint32_t uploadBurnStallLimitMs()
{
    return burnStallLimit.load(std::memory_order_relaxed);
}

int UploadStepMachine::chunkSizeFor(const QString &versionText)
{
    // Text order equals version order only while each field has two digits: "01.06.56" gets the
    // small chunk and "01.06.57" the large one, but "01.06.100" would sort below both. An empty
    // text also sorts lowest and gets the small chunk.
    return versionText < QLatin1String("01.06.57") ? kSmallChunk : kLargeChunk;
}

bool UploadStepMachine::rebootsAfterAbort(const QString &versionText)
{
    return versionText < QLatin1String("01.06.28");
}

// A placeholder missing from the text is simply not replaced, so one function serves all the lines
// whichever values they mention.
QString UploadStepMachine::fillText(const char *text, int code, const QString &ip, const QString &recordIp,
                                    void *handle)
{
    QString line = QString::fromLatin1(text);
    line.replace(QLatin1String("{code}"), QString::number(code));
    line.replace(QLatin1String("{ip}"), ip);
    line.replace(QLatin1String("{recordip}"), recordIp);
    line.replace(QLatin1String("{handle}"), QString::asprintf("%p", handle));
    return line;
}

// The device and adapter are kept by reference and must outlive the machine. The plan is copied,
// but its texts are bare pointers whose strings must stay alive too.
UploadStepMachine::UploadStepMachine(DeviceAbstract &device, UploadAdapter &adapter, const UploadPlan &plan,
                                     Report report, UploadTiming timing)
    : device_(device), adapter_(adapter), plan_(plan), report_(std::move(report)), timing_(std::move(timing))
{
}

KRetError UploadStepMachine::run(const UploadInput &input)
{
    chunkSize_ = chunkSizeFor(device_.getFirmwareVersion());
    ip_ = device_.getIp();
    const KDevSrchUserData record = device_.getUserData();
    recordIp_ = camwire::escapeForLog(record.Address, sizeof record.Address);
    lastPercent_ = 0;
    lastReportTick_ = 0;

    // Must precede the first check in upload(), because stillMine() compares the device's state
    // with this value. A callback that changes the state during the first report therefore stops
    // the run.
    device_.setDevStatus(plan_.busyState);
    if (!plan_.lineBeforeFirstStep.isEmpty())
        camwire::logWrite(camwire::LogLevel::Info, __FILE__, __LINE__, __func__, plan_.lineBeforeFirstStep);
    report(FirmUpRequest);
    if (!plan_.lineAfterFirstStep.isEmpty())
        camwire::logWrite(camwire::LogLevel::Info, __FILE__, __LINE__, __func__, plan_.lineAfterFirstStep);

    int rc = adapter_.start(input.header, input.headerLength);
    if (rc != UploadAdapter::kLibraryOk) {
        // The device opened no session: nothing to end, nothing to reboot.
        report(FirmUpRequestFail);
        logError(plan_.texts.startRefused, rc);
        // Called directly instead of through abort(), which would also end a session and perhaps
        // reboot.
        adapter_.uploadStageLeft(true);
        return RetFailed;
    }

    report(RequestUploadData);
    rc = adapter_.startTransfer();
    if (rc != UploadAdapter::kLibraryOk) {
        report(StartUploadDataFail);
        logError(plan_.texts.startUploadRefused, rc);
        abort(false);
        return RetFailed;
    }
    report(StartUploadData);
    sleep(timing_.pauseAfterStartUploadMs);

    if (upload(input) != UploadEnd::Done) {
        abort(false);
        return RetFailed;
    }
    // An import is complete here and closes its session; an upgrade keeps it open, because the
    // burn requests still need it.
    if (!plan_.burn) {
        adapter_.endSession();
        return RetSuccess;
    }
    return burn() ? RetSuccess : RetFailed;
}

// Each pass sends one chunk or, with nothing left, ends the transfer. A payload of 70000 bytes in
// chunks of 32768 goes out as 32768, 32768 and 4464. An empty payload goes straight to the end
// request.
UploadStepMachine::UploadEnd UploadStepMachine::upload(const UploadInput &input)
{
    const char *position = input.payload;
    uint32_t sent = 0;
    uint32_t left = input.payloadLength;
    // The current series of busy refusals of one chunk.
    int backoffMs = 0;
    uint32_t lastBusyLogTick = 0;
    unsigned busyUnlogged = 0;

    for (;;) {
        // A stop or a lost connection reports no step of its own; the caller learns of it from
        // run()'s result.
        if (!stillMine() || !connected())
            return UploadEnd::Failed;

        if (left == 0) {
            // The interval may have held back the last chunk's report, so 100 is made up for here,
            // but not repeated if already reported.
            if (lastPercent_ < 100) {
                lastPercent_ = 100;
                report(Uploading, 100);
            }
            const int rc = adapter_.finishTransfer();
            if (rc != UploadAdapter::kLibraryOk) {
                logError(plan_.texts.finishUploadRefused, rc);
                report(VerifyDataFail);
                return UploadEnd::Failed;
            }
            logInfo(plan_.texts.finishUploadDone, rc);
            report(UploadSuccess);
            return UploadEnd::Done;
        }

        const int length = static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(chunkSize_), left));
        const int rc = adapter_.sendChunk(position, length);
        if (rc != UploadAdapter::kLibraryOk) {
            // The second test matters when a library itself returns -1: that equals kNoBusyCode
            // and would otherwise be resent as busy.
            if (rc != adapter_.busyCode() || adapter_.busyCode() == UploadAdapter::kNoBusyCode) {
                logError(plan_.texts.chunkRefused, rc);
                report(UploadFail);
                return UploadEnd::Failed;
            }
            // Offered again after a short, growing pause; the log keeps to
            // one line per interval while a series lasts.
            const uint32_t now = tick();
            // A zero backoff marks the first refusal of a series, which is logged at once. The
            // unsigned difference stays right when the tick wraps: from 4294967000 to 704 gives
            // 1000 ms.
            if (backoffMs == 0 || static_cast<uint32_t>(now - lastBusyLogTick) >= timing_.busyLogIntervalMs) {
                QString line = fillText(plan_.texts.chunkRefused, rc, ip_, recordIp_, plan_.handle);
                if (busyUnlogged > 0)
                    line += QStringLiteral(" (%1 more since the last line)").arg(busyUnlogged);
                camwire::logWrite(camwire::LogLevel::Error, __FILE__, __LINE__, __func__,
                                  QString::fromLatin1(plan_.texts.tag) + QLatin1Char(' ') + line);
                lastBusyLogTick = now;
                busyUnlogged = 0;
            } else {
                ++busyUnlogged;
            }
            // With the defaults the pauses run 1, 2, 4 and so on up to 64 ms, then stay there. The
            // series has no count limit; it ends with an accepted chunk, another code or a failed
            // check at the top of the loop.
            backoffMs =
                backoffMs == 0 ? timing_.busyBackoffFirstMs : std::min(backoffMs * 2, timing_.busyBackoffLastMs);
            sleep(backoffMs);
            continue;
        }
        backoffMs = 0;
        busyUnlogged = 0;

        position += length;
        sent += static_cast<uint32_t>(length);
        left -= static_cast<uint32_t>(length);
        const uint32_t now = tick();
        if (static_cast<uint32_t>(now - lastReportTick_) >= plan_.reportIntervalMs) {
            // Computed in double because `sent` * 100 would overflow 32 bits beyond about 42.9
            // million bytes. The cast cuts the fraction: 32768 of 70000 bytes is reported as 46.
            const double percent = static_cast<double>(sent) * 100.0 / static_cast<double>(input.payloadLength);
            lastPercent_ = static_cast<unsigned>(percent);
            report(Uploading, lastPercent_);
            lastReportTick_ = now;
        }
    }
}

bool UploadStepMachine::burn()
{
    // A run stopped after its upload was confirmed burns nothing.
    if (!stillMine()) {
        abort(false);
        return false;
    }
    report(RequestBurnData);
    const int rc = adapter_.startBurn();
    if (rc != UploadAdapter::kLibraryOk) {
        camwire::logWrite(camwire::LogLevel::Error, __FILE__, __LINE__, __func__,
                          QString::fromLatin1(plan_.texts.tag) + QLatin1Char(' ') +
                              fillText(plan_.texts.burnRefused, rc, ip_, recordIp_, plan_.handle));
        report(BurnRequestFail);
        abort(false);
        return false;
    }
    report(StartBurnData);
    // From here on failures use abort(true), so the adapter is told only once that the upload
    // stage is over.
    adapter_.uploadStageLeft(false);

    unsigned progress = 0;
    // The burn stands still from its start until the first answered query.
    uint32_t lastChangeTick = tick();
    unsigned refusedQueries = 0;
    for (;;) {
        if (!stillMine())
            break;
        sleep(timing_.burnPollMs);
        if (!connected())
            break;
        unsigned polled = 0;
        const int rc = adapter_.burnProgress(polled);
        const uint32_t now = tick();
        if (rc == UploadAdapter::kLibraryOk) {
            // A change in either direction restarts the stall clock. A refused query leaves it
            // running, so refusals and a repeated value count alike towards the limit.
            if (polled != progress)
                lastChangeTick = now;
            progress = polled;
            refusedQueries = 0;
            report(BurnStep, progress);
            if (progress == 100) {
                adapter_.endSession();
                break;
            }
        } else {
            ++refusedQueries;
        }
        const uint32_t still = now - lastChangeTick;
        if (still >= timing_.burnStallMs) {
            logBurnStalled(progress, still, refusedQueries);
            break;
        }
    }
    // Progress is 100 only when the loop ended by success, with the session already closed; a
    // stop, a lost connection and a stall all land here.
    if (progress != 100) {
        abort(true);
        return false;
    }
    report(BurnFinish);
    logInfo(plan_.texts.burnDone, UploadAdapter::kLibraryOk);
    return true;
}

// The refusals given are those since the last answered query, which tells a device that stopped
// answering from one that repeats the same value.
void UploadStepMachine::logBurnStalled(unsigned progress, uint32_t stillMs, unsigned refusedQueries) const
{
    QString line = QStringLiteral("%1 burn on device %2 (%3) made no progress for %4 ms, last progress %5")
                       .arg(QString::fromLatin1(plan_.texts.tag), ip_, device_.serialNumber())
                       .arg(stillMs)
                       .arg(progress);
    if (refusedQueries > 0)
        line += QStringLiteral(", the last %1 progress queries refused").arg(refusedQueries);
    line += QStringLiteral(": upgrade failed");
    camwire::logWrite(camwire::LogLevel::Error, __FILE__, __LINE__, __func__, line);
}

// Tells the adapter first, then ends the session, and only then reboots. The reboot needs an
// upgrade plan, a version text such as "01.06.27" that sorts below the limit, and a device that is
// still connected.
void UploadStepMachine::abort(bool burnStarted)
{
    if (!burnStarted)
        adapter_.uploadStageLeft(true);
    adapter_.endSession();
    if (plan_.burn && rebootsAfterAbort(device_.getFirmwareVersion()) && connected())
        adapter_.reboot();
}

// The callback runs inside the step sequence, so a slow one delays the next chunk or burn query.
void UploadStepMachine::report(KUpgradeFirmwareStep step, unsigned value)
{
    if (report_)
        report_(step, value);
}

bool UploadStepMachine::stillMine() const
{
    return device_.getDevStatus() == plan_.busyState;
}

bool UploadStepMachine::connected() const
{
    return device_.getConnectStatus() == ChannelConnected;
}

uint32_t UploadStepMachine::tick() const
{
    if (timing_.tick)
        return timing_.tick();
    // Only the low 32 bits are kept; callers work with differences between two ticks, not with
    // absolute times.
    return static_cast<uint32_t>(plat::tickMs());
}

void UploadStepMachine::sleep(int ms) const
{
    // A pause of 0 or less returns before the replacement sleep is called, so such a hook sees
    // positive values only.
    if (ms <= 0)
        return;
    if (timing_.sleep)
        timing_.sleep(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void UploadStepMachine::logError(const char *text, int code) const
{
    camwire::logWrite(camwire::LogLevel::Error, __FILE__, __LINE__, __func__,
                      QString::fromLatin1(plan_.texts.tag) + QLatin1Char(' ') +
                          fillText(text, code, ip_, recordIp_, plan_.handle));
}

void UploadStepMachine::logInfo(const char *text, int code) const
{
    camwire::logWrite(camwire::LogLevel::Info, __FILE__, __LINE__, __func__,
                      QString::fromLatin1(plan_.texts.tag) + QLatin1Char(' ') +
                          fillText(text, code, ip_, recordIp_, plan_.handle));
}
