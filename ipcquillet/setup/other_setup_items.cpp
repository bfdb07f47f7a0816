// The "Other Parameters" items of CMD_SET_OTHERS: each hands one record of
// the batch's template to one device setter. Run in the setup worker
// thread, inside CMD_SET_OTHERS (currentTemplate_ is its snapshot).
#include "ipc_setup_worker.h"

#include <QThread>

#include "Logger.h"
#include "device_password_cache.h"
#include "fixed_text_field.h"
#include "gb28181_excel_helper.h"
#include "knet_device.h"

// Reports on the device's own row: the serial number goes along and the popup flag is false. The
// key is looked up by tr() at run time, so callers pass the untranslated text.
void IPCSetupWorker::otherSetupFailed(const QSharedPointer<KNetDevice> &device, const char *key)
{
    emit hub()->sig_cmdResult(device->serialNumber(), tr(key), false);
}

namespace
{

// One setter call with its failure key.
template <class Record>
int applyRecord(const QSharedPointer<KNetDevice> &device, KRetError (KNetDevice::*setter)(const Record &),
                const Record &record, const std::function<void(const char *)> &fail, const char *key)
{
    // QSharedPointer has no ->* operator, so the member pointer is applied to the raw pointer. The
    // caller's shared pointer keeps the device alive during the call.
    const KRetError ret = (device.data()->*setter)(record);
    if (ret != RetSuccess) {
        LOG_ERROR("(isuwk) %s err %d", key, int(ret));
        fail(key);
        return -1;
    }
    return 0;
}

} // namespace

// Each use defines the explicit specialization for one item. Record is deduced from the setter and
// from the template member, so a pair whose types differ does not compile. The lambda lends
// applyRecord, a free function, access to the private otherSetupFailed; it runs before applyRecord
// returns, so capturing the device by reference holds. currentTemplate_ must not be null here.
#define QUILLET_RECORD_ITEM(item, setter, member, key)                                                                 \
    template <>                                                                                                        \
    int IPCSetupWorker::handleOtherSetupImpl<item>(OthersSetupCmd, const QSharedPointer<KNetDevice> &device)           \
    {                                                                                                                  \
        return applyRecord(                                                                                            \
            device, &KNetDevice::setter, currentTemplate_->member,                                                     \
            [this, &device](const char *failKey) { otherSetupFailed(device, failKey); }, key);                         \
    }

// These specializations have to stand above registerOtherSetupHandlers, which names them: a
// specialization declared after its first use is ill-formed.
QUILLET_RECORD_ITEM(OTHER_CMD_SET_QWT, setQWT, qwt, "SetQwtFail")
QUILLET_RECORD_ITEM(OTHER_CMD_SET_AUDIO, setAudioEncoder, audio, "SetAudioFail")
QUILLET_RECORD_ITEM(OTHER_CMD_SET_VIDEO, setVideoEncoder, video, "SetVideoFail")
QUILLET_RECORD_ITEM(OTHER_CMD_SET_OSD, setVideoOSD, osd, "SetOSDFail")
QUILLET_RECORD_ITEM(OTHER_CMD_SET_IMAGE, setVideoColor, image, "SetImageFail")
QUILLET_RECORD_ITEM(OTHER_CMD_SET_LAMP, setLamp, lamp, "SetLampFail")
QUILLET_RECORD_ITEM(OTHER_CMD_SET_SYSTEM, setSystem, system, "SetSystemFail")
QUILLET_RECORD_ITEM(OTHER_CMD_SET_SYSTEM_MAINTENANCE, setSystemMaintenance, maintenance, "SetSystemMaintenaceFail")
#undef QUILLET_RECORD_ITEM

