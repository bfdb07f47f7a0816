/*
 * Prepares what the step machine needs for a firmware upgrade or a file import: the bytes to send,
 * the log texts and the plan. For an upgrade the pieces are handed out one by one; for an import
 * runImport() puts them together, runs the machine and sets the device idle again. The payload is
 * not copied: UploadInput points into the caller's image or the kept file, so that buffer has to
 * outlive the run.
 */
#include "upload_runs.h"

#include <memory>

#include "camwire_log.h"
#include "device_abstract.h"
#include "firmware_file_check.h"
#include "firmware_file_headers.h"
#include "upload_adapter.h"

namespace upload_runs
{

bool firmwareInput(const QByteArray &image, UploadInput &input)
{
    FirmwareFileHeader header;
    const auto size = static_cast<std::size_t>(image.size());
    if (!FirmwareFileHeader::read(image.constData(), size, header))
        return false;
    // The unsigned subtraction relies on read() having refused an image shorter than the header.
    // Bytes after the payload are accepted but not sent: with a 544-byte header, a payload length
    // of 1000 and an image of 1600 bytes, 1056 are at hand and 1000 go out.
    if (size - FirmwareFileHeader::kSize < header.payloadLength)
        return false;
    input.header = image.constData();
    input.headerLength = static_cast<int>(FirmwareFileHeader::kSize);
    input.payload = image.constData() + FirmwareFileHeader::kSize;
    input.payloadLength = header.payloadLength;
    return true;
}

UploadTexts upgradeTexts(const char *tag)
{
    UploadTexts t;
    t.tag = tag;
    t.startRefused = "request upgrade failed with {code} on device {ip}";
    t.startUploadRefused = "start upload upgrade data failed with {code} on device {ip}";
    t.chunkRefused = "upload upgrade data failed with {code} on device {ip}";
    t.finishUploadRefused = "finish upload upgrade data failed with {code} on device {ip}";
    t.finishUploadDone = "finish upload upgrade data success on device {ip}";
    t.burnRefused = "start burn failed with {code} on device {ip} ({handle})";
    t.burnDone = "upgrade success on device {ip} ({handle})";
    return t;
}

// A kind other than kConfigFile gets the custom file's wording. The burn texts keep their empty
// defaults, since an import's plan has no burn stage to log.
UploadTexts importTexts(const char *tag, int fileKind)
{
    const bool config = fileKind == kConfigFile;
    UploadTexts t;
    t.tag = tag;
    t.startRefused = "start import file failed with {code} on device {ip} ({handle})";
    t.startUploadRefused = "start upload file failed with {code} on device {ip}";
    t.chunkRefused = "upload file failed with {code} on device {ip}";
    t.finishUploadRefused = config ? "import config file failed with {code} on device {ip} ({handle})"
                                   : "import custom file failed with {code} on device {ip} ({handle})";
    t.finishUploadDone = config ? "import config file success on device {ip} ({handle})"
                                : "import custom file success on device {ip} ({handle})";
    return t;
}

UploadPlan upgradePlan(const char *tag, void *handle)
{
    UploadPlan plan;
    plan.busyState = DevUpgrading;
    plan.reportIntervalMs = 1000;
    plan.burn = true;
    plan.texts = upgradeTexts(tag);
    plan.handle = handle;
    return plan;
}

UploadStepMachine::Report upgradeReport(const std::function<void(KUpgradeFirmwareStep, unsigned)> &progress)
{
    if (!progress)
        return {};
    return progress;
}

KRetError runImport(DeviceAbstract &device, UploadAdapter &adapter, const UploadTexts &texts, int fileKind,
                    void *handle, const std::function<void(int, KImportFileStep, unsigned)> &progress,
                    const UploadTiming &timing)
{
    const bool config = fileKind == kConfigFile;
    const char *word = config ? "config" : "custom";
    // Held for the whole run: a later check publishes a new file and leaves
    // this one unchanged.
    const std::shared_ptr<const KeptConfigFile> kept =
        config ? FirmwareFileCheck::keptConfigFile() : FirmwareFileCheck::keptCustomFile();
    // The size test comes first so that the unsigned subtraction after it cannot wrap. A refusal
    // here returns before the busy state is set or a step is reported.
    if (!kept || static_cast<std::size_t>(kept->file.size()) < ConfigFileHeader::kSize ||
        static_cast<std::size_t>(kept->file.size()) - ConfigFileHeader::kSize < kept->header.payloadLength) {
        CW_LOG_ERROR("%s no checked %s file to import", texts.tag, word);
        return RetInvalidParam;
    }
    // This local owns the bytes that input.header points to, so it must stay in scope until run()
    // returns.
    const QByteArray header = kept->headerBytes();
    UploadInput input;
    input.header = header.constData();
    input.headerLength = header.size();
    input.payload = kept->file.constData() + ConfigFileHeader::kSize;
    input.payloadLength = kept->header.payloadLength;

    const QString ip = device.getIp();
    CW_LOG_INFO("%s ready to import file on device %s (%d)", texts.tag, qUtf8Printable(ip),
                UploadStepMachine::chunkSizeFor(device.getFirmwareVersion()));

    UploadPlan plan;
    plan.busyState = DevImporting;
    plan.reportIntervalMs = 100;
    plan.burn = false;
    plan.texts = texts;
    plan.handle = handle;
    // One arg() call with four values fills the markers in a single pass, so a percent sign inside
    // a value is not taken for a marker.
    plan.lineBeforeFirstStep =
        QStringLiteral("%1 ready to import %2 file on device %3 (%4)")
            .arg(QLatin1String(texts.tag), QLatin1String(word), ip, QString::asprintf("%p", handle));
    UploadStepMachine::Report report;
    if (progress) {
        // The cast holds for the nine steps a run without burn can report; upload_step_machine.cpp
        // asserts that their values are equal.
        report = [progress, fileKind](KUpgradeFirmwareStep step, unsigned value) {
            progress(fileKind, static_cast<KImportFileStep>(step), value);
        };
    }
    UploadStepMachine machine(device, adapter, plan, report, timing);
    const KRetError result = machine.run(input);
    // run() leaves the busy state in place on success and failure alike, so it is cleared here for
    // both.
    device.setDevStatus(DevIdle);
    CW_LOG_INFO("%s device %s (%p) import file exited...", texts.tag, qUtf8Printable(ip), handle);
    return result;
}

} // namespace upload_runs
