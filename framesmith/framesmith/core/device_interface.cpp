/*
 * Holds the device and stream position for a stream thread; rebinding replaces the shared
 * reference, and unbinding gives up only this object's share.
 */
#include "device_interface.h"

#include "framesmith_log.h"

int DeviceInterface::bindDevice(const QSharedPointer<KNetDevice> &dev)
{
    if (!dev) {
        FS_LOG_ERROR(QStringLiteral("(dvitf) dev is null"));
        return -1;
    }
    device = dev;
    return 0;
}

void DeviceInterface::unbindDevice()
{
    device.reset();
}

void DeviceInterface::setStreamChannel(int channelNumber, int streamNumber)
{
    channel = channelNumber;
    stream = streamNumber;
}