template <>
int IPCSetupWorker::handleOtherSetupImpl<OTHER_CMD_SET_GB28181>(OthersSetupCmd,
                                                                const QSharedPointer<KNetDevice> &device)
{
    // A copy, because batch mode overwrites fields in it while the template is const and serves
    // the other items of the command too.
    KGB28181Para record = currentTemplate_->gb28181;
    if (!currentTemplate_->batchGB28181) {
        const KRetError ret = device->setGB28181(record);
        if (ret != RetSuccess) {
            LOG_ERROR("(isuwk) set gb28181 err %d", int(ret));
            otherSetupFailed(device, "SetGB28181Fail");
            return -1;
        }
        return 0;
    }
    // Take the row, send it, mark it and save, as one step of the workbook.
    const auto send = [&record, &device](const GB28181ExcelRow &row) {
        record.sipUserName = row.sipUserName;
        record.sipUserId = row.sipUserId;
        record.sipUserPwd = row.sipUserPwd;
        record.videoChn1Id = row.videoChn1Id;
        const KRetError ret = device->setGB28181(record);
        if (ret != RetSuccess)
            LOG_ERROR("(isuwk) set gb28181 err %d", int(ret));
        // This value tells assignRow whether the device took the row. After false the row is
        // offered again: if the first camera times out on u1, the second one gets u1.
        return ret == RetSuccess;
    };
    // The lambda works on locals by reference, so it is valid only during this call. With two free
    // rows and three devices, the first two end as Assigned and the third as NoFreeRow, which its
    // row shows as ReadExcelFail.
    switch (GB28181ExcelHelper::Instance()->assignRow(currentTemplate_->gb28181Excel, send)) {
    case GB28181ExcelHelper::Assignment::Assigned:
        return 0;
    case GB28181ExcelHelper::Assignment::OpenFailed:
        otherSetupFailed(device, "OpenExcelFail");
        return -1;
    case GB28181ExcelHelper::Assignment::NoFreeRow:
        otherSetupFailed(device, "ReadExcelFail");
        return -1;
    case GB28181ExcelHelper::Assignment::SendFailed:
        // The row stays free and the workbook open for the next device.
        otherSetupFailed(device, "SetGB28181Fail");
        return -1;
    case GB28181ExcelHelper::Assignment::SaveFailed:
        // The device keeps its identity; the workbook stays open with the
        // row marked in memory, so the next device never gets it too.
        otherSetupFailed(device, "SaveExcelFail");
        return -1;
    }
    // Reached only by a value outside the cases above. Without a default label, the compiler can
    // warn when Assignment gains a value.
    return -1;
}

// The device must accept the account first; a refusal leaves the stored password and the
// connection untouched. After acceptance the item returns 0, whatever becomes of the reconnect.
template <>
int IPCSetupWorker::handleOtherSetupImpl<OTHER_CMD_SET_ACCOUNT>(OthersSetupCmd,
                                                                const QSharedPointer<KNetDevice> &device)
{
    const KAccountPara &account = currentTemplate_->account;
    const KRetError ret = device->setDefaultUser(account);
    if (ret != RetSuccess) {
        LOG_ERROR("(isuwk) set user err %d", int(ret));
        otherSetupFailed(device, "SetUserFail");
        return -1;
    }
    const QString name = readFixedTextField(account.name);
    const QString password = readFixedTextField(account.password);
    if (device->getPassword() == password)
        return 0;
    // Done before the protocol is looked at, so the new password is stored even for devices whose
    // connection stays as it is.
    storeDevicePassword(device->serialNumber(), password);
    switch (device->getStreamProtocol()) {
    case TransportTavo:
        // These devices keep the log-in they were connected with.
        break;
    // Here the new log-in is put into the device object without dropping the connection.
    case TransportMerc:
        device->setUserName(name);
        device->setPassword(password);
        break;
    // The old connection is closed before name and password change, so that connect runs with the
    // new ones. The pause, 100 ms by default, blocks the setup worker thread, and commands queued
    // behind this one wait for it.
    default:
        device->disconnect();
        QThread::msleep(static_cast<unsigned long>(timings_.accountReconnectPauseMs));
        device->setUserName(name);
        device->setPassword(password);
        // If either check fails, no connection is tried and the device stays disconnected; only
        // the log tells of it, with the connect status.
        if (device->isConnectParaUsable() && device->isConnectable())
            device->connect(3, 20);
        else
            LOG_ERROR("(isuwk) set account : reconnect st %d", int(device->getConnectStatus()));
        break;
    }
    return 0;
}

// Fills the table that maps an item to its handler. A new item needs a specialization above and a
// line here; an item missing from the table makes handleOtherSetup return -1.
void IPCSetupWorker::registerOtherSetupHandlers()
{
    using namespace std::placeholders;
// The bound functions hold a plain pointer to this worker, so a copy of one must not outlive it.
// _1 and _2 pass on the item and the device. Listing an item whose specialization has no body
// fails at link time.
#define QUILLET_OTHER_HANDLER(item)                                                                                    \
    otherSetupHandlers_.insert(item, std::bind(&IPCSetupWorker::handleOtherSetupImpl<item>, this, _1, _2))
    QUILLET_OTHER_HANDLER(OTHER_CMD_SET_QWT);
    QUILLET_OTHER_HANDLER(OTHER_CMD_SET_AUDIO);
    QUILLET_OTHER_HANDLER(OTHER_CMD_SET_VIDEO);
    QUILLET_OTHER_HANDLER(OTHER_CMD_SET_OSD);
    QUILLET_OTHER_HANDLER(OTHER_CMD_SET_IMAGE);
    QUILLET_OTHER_HANDLER(OTHER_CMD_SET_LAMP);
    QUILLET_OTHER_HANDLER(OTHER_CMD_SET_SYSTEM);
    QUILLET_OTHER_HANDLER(OTHER_CMD_SET_SYSTEM_MAINTENANCE);
    QUILLET_OTHER_HANDLER(OTHER_CMD_SET_GB28181);
    QUILLET_OTHER_HANDLER(OTHER_CMD_SET_ACCOUNT);
#undef QUILLET_OTHER_HANDLER
}
