/*
 * Refuses stream opening and parameter changes with RetUnsupported and does real work only when
 * asked for a stream's stored status. isStreamOpenable builds on getStreamStatus, which takes the
 * device mutex itself.
 */
#include "tavo_device_impl.h"

#include <mutex>

#include "camwire_log.h"

TAVODeviceImpl::TAVODeviceImpl(int channelCount, int streamCount)
    : DeviceOperationsUnsupported<LanDeviceAbstract>(channelCount, streamCount)
{
}

TAVODeviceImpl::~TAVODeviceImpl() = default;

KRetError TAVODeviceImpl::openStream(int, int, int)
{
    return RetUnsupported;
}

void TAVODeviceImpl::closeStream(int, int) {}

KChannelStatus TAVODeviceImpl::getStreamStatus(int channel, int stream)
{
    std::unique_lock<std::mutex> locker(mutex);
    // Indexed with the device's own layout, not the record's.
    const long long index = static_cast<long long>(stream) + static_cast<long long>(channel) * streamsPerChannel;
    // With 2 streams per channel, channel 1 and stream 1 give index 3, which needs at least 4
    // slots.
    if (index < 0 || static_cast<unsigned long long>(index) >= streamSlots.size()) {
        // Copied while the mutex is held, because the log line is written after its release.
        const std::size_t count = streamSlots.size();
        locker.unlock();
        CW_LOG_ERROR("(tvdvipl) index=%lld, size=%zu", index, count);
        return ChannelNoProtocol;
    }
    return streamSlots[static_cast<std::size_t>(index)].status;
}

bool TAVODeviceImpl::isStreamOpenable(int channel, int stream)
{
    // An index outside the slots reads as ChannelNoProtocol and so counts as openable; true does
    // not prove that the slot exists.
    switch (getStreamStatus(channel, stream)) {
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

KRetError TAVODeviceImpl::resetConnectParam()
{
    return RetUnsupported;
}

KRetError TAVODeviceImpl::resetStreamParam(int, int)
{
    return RetUnsupported;
}

KRetError TAVODeviceImpl::setMediaDataTimeout(int, int, int)
{
    return RetUnsupported;
}
