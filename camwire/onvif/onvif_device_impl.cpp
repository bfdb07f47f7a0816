/*
 * Answers RetUnsupported to both LAN requests without looking at their arguments; the base class
 * handles the other operations.
 */
#include "onvif_device_impl.h"

OnvifDeviceImpl::OnvifDeviceImpl(int channelCount, int streamCount)
    : DeviceOperationsUnsupported<DeviceAbstract>(channelCount, streamCount)
{
}

OnvifDeviceImpl::~OnvifDeviceImpl() = default;

KRetError OnvifDeviceImpl::lanSetNetwork(const char *, const KNetPara &)
{
    return RetUnsupported;
}

KRetError OnvifDeviceImpl::lanSetFactoryTestMode(int)
{
    return RetUnsupported;
}
