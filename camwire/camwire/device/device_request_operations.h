#ifndef CAMWIRE_DEVICE_REQUEST_OPERATIONS_H
#define CAMWIRE_DEVICE_REQUEST_OPERATIONS_H
// The request operations of DeviceAbstract that a device with a command
// connection of its own (TAVO, MERC) answers itself: settings, queries,
// PTZ, storage, factory tests, firmware upgrade and file import. Written
// once here and put into such a device's class body with
// CAMWIRE_DEVICE_REQUEST_OPERATIONS, so the list cannot drift apart between
// the devices; what each device answers is said in its own header.

#include "device_abstract.h"

// clang-format off
#define CAMWIRE_DEVICE_REQUEST_OPERATIONS                                                                              \
    KRetError rebootDevice(int channel) override;                                                                      \
    KRetError resetDevice(int channel, int mode) override;                                                             \
    KRetError clearCustomData() override;                                                                              \
    KRetError getDeviceTime(QDateTime &time) override;                                                                 \
    KRetError syncDeviceTime() override;                                                                               \
    KRetError setVideoEncoder(const KVideoPara &para) override;                                                        \
    KRetError setVideoQualityHigh(const KVideoQualityHigh &para) override;                                             \
    KRetError setAudioEncoder(const KAudioPara &para) override;                                                        \
    KRetError setVideoOSD(const KOSDPara &para) override;                                                              \
    KRetError setQWT(const KQwtPara &para) override;                                                                   \
    KRetError setLamp(const KLampPara &para) override;                                                                 \
    KRetError setVideoColor(const KImagePara &para) override;                                                          \
    KRetError setDefaultUser(const KAccountPara &para) override;                                                       \
    KRetError setSystem(const KSystemPara &para) override;                                                             \
    KRetError setSystemMaintenance(const KSystemMaintenance &para) override;                                           \
    KRetError setGB28181(const KGB28181Para &para) override;                                                           \
    KRetError ptzControl(int channel, KPtzCommand command, int speed, int presetId) override;                          \
    KRetError getStorageDiskInfo(KStorageDisk &disk) override;                                                         \
    KRetError formatStorageDisk(const std::function<void(int)> &progress) override;                                    \
    KRetError factoryTestMic() override;                                                                               \
    KRetError factoryTestSpeaker() override;                                                                           \
    KRetError factoryTestIRCut(int on) override;                                                                       \
    KRetError factoryTestLamp(KLampType lamp) override;                                                                \
    KRetError factoryTestAlarmIn() override;                                                                           \
    KRetError factoryTestAlarmOut() override;                                                                          \
    KRetError getFactoryTestWifiSignal(KWifiData &wifi) override;                                                      \
    KRetError factoryTestMultiSensor() override;                                                                       \
    KRetError getFactoryTest4gSignal(K4GSignal &signal) override;                                                      \
    KRetError importConfigFile(const std::function<void(int, KImportFileStep, unsigned)> &progress) override;          \
    KRetError importCustomFile(const std::function<void(int, KImportFileStep, unsigned)> &progress) override;          \
    KRetError upgradeFirmware(const QByteArray &image,                                                                 \
                              const std::function<void(KUpgradeFirmwareStep, unsigned)> &progress,                    \
                              int channel) override;
// clang-format on

#endif
