#ifndef CAMWIRE_KNET_DEVICE_REGISTRATION_H
#define CAMWIRE_KNET_DEVICE_REGISTRATION_H
// A device implementation's entry in the SDK's device registry, held by the
// KNetDevice handles that share the implementation: created with the first
// handle, it removes the entry when the last handle releases it.

#include <QSharedPointer>

class DeviceAbstract;

class KNetDeviceRegistration
{
  public:
    explicit KNetDeviceRegistration(const QSharedPointer<DeviceAbstract> &device);
    ~KNetDeviceRegistration();
    KNetDeviceRegistration(const KNetDeviceRegistration &) = delete;
    KNetDeviceRegistration &operator=(const KNetDeviceRegistration &) = delete;

    quint64 deviceId() const { return id_; }

  private:
    const quint64 id_;
};

#endif
