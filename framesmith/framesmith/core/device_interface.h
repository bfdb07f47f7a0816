#ifndef FRAMESMITH_DEVICE_INTERFACE_H
#define FRAMESMITH_DEVICE_INTERFACE_H
// The second base of the stream threads that serve one stream of one device:
// the device, the channel, the stream number within the channel and a count
// of refusals for the device's connection limit. A thread set binds and
// unbinds the device in the manager's or the widgets' thread while the
// thread does not run; the run loop reads it. The count is changed by the run
// loop and read by the widgets, atomically.

#include <atomic>

#include <QSharedPointer>

#include "framesmith_global.h"
#include "knet_device.h"

class FRAMESMITH_EXPORT DeviceInterface
{
  public:
    DeviceInterface() = default;
    DeviceInterface(const DeviceInterface &) = delete;
    DeviceInterface &operator=(const DeviceInterface &) = delete;

    // A null device: Error "(dvitf) dev is null", -1, the previous device kept.
    int bindDevice(const QSharedPointer<KNetDevice> &dev);
    void unbindDevice();
    void setStreamChannel(int channel, int stream);
    bool isStreamExceedMax() const { return exceedMaxCount.load() > 0; }

    int getChannel() const { return channel; }
    int getStream() const { return stream; }
    QSharedPointer<KNetDevice> getDevice() const { return device; }

  protected:
    ~DeviceInterface() = default;

    int channel = 0;
    int stream = 0;
    std::atomic<int> exceedMaxCount{0};
    QSharedPointer<KNetDevice> device;
};

#endif
