// Operations a TAVO device answers at once, sending nothing.

#include "tavo_device_impl.h"

KRetError TAVODeviceImpl::getDeviceTime(QDateTime &)
{
    return RetUnsupported;
}

// The program relies on success here, also while the device is offline.
KRetError TAVODeviceImpl::setVideoQualityHigh(const KVideoQualityHigh &)
{
    return RetSuccess;
}

KRetError TAVODeviceImpl::setSystemMaintenance(const KSystemMaintenance &)
{
    return RetSuccess;
}

// Not carried out on TAVO devices. Answered as unsupported, not as success:
// the program marks a GB28181 workbook row as used when this succeeds, and a
// success that did nothing would use rows up.
KRetError TAVODeviceImpl::setGB28181(const KGB28181Para &)
{
    return RetUnsupported;
}
