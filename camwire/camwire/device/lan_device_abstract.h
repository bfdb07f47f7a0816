#ifndef CAMWIRE_LAN_DEVICE_ABSTRACT_H
#define CAMWIRE_LAN_DEVICE_ABSTRACT_H
// Base of the two LAN-protocol device implementations (TAVO and MERC). It
// implements the operations that reach a camera without a session, as one
// LAN request to the address its search reply came from: the network
// settings and the factory-test mode. The library that carries the request
// follows how the camera was found (LDRP search: merc_ldrp, else tavolink),
// not the device class.

#include "device_abstract.h"

class CAMWIRE_EXPORT LanDeviceAbstract : public DeviceAbstract
{
  public:
    // Room for a library's LAN address record copied from the search record.
    static constexpr int kAddressRecordSize = 128;

    LanDeviceAbstract(int channelCount, int streamCount);
    ~LanDeviceAbstract() override;

    // 0 success, 9 body build failed, 11 library or device error.
    KRetError lanSetNetwork(const char *nvrMac, const KNetPara &para) override;
    // 0 success, 1 a UDP-found camera without address, 11 library or device error.
    KRetError lanSetFactoryTestMode(int mode) override;
};

#endif
