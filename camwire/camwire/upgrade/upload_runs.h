#ifndef CAMWIRE_UPLOAD_RUNS_H
#define CAMWIRE_UPLOAD_RUNS_H
// The parts of a firmware upgrade and of a file import that TAVO and MERC
// devices share around the step machine: what is sent (the checked image or
// the kept file), the log texts and the import run from its first log line
// to its last. The device implementations keep their own guards and adapters.
//
// Threads: the calling thread of the upgrade or import.

#include <functional>

#include <QByteArray>

#include "camwire_global.h"
#include "device_progress_steps.h"
#include "ksdk_types.h"
#include "upload_step_machine.h"

class DeviceAbstract;
class UploadAdapter;

namespace upload_runs
{

// File kinds an import reports.
constexpr int kConfigFile = 0;
constexpr int kCustomFile = 1;

// The 544-byte header and the payload of a checked firmware image. False
// (nothing set) when the image is shorter than its header plus the payload
// length that the header gives.
CAMWIRE_EXPORT bool firmwareInput(const QByteArray &image, UploadInput &input);

// The run of an import once the device's guards have passed: the kept file
// of `fileKind` (refused with 2 when none is kept), the log lines, the busy
// state 2 for the run and 0 after it, and the step machine. Returns 0 when
// the device confirmed the whole upload, else 1.
CAMWIRE_EXPORT KRetError runImport(DeviceAbstract &device, UploadAdapter &adapter, const UploadTexts &texts,
                                   int fileKind, void *handle,
                                   const std::function<void(int, KImportFileStep, unsigned)> &progress,
                                   const UploadTiming &timing = UploadTiming());

// The log texts of a firmware upgrade and of an import of `fileKind`, with
// the device's log tag ("(tvdvipl)" or "(mcdvipl)"); a device changes the
// few lines its protocol words differently.
CAMWIRE_EXPORT UploadTexts upgradeTexts(const char *tag);
CAMWIRE_EXPORT UploadTexts importTexts(const char *tag, int fileKind);

// The plan of a firmware upgrade: busy state 1, a report a second at most,
// the burn stage, upgradeTexts(tag), `handle` for the log lines.
CAMWIRE_EXPORT UploadPlan upgradePlan(const char *tag, void *handle);

// The step machine's report for an upgrade callback (empty stays empty).
CAMWIRE_EXPORT UploadStepMachine::Report
upgradeReport(const std::function<void(KUpgradeFirmwareStep, unsigned)> &progress);

} // namespace upload_runs

#endif
