/*
 * Adds the device to the SDK registry on construction and removes it by its saved id on
 * destruction.
 */
#include "knet_device_registration.h"

#include "device_abstract.h"
#include "knetsdk_impl.h"

KNetDeviceRegistration::KNetDeviceRegistration(const QSharedPointer<DeviceAbstract> &device) : id_(device->deviceId())
{
    KNetSdkImpl::instance()->registerDevice(id_, device);
}

KNetDeviceRegistration::~KNetDeviceRegistration()
{
    KNetSdkImpl::instance()->unregisterDevice(id_);
}
