#ifndef CAMWIRE_ONVIF_DEVICE_IMPL_H
#define CAMWIRE_ONVIF_DEVICE_IMPL_H
// Device implementation for cameras found by ONVIF discovery. Its operations
// answer 15 (unsupported) until the ONVIF device joins; it has no LAN path.

#include "device_abstract.h"
#include "device_operations_unsupported.h"

class OnvifDeviceImpl : public DeviceOperationsUnsupported<DeviceAbstract>
{
  public:
    OnvifDeviceImpl(int channelCount, int streamCount);
    ~OnvifDeviceImpl() override;

    KRetError lanSetNetwork(const char *nvrMac, const KNetPara &para) override;
    KRetError lanSetFactoryTestMode(int mode) override;
};

#endif
