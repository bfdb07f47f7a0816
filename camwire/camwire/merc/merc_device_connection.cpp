// The MERC command connection: connect, disconnect, the connection reports
// of libmerc and the heartbeat setting. The handle and the status change only
// under the device mutex, never across a libmerc call; merc_connect and the
// matching of a report to the handle run under the session set-up lock.

#include "merc_device_impl.h"

#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include <QByteArray>
#include <QSharedPointer>

#include "camwire_log.h"
#include "knetsdk_impl.h"
#include "merc.h"
#include "type_helper.h"

namespace
{

constexpr int kMercProtocolBit = 0x80;
// Older firmware takes no heartbeat pair of ours.
constexpr int kFallbackHeartbeatInterval = 5;
constexpr int kFallbackHeartbeatCount = 4;

// Copies a text into a connection-record field when it fits with its NUL.
bool copyField(char (&field)[MERC_TEXT_FIELD_SIZE], const QByteArray &text)
{
    if (text.size() >= MERC_TEXT_FIELD_SIZE)
        return false;
    std::memcpy(field, text.constData(), static_cast<std::size_t>(text.size()));
    field[text.size()] = '\0';
    return true;
}

} // namespace

bool MERCDeviceImpl::isConnectable()
{
    std::lock_guard<std::mutex> locker(mutex);
    return connectStatus != ChannelConnected && connectStatus != ChannelConnecting;
}

KRetError MERCDeviceImpl::connect(int timeoutSec, int)
{
    const QString ip = addressText();
    CW_LOG_INFO("(mcdvipl) connect [%s:%s]", qUtf8Printable(serialNumber()), qUtf8Printable(ip));
    KNetSdkImpl *sdk = KNetSdkImpl::instance();
    if (!sdk->isInited()) {
        CW_LOG_WARNING("(mcdvipl) sdk not inited");
        return RetNotInited;
    }
    const KDevSrchUserData record = getUserData();
    if ((record.NetProtocolSet & kMercProtocolBit) == 0) {
        setConnectStatus(ChannelNoProtocol);
        CW_LOG_ERROR("(mcdvipl) invalid net proto %d", record.NetProtocolSet);
        return RetFailed;
    }

    // The record's text fields hold 31 bytes and a NUL; a longer text is
    // refused rather than cut, which would log in as someone else.
    merc_connect_param_s param;
    std::memset(&param, 0, sizeof param);
    const char *tooLong = nullptr;
    if (!copyField(param.ip, ip.toUtf8()))
        tooLong = "address";
    else if (!copyField(param.user, getUserName().toUtf8()))
        tooLong = "user name";
    else if (!copyField(param.password, getPassword().toUtf8()))
        tooLong = "password";
    if (tooLong != nullptr) {
        std::memset(param.password, 0, sizeof param.password);
        CW_LOG_ERROR("(mcdvipl) connect %s: %s longer than %d bytes", qUtf8Printable(ip), tooLong,
                     MERC_TEXT_FIELD_SIZE - 1);
        return RetInvalidParam;
    }

    void *staleHandle = nullptr;
    uint64_t attempt = 0;
    {
        std::lock_guard<std::mutex> locker(mutex);
        if (connectStatus == ChannelConnected || connectStatus == ChannelConnecting) {
            const int status = connectStatus;
            std::memset(param.password, 0, sizeof param.password);
            CW_LOG_WARNING("(mcdvipl) state (%d) does not require connect", status);
            return RetNothingToDo;
        }
        staleHandle = connectHandle;
        connectHandle = nullptr;
        connectStatus = ChannelConnecting;
        attempt = ++connectAttempt_;
    }
    // A connection the device or the network ended keeps its handle until
    // now; closing it frees what libmerc still holds for it.
    if (staleHandle != nullptr)
        merc_disconnect(staleHandle);

    if (record.MERPVersion > sdk->getMERPVersion()) {
        std::memset(param.password, 0, sizeof param.password);
        CW_LOG_ERROR("(mcdvipl) not support version: 0x%x", static_cast<unsigned>(record.MERPVersion));
        finishAttempt(attempt, ChannelCannotStart);
        return RetUnsupported;
    }

    param.version = record.MERPVersion;
    param.port = getPort();
    param.timeout = timeoutSec;
    if (isHeartbeatParamSupported()) {
        param.heartbeat_interval = static_cast<int32_t>(sdk->getHeartbeatInterval());
        param.heartbeat_count = static_cast<int32_t>(sdk->getHeartbeatCount());
    } else {
        param.heartbeat_interval = kFallbackHeartbeatInterval;
        param.heartbeat_count = kFallbackHeartbeatCount;
    }
    param.user_data = KNetSdkImpl::userContextFor(deviceId());

    merc_handle_t handle = nullptr;
    int result = MERC_RET_FAILED;
    bool superseded = false;
    {
        // A report of the new connection can arrive before merc_connect has
        // returned its handle; it waits here until the handle is stored and
        // then finds it.
        std::lock_guard<std::mutex> setup(sessionSetupMutex_);
        result = merc_connect(&param, &handle);
        std::memset(param.password, 0, sizeof param.password);
        if (result == MERC_RET_OK) {
            CW_LOG_DEBUG("(mcdvipl) connect %s succuess!", qUtf8Printable(ip));
            // Streams start off on a new connection: nothing of an earlier
            // one stays enabled or queued.
            emptyLiveQueues();
            std::lock_guard<std::mutex> locker(mutex);
            superseded = connectAttempt_ != attempt;
            if (!superseded) {
                disableLiveStreamsLocked();
                connectHandle = handle;
                connectStatus = ChannelConnected;
            }
        }
    }
    if (result != MERC_RET_OK) {
        CW_LOG_ERROR("(mcdvipl) connect %s err %d", qUtf8Printable(ip), result);
        KChannelStatus status = ChannelCannotStart;
        TypeHelper::transformV2(result, status);
        finishAttempt(attempt, status);
        return RetFailed;
    }
    if (superseded) {
        // A disconnect came while the connection was being made: it wins,
        // and the status it set stays.
        CW_LOG_INFO("(mcdvipl) connect %s ended by a disconnect", qUtf8Printable(ip));
        merc_disconnect(handle);
        return RetFailed;
    }
    if (sdk->isSyncTimeOnConnect()) {
        const KRetError synced = syncDeviceTime();
        if (synced != RetSuccess)
            CW_LOG_ERROR("(mcdvipl) sync sys time err %d", static_cast<int>(synced));
    }
    return RetSuccess;
}

