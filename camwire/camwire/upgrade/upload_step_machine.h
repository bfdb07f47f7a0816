#ifndef CAMWIRE_UPLOAD_STEP_MACHINE_H
#define CAMWIRE_UPLOAD_STEP_MACHINE_H
// The step machine of a firmware upgrade and of a file import: start
// request, start-upload request, the payload in chunks, end of upload, and
// for an upgrade the burn with its progress polled once a second, reporting
// every step through the caller's callback. The protocol calls go through an
// UploadAdapter; the device is asked for its busy state, connection status,
// address and firmware version at each check.
//
// A run blocks its calling thread, holds no lock of its own, and stops at its
// next check when another thread sets the device's busy state to anything but
// the run's own. Any such change, and a lost connection, fails the run; no
// burn is requested for data whose upload the device has not confirmed. A
// burn whose progress stands still (the same value, or refused queries) for
// the burn stall limit fails too, so that a camera that never reports 100
// does not hold the run, and the caller's window, for good.
//
// Steps are reported with the firmware upgrade's codes; an import's steps
// are the first nine of them with the same values (KImportFileStep).

#include <cstdint>
#include <functional>

#include <QString>

#include "camwire_global.h"
#include "device_progress_steps.h"
#include "ksdk_types.h"

class DeviceAbstract;
class UploadAdapter;

// Log lines of one kind of run. In each text "{code}" stands for the
// library's code, "{ip}" for the device's address, "{recordip}" for the
// address in its search record and "{handle}" for the session handle.
struct UploadTexts {
    const char *tag = "";                 // "(tvdvipl)" or "(mcdvipl)"
    const char *startRefused = "";        // Error
    const char *startUploadRefused = "";  // Error
    const char *chunkRefused = "";        // Error
    const char *finishUploadRefused = ""; // Error
    const char *finishUploadDone = "";    // Info
    const char *burnRefused = "";         // Error (upgrade)
    const char *burnDone = "";            // Info (upgrade)
};

struct UploadPlan {
    KDevStatus busyState = DevUpgrading;
    // Least time between two Uploading reports.
    uint32_t reportIntervalMs = 1000;
    // Firmware upgrade: burn stage after the upload, and a device on old
    // firmware is rebooted after an abort.
    bool burn = true;
    UploadTexts texts;
    void *handle = nullptr; // for log lines only
    // Logged at Info just before and just after the first step is reported
    // (nothing when empty).
    QString lineBeforeFirstStep;
    QString lineAfterFirstStep;
};

// How long a burn may go without a change of its progress before the run
// fails; process-wide, read when a run's timing is made. The default, 5
// minutes, is far longer than real cameras take between two progress steps;
// the program may set another from its settings, tests shorten it. 0 is
// taken as 1 ms.
CAMWIRE_EXPORT void setUploadBurnStallLimitMs(uint32_t ms);
CAMWIRE_EXPORT uint32_t uploadBurnStallLimitMs();

// Pauses and the tick of a run; tests shorten them.
struct UploadTiming {
    int pauseAfterStartUploadMs = 500;
    int burnPollMs = 1000;
    // No change of the burn progress for this long (by the tick) fails the run.
    uint32_t burnStallMs = uploadBurnStallLimitMs();
    // Busy-code retries wait from the first to the last value, doubling.
    int busyBackoffFirstMs = 1;
    int busyBackoffLastMs = 64;
    // Least time between two log lines of one series of busy refusals.
    uint32_t busyLogIntervalMs = 1000;
    // Millisecond tick (low 32 bits) and sleep; empty: the system's.
    std::function<uint32_t()> tick;
    std::function<void(int ms)> sleep;
};

// What a run sends: the header as the start request's body and the payload
// straight out of the caller's buffer, which must stay alive and unchanged
// during the run.
struct UploadInput {
    const char *header = nullptr;
    int headerLength = 0;
    const char *payload = nullptr;
    uint32_t payloadLength = 0;
};

class CAMWIRE_EXPORT UploadStepMachine
{
  public:
    using Report = std::function<void(KUpgradeFirmwareStep step, unsigned value)>;

    static constexpr int kSmallChunk = 4096;
    static constexpr int kLargeChunk = 32768;

    // Chunk size by the device's version text ("%02d.%02d.%02d"), compared
    // as text: below "01.06.57" 4096 bytes, else 32768.
    static int chunkSizeFor(const QString &versionText);
    // An aborted upgrade reboots a device whose version text is below "01.06.28".
    static bool rebootsAfterAbort(const QString &versionText);
    // Fills the placeholders of an UploadTexts line.
    static QString fillText(const char *text, int code, const QString &ip, const QString &recordIp, void *handle);

    // `report` may be empty; it is called on the running thread only.
    UploadStepMachine(DeviceAbstract &device, UploadAdapter &adapter, const UploadPlan &plan, Report report,
                      UploadTiming timing = UploadTiming());

    // Sets the busy state, runs every step and the abort treatment, and
    // returns 0 when the run completed (upgrade: the burn reached 100), else
    // 1. The caller sets the busy state back afterwards.
    KRetError run(const UploadInput &input);

  private:
    enum class UploadEnd { Done, Failed };

    UploadEnd upload(const UploadInput &input);
    bool sendChunkWithRetry(const char *data, int length);
    bool burn();
    void abort(bool burnStarted);
    void report(KUpgradeFirmwareStep step, unsigned value = 0);
    bool stillMine() const;
    bool connected() const;
    uint32_t tick() const;
    void sleep(int ms) const;
    void logError(const char *text, int code) const;
    void logInfo(const char *text, int code) const;
    void logBurnStalled(unsigned progress, uint32_t stillMs, unsigned refusedQueries) const;

    DeviceAbstract &device_;
    UploadAdapter &adapter_;
    UploadPlan plan_;
    Report report_;
    UploadTiming timing_;
    QString ip_;
    QString recordIp_;
    int chunkSize_ = kSmallChunk;
    unsigned lastPercent_ = 0;
    uint32_t lastReportTick_ = 0;
};

#endif
