#ifndef CAMWIRE_TAVO_DEVICE_IMPL_H
#define CAMWIRE_TAVO_DEVICE_IMPL_H
// Device implementation of the TAVO protocol. Its session operations answer
// 15 (unsupported) until the protocol's connection and operations join; the
// LAN operations come from LanDeviceAbstract.

#include "device_operations_unsupported.h"
#include "lan_device_abstract.h"

class TAVODeviceImpl : public DeviceOperationsUnsupported<LanDeviceAbstract>
{
  public:
    TAVODeviceImpl(int channelCount, int streamCount);
    ~TAVODeviceImpl() override;

    // Operations of TAVO devices only (one session per stream).
    KRetError openStream(int channel, int stream, int timeoutMs);
    void closeStream(int channel, int stream);
    // The stream's status; 15 for an index outside the device.
    KChannelStatus getStreamStatus(int channel, int stream);
    bool isStreamOpenable(int channel, int stream);
    KRetError resetConnectParam();
    KRetError resetStreamParam(int channel, int stream);
    KRetError setMediaDataTimeout(int channel, int stream, int ms);
};

#endif
