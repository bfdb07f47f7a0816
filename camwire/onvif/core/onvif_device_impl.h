#ifndef CAMWIRE_ONVIF_DEVICE_IMPL_H
#define CAMWIRE_ONVIF_DEVICE_IMPL_H
// Device implementation for cameras found by ONVIF discovery. It keeps no
// connection of its own: "connecting" marks the device connected, and its live
// video is read over RTSP from the two addresses of getRtspUrls. Every other
// operation answers 15 (unsupported), since nothing of it reaches the camera;
// it has no LAN path. Called from any thread; fields under the device mutex.

#include "device_abstract.h"
#include "device_operations_unsupported.h"

class CAMWIRE_EXPORT OnvifDeviceImpl : public DeviceOperationsUnsupported<DeviceAbstract>
{
  public:
    OnvifDeviceImpl(int channelCount, int streamCount);
    ~OnvifDeviceImpl() override;

    // Two addresses, for stream 0 and stream 1 of channel 0; credentials
    // percent-encoded.
    QStringList getRtspUrls() override;
    KRetError connect(int timeoutSec, int retry) override;
    void disconnect() override;
    bool isConnectable() override;
    KRetError lanSetNetwork(const char *nvrMac, const KNetPara &para) override;
    KRetError lanSetFactoryTestMode(int mode) override;
};

#endif
