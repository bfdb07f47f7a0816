// Construction and destruction of the MERC device, and the playback and
// download operations that are not there yet.

#include "merc_device_impl.h"

#include <mutex>

MERCDeviceImpl::MERCDeviceImpl(int channelCount, int streamCount)
    : DeviceOperationsUnsupported<LanDeviceAbstract>(channelCount, streamCount)
{
    // One entry per channel; the base has already cut an oversized count.
    const int channels = this->channelCount > 0 ? this->channelCount : 0;
    std::lock_guard<std::mutex> locker(mutex);
    alarmCallbacks.resize(static_cast<std::size_t>(channels));
}

// The command connection stays as it is: the device is dropped only after
// its owner disconnected it, and libmerc ends what is left at its release.
MERCDeviceImpl::~MERCDeviceImpl()
{
    std::lock_guard<std::mutex> locker(mutex);
    alarmCallbacks.clear();
}

KRetError MERCDeviceImpl::vodQueryDay(unsigned, const VodQueryDay &, QList<VodFragment> &, int)
{
    return RetUnsupported;
}

KRetError MERCDeviceImpl::vodQueryMonth(unsigned, const VodQueryMonth &, int &, int)
{
    return RetUnsupported;
}

KRetError MERCDeviceImpl::vodStart(unsigned, const VodStartPara &)
{
    return RetUnsupported;
}

KRetError MERCDeviceImpl::vodDownloadStart(unsigned, const VodDownloadPara &)
{
    return RetUnsupported;
}

KRetError MERCDeviceImpl::vodStop(unsigned)
{
    return RetUnsupported;
}

KRetError MERCDeviceImpl::vodPause(unsigned)
{
    return RetUnsupported;
}

KRetError MERCDeviceImpl::vodResume(unsigned)
{
    return RetUnsupported;
}

KRetError MERCDeviceImpl::vodDownloadStop(unsigned)
{
    return RetUnsupported;
}

KRetError MERCDeviceImpl::vodSeek(unsigned, const QDateTime &)
{
    return RetUnsupported;
}

KRetError MERCDeviceImpl::vodSetSpeed(unsigned, int)
{
    return RetUnsupported;
}

KRetError MERCDeviceImpl::vodReadFrame(unsigned, KFrameHeader *, std::size_t, int)
{
    return RetUnsupported;
}

KRetError MERCDeviceImpl::vodReadDLFrame(unsigned, KFrameHeader *, std::size_t, int)
{
    return RetUnsupported;
}

KRetError MERCDeviceImpl::vodGetDownloadSdp(unsigned, VodSdp &)
{
    return RetUnsupported;
}
