// The command session of a TAVO device (connect, disconnect, credentials)
// and the state reports of every session of the device.

#include "tavo_device_impl.h"

#include <climits>

#include "camwire_log.h"
#include "knetsdk_impl.h"
#include "tavo_command_request.h"
#include "tavo_detached_call.h"
#include "tavolink.h"

namespace
{

// Session channel number of the command session.
constexpr int kCommandChannel = 2;

bool isConnectableStatus(KChannelStatus status)
{
    switch (status) {
    case ChannelInit:
    case ChannelClosed:
    case ChannelDisconnected:
    case ChannelNoProtocol:
    case ChannelCannotStart:
        return true;
    default:
        return false;
    }
}

} // namespace

TAVODeviceImpl::TAVODeviceImpl(int channelCount, int streamCount)
    : LanDeviceAbstract(channelCount, streamCount),
      switchOffOwed_(static_cast<std::size_t>(getStreamSlotCount()), false)
{
}

// Closes no session: the owner disconnects and closes the streams before it
// drops the last reference.
TAVODeviceImpl::~TAVODeviceImpl() = default;

int TAVODeviceImpl::startSession(int channelNumber, int timeoutMs, void **handle)
{
    QByteArray ip;
    int port = 0;
    QByteArray user;
    QByteArray pass;
    {
        std::lock_guard<std::mutex> locker(mutex);
        ip = connectIp.toLatin1();
        port = connectPort;
        user = userName.toUtf8();
        pass = password.toUtf8();
    }
    // The device id, not the address, is the registry key that comes back
    // with every report and frame of the session.
    return TAVO_Connect(0, 0, ip.constData(), port, channelNumber, user.constData(), pass.constData(), nullptr, 0,
                        KNetSdkImpl::userContextFor(deviceId()), timeoutMs, handle);
}

KRetError TAVODeviceImpl::connect(int timeoutSec, int)
{
    CW_LOG_INFO("(tvdvipl) connect [%s:%s]", qUtf8Printable(serialNumber()), qUtf8Printable(getIp()));
    if (!tavo_request::sdkReady())
        return RetNotInited;
    const int protocols = getNetProtocolSet();
    if ((protocols & NetProtoTavoCommands) == 0) {
        setConnectStatus(ChannelNoProtocol);
        CW_LOG_ERROR("(tvdvipl) invalid net proto %d", protocols);
        return RetFailed;
    }

    std::lock_guard<std::mutex> setup(sessionSetupMutex_);
    if (!isConnectable()) {
        CW_LOG_WARNING("(tvdvipl) state (%d) does not require connect", static_cast<int>(getConnectStatus()));
        return RetNothingToDo;
    }
    void *staleHandle = nullptr;
    {
        std::lock_guard<std::mutex> locker(mutex);
        // A session closed on request (14, then the library's 7) is gone
        // already. Any other stored handle (15 keeps the session the record's
        // protocol bit was lost on) is still open in the library, which would
        // reconnect it for good once nothing here refers to it.
        if (connectStatus != ChannelDisconnected && connectStatus != ChannelClosed)
            staleHandle = connectHandle;
        connectHandle = nullptr;
        connectStatus = ChannelConnecting;
    }
    // Under the set-up lock: a late report of the old session finds no handle
    // of its own and changes nothing.
    if (staleHandle != nullptr)
        TAVO_Disconnect(staleHandle);
    const int timeoutMs = timeoutSec > INT_MAX / 1000 ? INT_MAX : timeoutSec * 1000;
    void *handle = nullptr;
    const int result = startSession(kCommandChannel, timeoutMs, &handle);
    if (result != tavo_request::kLibraryOk) {
        setConnectStatus(ChannelCannotStart);
        CW_LOG_ERROR("(tvdvipl) connect %s err %d", qUtf8Printable(getIp()), result);
        return RetFailed;
    }
    setConnectHandle(handle);
    return RetSuccess;
}

bool TAVODeviceImpl::isConnectable()
{
    // The stored status, not the upgrade-adjusted one.
    std::lock_guard<std::mutex> locker(mutex);
    return isConnectableStatus(connectStatus);
}

void TAVODeviceImpl::disconnect()
{
    CW_LOG_INFO("(tvdvipl) disconnect [%s:%s]", qUtf8Printable(serialNumber()), qUtf8Printable(getIp()));
    if (!tavo_request::sdkReady())
        return;
    // Under the set-up lock, so the library's report of the closed session
    // (7) always comes after the 14 set here.
    std::lock_guard<std::mutex> setup(sessionSetupMutex_);
    void *handle = getConnectHandle();
    if (handle == nullptr)
        return;
    TAVO_Disconnect(handle);
    setConnectStatus(ChannelDisconnected);
}

KRetError TAVODeviceImpl::resetConnectParam()
{
    if (!tavo_request::sdkReady())
        return RetNotInited;
    void *handle = getConnectHandle();
    const QByteArray user = getUserName().toUtf8();
    const QByteArray pass = getPassword().toUtf8();
    const int result = handle ? TAVO_ResetConnectParam(handle, user.constData(), pass.constData()) : -1;
    if (result != tavo_request::kLibraryOk) {
        CW_LOG_ERROR("(tvdvipl) reset connect param err %d", result);
        return RetFailed;
    }
    return RetSuccess;
}

void TAVODeviceImpl::onConnectResult(void *handle, KChannelStatus status)
{
    CW_LOG_INFO("(tvdvipl) notify %s connect state(%d) change", qUtf8Printable(getIp()), static_cast<int>(status));
    bool command = false;
    int index = -1;
    {
        // Waits for a session set-up in progress, which stores the handle
        // this report may belong to.
        std::lock_guard<std::mutex> setup(sessionSetupMutex_);
        {
            std::lock_guard<std::mutex> locker(mutex);
            if (handle != nullptr && handle == connectHandle) {
                connectStatus = status;
                command = true;
            }
        }
        if (!command) {
            index = findStreamIndex(handle);
            if (index >= 0) {
                const bool connected = status == ChannelConnected;
                {
                    std::lock_guard<std::mutex> media(mediaSwitchMutex_);
                    switchOffOwed_[static_cast<std::size_t>(index)] = connected;
                }
                // Set before the status: the switch-off is sent rather than
                // answered with "nothing to do", since a new session starts
                // with the device's media on.
                setStreamEnabled(index, connected);
                setStreamStatus(index, status);
            }
        }
    }
    if (command) {
        onCommandSessionState();
        return;
    }
    if (index < 0 || getStreamStatusSafe(index) != ChannelConnected)
        return;
    const auto switchOff = [index](DeviceAbstract &device) {
        static_cast<TAVODeviceImpl &>(device).switchOffAfterConnect(index);
    };
    if (!tavo_detached::run(sharedFromThis(), "media switch-off", switchOff)) {
        // The switch-off only queues a frame on the session and never waits
        // for the device, so this thread can make it itself.
        switchOff(*this);
    }
}

void TAVODeviceImpl::onCommandSessionState()
{
    if (getConnectStatus() != ChannelConnected || !KNetSdkImpl::instance()->isSyncTimeOnConnect())
        return;
    tavo_detached::run(sharedFromThis(), "sync device time", [](DeviceAbstract &device) { device.syncDeviceTime(); });
}