bool MERCDeviceImpl::finishAttempt(uint64_t attempt, KChannelStatus status)
{
    std::lock_guard<std::mutex> locker(mutex);
    if (connectAttempt_ != attempt)
        return false;
    connectStatus = status;
    return true;
}

void MERCDeviceImpl::disableLiveStreamsLocked()
{
    for (StreamSlot &slot : streamSlots)
        slot.enabled = false;
}

void MERCDeviceImpl::emptyLiveQueues()
{
    const int count = getStreamSlotCount();
    for (int index = 0; index < count; ++index)
        resetStreamBuf(index);
}

void MERCDeviceImpl::disconnect()
{
    CW_LOG_INFO("(mcdvipl) disconnect [%s:%s]", qUtf8Printable(serialNumber()), qUtf8Printable(addressText()));
    if (!KNetSdkImpl::instance()->isInited()) {
        CW_LOG_WARNING("(mcdvipl) sdk not inited");
        return;
    }
    void *handle = nullptr;
    {
        // The handle is forgotten at once, so no later request can reach a
        // connection that is closing or closed. A connect still waiting for
        // libmerc sees its attempt superseded and closes what it opens.
        std::lock_guard<std::mutex> locker(mutex);
        handle = connectHandle;
        if (handle == nullptr && connectStatus != ChannelConnecting)
            return;
        connectHandle = nullptr;
        connectStatus = ChannelDisconnected;
        ++connectAttempt_;
        // libmerc reports nothing for a disconnect asked for, so the
        // streams end here.
        disableLiveStreamsLocked();
    }
    emptyLiveQueues();
    if (handle != nullptr)
        merc_disconnect(handle);
}

void MERCDeviceImpl::onConnectResult(void *handle, KChannelStatus status)
{
    const QString ip = addressText();
    CW_LOG_INFO("(mcdvipl) notify %s connect state(%d) change", qUtf8Printable(ip), static_cast<int>(status));
    bool commandHandle = false;
    {
        // Waits for a connect in progress, which stores the handle this
        // report may belong to.
        std::lock_guard<std::mutex> setup(sessionSetupMutex_);
        std::lock_guard<std::mutex> locker(mutex);
        commandHandle = handle != nullptr && handle == connectHandle;
        if (commandHandle) {
            disableLiveStreamsLocked();
            connectStatus = status;
        }
    }
    if (commandHandle)
        emptyLiveQueues();
    if (!commandHandle) {
        CW_LOG_WARNING("(mcdvipl) con relt [%p : %s] [status: %d]", handle, qUtf8Printable(ip),
                       static_cast<int>(status));
        return;
    }
    if (status != ChannelConnected || !KNetSdkImpl::instance()->isSyncTimeOnConnect())
        return;
    // The sync runs off the library's thread and keeps the device alive
    // until it has finished.
    QSharedPointer<DeviceAbstract> self = sharedFromThis();
    if (!self)
        return;
    try {
        std::thread([self] {
            const KRetError synced = static_cast<MERCDeviceImpl *>(self.data())->syncDeviceTime();
            if (synced != RetSuccess)
                CW_LOG_ERROR("(mcdvipl) sync sys time err %d", static_cast<int>(synced));
        }).detach();
    } catch (const std::system_error &) {
        CW_LOG_ERROR("(mcdvipl) sync sys time thread not started");
    }
}

KRetError MERCDeviceImpl::setHeartbeatParam(unsigned interval, unsigned count)
{
    return runRequest("set heartbeat err ", [interval, count](void *handle) {
        return merc_set_heartbeat_param(handle, static_cast<int>(interval), static_cast<int>(count));
    });
}
