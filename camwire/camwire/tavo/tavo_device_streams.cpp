// The stream sessions of a TAVO device: open and close, status, media switch
// and time-out, credentials, and key-frame requests on the command session.

#include "tavo_device_impl.h"

#include <climits>

#include "camwire_log.h"
#include "tavo_command_request.h"
#include "tavolink.h"

namespace
{

// Shared by openStream and isStreamOpenable, so both give the same verdict on a status. A status
// that is not listed, such as connecting or connected, falls to the default and blocks a new
// session; a newly added status stays blocked until it is listed here.
bool isOpenableStatus(KChannelStatus status)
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

// Slot index in 64 bits: counts from a search reply cannot overflow it.
long long slotIndex(int channel, int stream, int perChannel)
{
    // Both operands are widened before the multiplication, since widening the result would come
    // too late. With 3 streams per channel, stream 1 of channel 2 gives 1 + 2 * 3 = 7.
    return static_cast<long long>(stream) + static_cast<long long>(channel) * perChannel;
}

} // namespace

int TAVODeviceImpl::recordSlotIndex(int channel, int stream) const
{
    long long index = 0;
    {
        std::lock_guard<std::mutex> locker(mutex);
        index = slotIndex(channel, stream, userData.StreamNumPerChannel);
    }
    // Negative and too large results both become -1, so callers have a single bad value to deal
    // with. The lock is already released here, as it guards only the reading of userData.
    return index < 0 || index > INT_MAX ? -1 : static_cast<int>(index);
}

KRetError TAVODeviceImpl::openStream(int channel, int stream, int timeoutMs)
{
    CW_LOG_INFO("(tvdvipl) open stream [%s:%d]", qUtf8Printable(getIp()), stream);
    // The index is tested before the SDK, so a bad index answers RetInvalidParam even when the SDK
    // has not been started.
    const int index = recordSlotIndex(channel, stream);
    const int slotCount = getStreamSlotCount();
    if (index < 0 || index >= slotCount) {
        CW_LOG_ERROR("(tvdvipl) index=%d, size=%d", index, slotCount);
        return RetInvalidParam;
    }
    if (!tavo_request::sdkReady())
        return RetNotInited;

    std::lock_guard<std::mutex> setup(sessionSetupMutex_);
    const KChannelStatus current = getStreamStatus(channel, stream);
    if (!isOpenableStatus(current)) {
        CW_LOG_WARNING("(tvdvipl) current stream state (%d) does not require reopen", static_cast<int>(current));
        return RetNothingToDo;
    }
    {
        // The old handle and the old status are replaced in one locked step, so no reader sees the
        // connecting status together with the handle of the previous session. The block ends
        // before startSession because the mutex must not be held across a tavolink call.
        std::lock_guard<std::mutex> locker(mutex);
        StreamSlot &slot = streamSlots[static_cast<std::size_t>(index)];
        slot.handle = nullptr;
        slot.status = ChannelConnecting;
    }
    // Done before the session starts; a reset after it could throw away data the new session has
    // already delivered.
    resetStreamBuf(index);
    void *handle = nullptr;
    // The slot index serves as the channel number of the session: with 2 streams per channel,
    // stream 0 of channel 1 is opened as number 2.
    const int result = startSession(index, timeoutMs, &handle);
    if (result != tavo_request::kLibraryOk) {
        // This status counts as openable, so a later openStream may try again. The slot's handle
        // is still null from the step above.
        setStreamStatus(index, ChannelCannotStart);
        CW_LOG_ERROR("(tvdvipl) open stream err %d", result);
        return RetFailed;
    }
    setStreamHandle(index, handle);
    return RetSuccess;
}

