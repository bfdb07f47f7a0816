// Firmware upgrade and file import of a MERC device: libmerc's upgrade and
// file-upload calls on the command connection, driven by the upload step
// machine. Firmware below V01.12.55 gets a longer heartbeat while it takes
// the image, and its usual heartbeat back once the burn has started or the
// run has failed.

#include "merc_device_impl.h"

#include "camwire_log.h"
#include "firmware_file_headers.h"
#include "knetsdk_impl.h"
#include "merc.h"
#include "upload_adapter.h"
#include "upload_runs.h"
#include "upload_step_machine.h"

namespace
{

// Sends a firmware image or an import file to the device in steps. The public methods check the
// SDK and the handle, wrap the handle in an adapter and leave the order of steps to the shared
// upload code, which calls back through the UploadAdapter interface. One adapter class serves both
// kinds of upload, with a flag choosing the libmerc call family. The upgrade may also change the
// connection's heartbeat before the run, and the adapter puts the usual one back. Interval times
// count rises from 5 * 4 = 20 to 20 * 3 = 60 for the upload.
constexpr int kUploadHeartbeatInterval = 20;
constexpr int kUploadHeartbeatCount = 3;
constexpr int kUsualHeartbeatInterval = 5;
constexpr int kUsualHeartbeatCount = 4;

// Translates the step machine's calls into libmerc calls and passes the return codes back
// unchanged. It holds no upload state, so the order of calls is up to its user.
class MercUploadAdapter : public UploadAdapter
{
  public:
    // The last argument has to be true exactly when the caller has lengthened the heartbeat, since
    // it decides whether uploadStageLeft sends the usual values.
    MercUploadAdapter(void *handle, uint8_t channel, bool firmware, bool restoreHeartbeat)
        : handle_(handle), channel_(channel), firmware_(firmware), restoreHeartbeat_(restoreHeartbeat)
    {
    }

    int start(const char *header, int length) override
    {
        const auto n = static_cast<uint32_t>(length);
        return firmware_ ? merc_ota_start(handle_, channel_, header, n)
                         : merc_file_upload_start(handle_, channel_, header, n);
    }
    int startTransfer() override
    {
        return firmware_ ? merc_ota_start_transfer(handle_, channel_)
                         : merc_file_upload_start_transfer(handle_, channel_);
    }
    int sendChunk(const char *data, int length) override
    {
        const auto n = static_cast<uint32_t>(length);
        return firmware_ ? merc_ota_transfer_data(handle_, channel_, data, n)
                         : merc_file_upload_transfer_data(handle_, channel_, data, n);
    }
    int finishTransfer() override
    {
        return firmware_ ? merc_ota_stop_transfer(handle_, channel_)
                         : merc_file_upload_stop_transfer(handle_, channel_);
    }
    // Closes the session that start opened. The result is dropped, as the interface returns
    // nothing here.
    void endSession() override
    {
        if (firmware_)
            merc_ota_stop(handle_, channel_);
        else
            merc_file_upload_stop(handle_, channel_);
    }
    // Burning and its progress exist for firmware only, so these two use the upgrade calls without
    // looking at the flag.
    int startBurn() override { return merc_ota_start_program(handle_, channel_); }
    int burnProgress(unsigned &progress) override
    {
        int value = 0;
        const int rc = merc_ota_get_program_progress(handle_, channel_, &value);
        // The interface reports progress unsigned: -1 becomes 0 instead of a huge number, while 57
        // stays 57. Failure is told by the return code, not by the progress.
        progress = value < 0 ? 0u : static_cast<unsigned>(value);
        return rc;
    }
    void reboot() override { merc_reboot(handle_, channel_); }
    // Only firmware uploads have a code that means busy. For an import no result is to be taken as
    // such.
    int busyCode() const override { return firmware_ ? MERC_RET_BUSY : kNoBusyCode; }
    void uploadStageLeft(bool failed) override
    {
        // Leaves the connection alone when this upload did not change its heartbeat.
        if (!restoreHeartbeat_)
            return;
        const int rc = merc_set_heartbeat_param(handle_, kUsualHeartbeatInterval, kUsualHeartbeatCount);
        if (rc != MERC_RET_OK)
            CW_LOG_ERROR("(mcdvipl) %s%d", failed ? "up firm set heartbeat " : "up firm set heartbeat err ", rc);
    }

