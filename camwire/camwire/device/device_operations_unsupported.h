/*
 * Supplies stub overrides for a device class that has no working session protocol yet. A concrete
 * device derives from this template, naming its real base as the parameter; calls made through the
 * base interface then land on these stubs, which touch no state and return at once. Whatever is
 * not overridden here, such as the stored settings and the LAN calls, still runs the code of the
 * base. A device gains a real operation by overriding it again in its own class.
 */
#ifndef CAMWIRE_DEVICE_OPERATIONS_UNSUPPORTED_H
#define CAMWIRE_DEVICE_OPERATIONS_UNSUPPORTED_H
// Answers every session operation of a device with 15 (unsupported): the
// placeholder body of a device implementation whose protocol operations are
// not there yet. The LAN operations (slots 19 and 20) are left to the base.

#include "device_abstract.h"

// Base must declare each of these operations as virtual with exactly this signature: `override`
// turns any drift into a compile error once the template is instantiated. The inherited
// constructors let a derived device pass its arguments straight through to Base.
template <class Base> class DeviceOperationsUnsupported : public Base
{
  public:
    using Base::Base;

    KRetError connect(int, int) override { return RetUnsupported; }
    // There is no session to end and no return value to refuse with, so the call does nothing and
    // may be repeated.
    void disconnect() override {}
    // Agrees with connect(): a caller that asks first is told not to try.
    bool isConnectable() override { return false; }
    KRetError enableMediaTransmit(int, int, bool) override { return RetUnsupported; }
    KRetError requestVideoIFrame(int, int) override { return RetUnsupported; }
    KRetError startTalk(int) override { return RetUnsupported; }
    KRetError stopTalk(int) override { return RetUnsupported; }
    KRetError sendTalkData(int, char *, int) override { return RetUnsupported; }
    // From here to upgradeFirmware the overrides follow the same list, in the same order, as
    // CAMWIRE_DEVICE_REQUEST_OPERATIONS; keep the two in step when an operation is added.
    KRetError rebootDevice(int) override { return RetUnsupported; }
    KRetError resetDevice(int, int) override { return RetUnsupported; }
    KRetError clearCustomData() override { return RetUnsupported; }
    // The output argument is left as the caller passed it, here and in the other queries below, so
    // its content means nothing unless the return code is checked.
    KRetError getDeviceTime(QDateTime &) override { return RetUnsupported; }
    KRetError syncDeviceTime() override { return RetUnsupported; }
    KRetError setVideoEncoder(const KVideoPara &) override { return RetUnsupported; }
    KRetError setVideoQualityHigh(const KVideoQualityHigh &) override { return RetUnsupported; }
    KRetError setAudioEncoder(const KAudioPara &) override { return RetUnsupported; }
    KRetError setVideoOSD(const KOSDPara &) override { return RetUnsupported; }
    KRetError setQWT(const KQwtPara &) override { return RetUnsupported; }
    KRetError setLamp(const KLampPara &) override { return RetUnsupported; }
    KRetError setVideoColor(const KImagePara &) override { return RetUnsupported; }
    KRetError setDefaultUser(const KAccountPara &) override { return RetUnsupported; }
    KRetError setSystem(const KSystemPara &) override { return RetUnsupported; }
    KRetError setSystemMaintenance(const KSystemMaintenance &) override { return RetUnsupported; }
    KRetError setGB28181(const KGB28181Para &) override { return RetUnsupported; }
    KRetError ptzControl(int, KPtzCommand, int, int) override { return RetUnsupported; }
    KRetError getStorageDiskInfo(KStorageDisk &) override { return RetUnsupported; }
    // The progress callback is never invoked, so a caller must take the end of the operation from
    // the return code and not wait for a last step.
    KRetError formatStorageDisk(const std::function<void(int)> &) override { return RetUnsupported; }
    KRetError factoryTestMic() override { return RetUnsupported; }
    KRetError factoryTestSpeaker() override { return RetUnsupported; }
    KRetError factoryTestIRCut(int) override { return RetUnsupported; }
    KRetError factoryTestLamp(KLampType) override { return RetUnsupported; }
    KRetError factoryTestAlarmIn() override { return RetUnsupported; }
    KRetError factoryTestAlarmOut() override { return RetUnsupported; }
    KRetError getFactoryTestWifiSignal(KWifiData &) override { return RetUnsupported; }
    KRetError factoryTestMultiSensor() override { return RetUnsupported; }
    KRetError getFactoryTest4gSignal(K4GSignal &) override { return RetUnsupported; }
    KRetError importConfigFile(const std::function<void(int, KImportFileStep, unsigned)> &) override
    {
        return RetUnsupported;
    }
    KRetError importCustomFile(const std::function<void(int, KImportFileStep, unsigned)> &) override
    {
        return RetUnsupported;
    }
    // Refused before any step is reported: not even FirmUpRequestFail reaches the callback.
    KRetError upgradeFirmware(const QByteArray &, const std::function<void(KUpgradeFirmwareStep, unsigned)> &,
                              int) override
    {
        return RetUnsupported;
    }
    // Drops the result without calling the version in Base, so no connection state changes through
    // this path.
    void onConnectResult(void *, KChannelStatus) override {}
};

#endif