void TAVODeviceImpl::closeStream(int channel, int stream)
{
    CW_LOG_INFO("(tvdvipl) close stream [%s:%s:%d]", qUtf8Printable(serialNumber()), qUtf8Printable(getIp()), stream);
    if (!tavo_request::sdkReady())
        return;
    // Under the set-up lock, so the library's report of the closed session
    // (7, which clears the enabled flag) always comes after the 14 set here.
    std::lock_guard<std::mutex> setup(sessionSetupMutex_);
    const int index = recordSlotIndex(channel, stream);
    void *handle = getStreamHandle(index);
    if (handle == nullptr)
        return;
    TAVO_Disconnect(handle);
    // Set here without waiting for the library's report, which makes the slot openable again. This
    // function leaves the handle in the slot; the next openStream clears it.
    setStreamStatus(index, ChannelDisconnected);
}

KChannelStatus TAVODeviceImpl::getStreamStatus(int channel, int stream)
{
    // A unique_lock, so that the error path can release the mutex before it logs. The slot count
    // is copied first because it may not be read once the lock is gone.
    std::unique_lock<std::mutex> locker(mutex);
    // Indexed with the device's own layout, not the record's.
    const long long index = slotIndex(channel, stream, streamsPerChannel);
    if (index < 0 || static_cast<unsigned long long>(index) >= streamSlots.size()) {
        const std::size_t count = streamSlots.size();
        locker.unlock();
        CW_LOG_ERROR("(tvdvipl) index=%lld, size=%zu", index, count);
        return ChannelNoProtocol;
    }
    return streamSlots[static_cast<std::size_t>(index)].status;
}

// For callers that already hold a slot index, so no channel layout enters into it. An index of -1
// from recordSlotIndex is caught here and reads as ChannelNoProtocol.
KChannelStatus TAVODeviceImpl::getStreamStatusSafe(int index)
{
    std::unique_lock<std::mutex> locker(mutex);
    if (index < 0 || static_cast<std::size_t>(index) >= streamSlots.size()) {
        const std::size_t count = streamSlots.size();
        locker.unlock();
        CW_LOG_ERROR("(tvdvipl) index = %d, size = %zu", index, count);
        return ChannelNoProtocol;
    }
    return streamSlots[static_cast<std::size_t>(index)].status;
}

bool TAVODeviceImpl::isStreamOpenable(int channel, int stream)
{
    return isOpenableStatus(getStreamStatus(channel, stream));
}

KRetError TAVODeviceImpl::enableMediaTransmit(int channel, int stream, bool on)
{
    if (!tavo_request::sdkReady())
        return RetNotInited;
    // A channel and stream without a valid index arrive as -1, whose status is never
    // ChannelConnected, so the answer is RetNotConnected and not RetInvalidParam.
    return enableMediaTransmitSafe(recordSlotIndex(channel, stream), on);
}

KRetError TAVODeviceImpl::enableMediaTransmitSafe(int index, bool on)
{
    std::lock_guard<std::mutex> media(mediaSwitchMutex_);
    void *handle = getStreamHandle(index);
    const KChannelStatus status = getStreamStatusSafe(index);
    if (handle == nullptr || status != ChannelConnected) {
        CW_LOG_WARNING("(tvdvipl) index=%d, handle=%p, status=%d", index, handle, static_cast<int>(status));
        return RetNotConnected;
    }
    // A connected status means a valid index; a switch-off that the
    // session's (re)connect owes goes out first.
    if (switchOffOwed_[static_cast<std::size_t>(index)]) {
        switchOffOwed_[static_cast<std::size_t>(index)] = false;
        // For a caller that wants media off, this switch is the whole job and its result is the
        // answer. For one that wants it on, the result is ignored: switchMedia leaves the enabled
        // flag false even on failure, so the test below does not stop the switch-on that must
        // follow.
        const KRetError off = switchMedia(index, handle, false);
        if (!on)
            return off;
    }
    if (getStreamEnabled(index) == on)
        return RetNothingToDo;
    return switchMedia(index, handle, on);
}

