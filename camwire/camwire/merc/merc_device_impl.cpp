#include "merc_device_impl.h"

MERCDeviceImpl::MERCDeviceImpl(int channelCount, int streamCount)
    : DeviceOperationsUnsupported<LanDeviceAbstract>(channelCount, streamCount)
{
}

MERCDeviceImpl::~MERCDeviceImpl() = default;

KRetError MERCDeviceImpl::getSystemInfo(int, KDevSrchUserData &)
{
    return RetUnsupported;
}

KRetError MERCDeviceImpl::registerAlarmCallback(unsigned, const std::function<void(const KIPCAlarm &)> &)
{
    return RetUnsupported;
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