  private:
    // Borrowed from the connection: the adapter does not close it, and it must stay valid for the
    // whole run.
    void *const handle_;
    const uint8_t channel_;
    const bool firmware_;
    const bool restoreHeartbeat_;
};

constexpr const char *kTag = "(mcdvipl)";

// The shared texts, with the handle in the refused start line and, for the
// custom file, the search record's address in the refused start of upload.
UploadTexts upgradeTexts()
{
    UploadTexts t = upload_runs::upgradeTexts(kTag);
    // The names in braces are placeholders and are not filled in here, so they must keep this
    // spelling.
    t.startRefused = "request upgrade failed with {code} on device {ip} handle {handle}";
    return t;
}

UploadTexts importTexts(int fileKind)
{
    UploadTexts t = upload_runs::importTexts(kTag, fileKind);
    // The config file keeps the shared text; only the custom file's line is replaced.
    if (fileKind == upload_runs::kCustomFile)
        t.startUploadRefused = "start upload file failed with {code} on device {recordip}";
    return t;
}

bool sdkReady()
{
    if (KNetSdkImpl::instance()->isInited())
        return true;
    CW_LOG_WARNING("(mcdvipl) sdk not inited");
    return false;
}

} // namespace

// Runs a whole upgrade and returns when it is over, so the caller's thread is held for that time.
// Progress comes through the callback meanwhile. The cheap checks come first: SDK, handle, then
// the image.
KRetError MERCDeviceImpl::upgradeFirmware(const QByteArray &image,
                                          const std::function<void(KUpgradeFirmwareStep, unsigned)> &progress,
                                          int channel)
{
    if (!sdkReady())
        return RetNotInited;
    void *handle = getConnectHandle();
    if (handle == nullptr) {
        CW_LOG_ERROR("(mcdvipl) up firm handle is null");
        return RetNotConnected;
    }
    UploadInput input;
    // Checked before the heartbeat is touched, so an image that is too short is turned down
    // without changing anything on the device.
    if (!upload_runs::firmwareInput(image, input)) {
        CW_LOG_ERROR("(mcdvipl) firmware image of %d bytes is shorter than its header says", image.size());
        return RetInvalidParam;
    }
    // Firmware without support for the heartbeat parameter is the kind that needs the longer one
    // set by hand. The same flag later tells the adapter to restore it.
    const bool oldHeartbeat = !isHeartbeatParamSupported();
    if (oldHeartbeat) {
        const int rc = merc_set_heartbeat_param(handle, kUploadHeartbeatInterval, kUploadHeartbeatCount);
        if (rc != MERC_RET_OK) {
            CW_LOG_ERROR("(mcdvipl) up firm set heartbeat err %d", rc);
            // The upload is not begun if the longer heartbeat was refused.
            return RetDeviceError;
        }
    }
    FirmwareFileHeader header;
    // The header is read here for the log line below; the upload itself works from the input.
    FirmwareFileHeader::read(input.header, static_cast<std::size_t>(input.headerLength), header);

    const auto channel8 = static_cast<uint8_t>(channel);
    MercUploadAdapter adapter(handle, channel8, true, oldHeartbeat);
    UploadPlan plan = upload_runs::upgradePlan(kTag, handle);
    // Replaces the plan's texts with the ones that also name the handle, before the machine is
    // given the plan.
    plan.texts = upgradeTexts();
    plan.lineAfterFirstStep = QStringLiteral("(mcdvipl) ready to request upgrade on device %1 %2:%3 handle %4")
                                  .arg(getIp(), camwire::escapeForLog(header.infoText, sizeof header.infoText))
                                  .arg(header.fileVersion)
                                  .arg(QString::asprintf("%p", handle));
    // The machine works on this adapter and plan, both locals, so they have to be declared before
    // it and outlive it.
    UploadStepMachine machine(*this, adapter, plan, upload_runs::upgradeReport(progress));
    const KRetError result = machine.run(input);
    // Done after success and failure alike; otherwise a failed run would leave the device marked
    // as upgrading. The early returns above do not reach this.
    setDeviceUpgrading(false);
    setDevStatus(DevIdle);
    CW_LOG_INFO("(mcdvipl) device %s on %p firmup exited...", qUtf8Printable(getIp()), handle);
    return result;
}

KRetError MERCDeviceImpl::importConfigFile(const std::function<void(int, KImportFileStep, unsigned)> &progress)
{
    return importFile(upload_runs::kConfigFile, progress);
}

KRetError MERCDeviceImpl::importCustomFile(const std::function<void(int, KImportFileStep, unsigned)> &progress)
{
    return importFile(upload_runs::kCustomFile, progress);
}

// Common path of both imports; the file kind selects the log texts and is passed on to the shared
// import run.
KRetError MERCDeviceImpl::importFile(int fileKind, const std::function<void(int, KImportFileStep, unsigned)> &progress)
{
    if (!sdkReady())
        return RetNotInited;
    const bool config = fileKind == upload_runs::kConfigFile;
    void *handle = getConnectHandle();
    if (handle == nullptr) {
        CW_LOG_ERROR("(mcdvipl) %s", config ? "import config handle is null" : "import custom handle is null");
        return RetNotConnected;
    }
    // Imports use channel 0 and the file-upload calls, and leave the heartbeat as it is.
    MercUploadAdapter adapter(handle, 0, false, false);
    return upload_runs::runImport(*this, adapter, importTexts(fileKind), fileKind, handle, progress);
}