void TAVODeviceImpl::switchOffAfterConnect(int index)
{
    std::lock_guard<std::mutex> media(mediaSwitchMutex_);
    if (index < 0 || static_cast<std::size_t>(index) >= switchOffOwed_.size() ||
        !switchOffOwed_[static_cast<std::size_t>(index)])
        return;
    // Cleared before the status test, so a session that has dropped in the meantime owes nothing
    // more. The next connected report marks the slot again.
    switchOffOwed_[static_cast<std::size_t>(index)] = false;
    void *handle = getStreamHandle(index);
    const KChannelStatus status = getStreamStatusSafe(index);
    if (handle == nullptr || status != ChannelConnected) {
        CW_LOG_WARNING("(tvdvipl) index=%d, handle=%p, status=%d", index, handle, static_cast<int>(status));
        return;
    }
    switchMedia(index, handle, false);
}

KRetError TAVODeviceImpl::switchMedia(int index, void *handle, bool on)
{
    // Sent before every switch, on or off, so it replaces a time-out that was set earlier through
    // setMediaDataTimeout.
    TAVO_SetMediaDataTimeout(handle, kMediaSwitchTimeoutMs);
    const int result = TAVO_EnableMediaTransmit(handle, on ? 1 : 0, on ? 1 : 0);
    if (result != tavo_request::kLibraryOk) {
        CW_LOG_ERROR("(tvdvipl) %s stream transmit err %d", on ? "enable" : "disable", result);
        // A failed switch-off still counts as disabled, so a later switch-on is not turned away as
        // already done. A failed switch-on leaves the flag as it was, and the caller can repeat
        // it.
        if (!on)
            setStreamEnabled(index, false);
        return RetDeviceError;
    }
    setStreamEnabled(index, on);
    if (!on)
        resetStreamBuf(index);
    return RetSuccess;
}

KRetError TAVODeviceImpl::setMediaDataTimeout(int channel, int stream, int ms)
{
    if (!tavo_request::sdkReady())
        return RetNotInited;
    void *handle = getStreamHandle(recordSlotIndex(channel, stream));
    const KChannelStatus status = getStreamStatus(channel, stream);
    if (handle == nullptr || status != ChannelConnected) {
        CW_LOG_WARNING("(tvdvipl) handle=%p, status=%d", handle, static_cast<int>(status));
        return RetNotConnected;
    }
    // The library only stores the value; its answer changes nothing.
    TAVO_SetMediaDataTimeout(handle, ms);
    return RetSuccess;
}

KRetError TAVODeviceImpl::resetStreamParam(int channel, int stream)
{
    if (!tavo_request::sdkReady())
        return RetNotInited;
    void *handle = getStreamHandle(recordSlotIndex(channel, stream));
    // Both byte arrays are named locals because constData points into them, and they must live
    // until the library call has returned.
    const QByteArray user = getUserName().toUtf8();
    const QByteArray pass = getPassword().toUtf8();
    // A missing handle is turned into -1 and takes the same failure path as a refusal by the
    // library, which is then not called. The stream's status is not tested.
    const int result = handle ? TAVO_ResetConnectParam(handle, user.constData(), pass.constData()) : -1;
    if (result != tavo_request::kLibraryOk) {
        CW_LOG_ERROR("(tvdvipl) reset stream connect param err %d", result);
        return RetFailed;
    }
    return RetSuccess;
}

KRetError TAVODeviceImpl::requestVideoIFrame(int channel, int stream)
{
    void *handle = nullptr;
    // The request travels on the command session, so that session must be up; the state of the
    // stream session is not looked at.
    const KRetError ready = tavo_request::commandSession(*this, &handle);
    if (ready != RetSuccess)
        return ready;
    const int index = recordSlotIndex(channel, stream);
    if (index < 0) {
        // A negative stream number would reach the device as a huge one.
        CW_LOG_ERROR("(tvdvipl) request i frame: invalid stream %d:%d", channel, stream);
        return RetInvalidParam;
    }
    const int result = TAVO_RequestVideoIFrame(handle, static_cast<unsigned>(index));
    if (result != tavo_request::kLibraryOk) {
        CW_LOG_ERROR("(tvdvipl) request i frame err %d", result);
        return RetDeviceError;
    }
    return RetSuccess;
}
