// Firmware upgrade and file import of a TAVO device: the tavolink upgrade and
// import requests on the command session, driven by the upload step machine.

#include "tavo_device_impl.h"

#include "camwire_log.h"
#include "tavo_command_request.h"
#include "tavolink.h"
#include "upload_adapter.h"
#include "upload_runs.h"
#include "upload_step_machine.h"

namespace
{

// tavolink's code for a chunk that found the session's send ring full.
constexpr int kSendRingFull = 109;
constexpr const char *kTag = "(tvdvipl)";

// Lets one step machine drive both kinds of upload: the firmware flag picks the upgrade or the
// import function of tavolink for each step. Burning and rebooting have no import variant and
// ignore the flag. The adapter neither opens nor closes the session, so the handle must stay valid
// for the whole run.
class TavoUploadAdapter : public UploadAdapter
{
  public:
    TavoUploadAdapter(void *handle, bool firmware) : handle_(handle), firmware_(firmware) {}

    int start(const char *header, int length) override
    {
        return firmware_ ? TAVO_StartUpgrade(handle_, header, length) : TAVO_StartImportFile(handle_, header, length);
    }
    int startTransfer() override
    {
        return firmware_ ? TAVO_StartUploadUpgradeData(handle_) : TAVO_StartUploadFileData(handle_);
    }
    int sendChunk(const char *data, int length) override
    {
        return firmware_ ? TAVO_UploadUpgradeData(handle_, data, length) : TAVO_UploadFileData(handle_, data, length);
    }
    int finishTransfer() override
    {
        return firmware_ ? TAVO_FinishUploadUpgradeData(handle_) : TAVO_FinishUploadFileData(handle_);
    }
    void endSession() override
    {
        if (firmware_)
            TAVO_FinishUpgrade(handle_);
        else
            TAVO_FinishImportFile(handle_);
    }
    int startBurn() override { return TAVO_StartUpgradeProgram(handle_); }
    int burnProgress(unsigned &progress) override
    {
        // Starts at 0, so progress gets a defined value even if the library fails without writing
        // one. The caller must look at the returned code before using it.
        unsigned int value = 0;
        const int rc = TAVO_GetUpgradeProgramProgress(handle_, &value);
        progress = value;
        return rc;
    }
    void reboot() override { TAVO_RebootDevice(handle_); }
    // An import never resends a chunk.
    int busyCode() const override { return firmware_ ? kSendRingFull : kNoBusyCode; }

  private:
    void *const handle_;
    const bool firmware_;
};

} // namespace

KRetError TAVODeviceImpl::upgradeFirmware(const QByteArray &image,
                                          const std::function<void(KUpgradeFirmwareStep, unsigned)> &progress,
                                          int channel)
{
    if (!tavo_request::sdkReady())
        return RetNotInited;
    // The session is tested before the image, so a missing session answers RetNotConnected
    // whatever the image holds.
    void *handle = getConnectHandle();
    if (handle == nullptr) {
        CW_LOG_ERROR("(tvdvipl) upgrade firm handle is null");
        return RetNotConnected;
    }
    UploadInput input;
    if (!upload_runs::firmwareInput(image, input)) {
        CW_LOG_ERROR("(tvdvipl) firmware image of %d bytes is shorter than its header says", image.size());
        return RetInvalidParam;
    }
    TavoUploadAdapter adapter(handle, true);
    const UploadPlan plan = upload_runs::upgradePlan(kTag, handle);
    // The adapter and the plan are declared before the machine, so they are destroyed after it and
    // stay usable for its whole life.
    UploadStepMachine machine(*this, adapter, plan, upload_runs::upgradeReport(progress));
    const KRetError result = machine.run(input);
    // Reached after a failed run as well as a successful one, so the device does not keep an
    // upgrade status once the run is over.
    setDevStatus(DevIdle);
    CW_LOG_INFO("(tvdvipl) device %s on channel %d firmup exited...", qUtf8Printable(getIp()), channel);
    return result;
}

KRetError TAVODeviceImpl::importConfigFile(const std::function<void(int, KImportFileStep, unsigned)> &progress)
{
    return importFile(upload_runs::kConfigFile, progress);
}

KRetError TAVODeviceImpl::importCustomFile(const std::function<void(int, KImportFileStep, unsigned)> &progress)
{
    return importFile(upload_runs::kCustomFile, progress);
}

KRetError TAVODeviceImpl::importFile(int fileKind, const std::function<void(int, KImportFileStep, unsigned)> &progress)
{
    if (!tavo_request::sdkReady())
        return RetNotInited;
    // In this function the kind only chooses the log text. Which file is imported is decided
    // further on, where fileKind is passed along unchanged.
    const bool config = fileKind == upload_runs::kConfigFile;
    void *handle = getConnectHandle();
    if (handle == nullptr) {
        CW_LOG_ERROR("(tvdvipl) %s", config ? "import config handle is null" : "import custom handle is null");
        return RetNotConnected;
    }
    // The false selects the import functions and, through busyCode, rules out resending a chunk.
    TavoUploadAdapter adapter(handle, false);
    return upload_runs::runImport(*this, adapter, upload_runs::importTexts(kTag, fileKind), fileKind, handle, progress);
}
