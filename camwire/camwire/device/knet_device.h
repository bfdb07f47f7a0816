#ifndef CAMWIRE_KNET_DEVICE_H
#define CAMWIRE_KNET_DEVICE_H
// The handle of one camera: every operation that the rest of the system
// performs on a camera is a method of it. It picks the device implementation
// by the command protocol (0 TAVO, 1 MERC, anything else ONVIF), registers it
// with the SDK so that library callbacks reach it, and forwards each call.
//
// Copies share the implementation and its registration; the registration
// ends when the last copy goes, so a copy going away never cuts the callbacks
// of a camera that is still in use.

#include <cstddef>
#include <functional>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include "camwire_global.h"
#include "device_progress_steps.h"
#include "kframe_header.h"
#include "ksdk_records.h"
#include "ksdk_types.h"

class DeviceAbstract;
class KNetDeviceRegistration;

class CAMWIRE_EXPORT KNetDevice
{
  public:
    KNetDevice(KLanP2PCmdProto proto, int channelCount, int streamCount);

    // Where new handles get their implementation from. While a factory is
    // set (tests put scripted devices behind the handles that way), every new
    // handle asks it first; a null result falls back to the protocol's own
    // class. An empty function restores the default. Any thread.
    using ImplementationFactory =
        std::function<QSharedPointer<DeviceAbstract>(KLanP2PCmdProto proto, int channelCount, int streamCount)>;
    static void setImplementationFactory(const ImplementationFactory &factory);
    KNetDevice(const KNetDevice &other);
    KNetDevice &operator=(const KNetDevice &other);
    ~KNetDevice();

    // ---- device operations ----
    QStringList getRtspUrls();
    KRetError connect(int timeoutSec, int retry);
    void disconnect();
    bool isConnectable();
    KRetError enableMediaTransmit(int channel, int stream, bool enable);
    KRetError requestVideoIFrame(int channel, int stream);
    KRetError startTalk(int channel);
    KRetError stopTalk(int channel);
    KRetError sendTalkData(char *data, int len, int channel);
    KRetError rebootDevice(int channel);
    // mode 0 simple recovery, 1 full recovery
    KRetError resetDevice(int mode, int channel);
    KRetError clearCustomData();
    KRetError getDeviceTime(QDateTime &time);
    KRetError syncDeviceTime();
    KRetError setVideoEncoder(const KVideoPara &para);
    KRetError setVideoQualityHigh(const KVideoQualityHigh &para);
    KRetError setAudioEncoder(const KAudioPara &para);
    KRetError setVideoOSD(const KOSDPara &para);
    KRetError lanSetNetwork(const char *nvrMac, const KNetPara &para);
    KRetError lanSetFactoryTestMode(int mode);
    KRetError setQWT(const KQwtPara &para);
    KRetError setLamp(const KLampPara &para);
    KRetError setVideoColor(const KImagePara &para);
    KRetError setDefaultUser(const KAccountPara &para);
    KRetError setSystem(const KSystemPara &para);
    KRetError setSystemMaintenance(const KSystemMaintenance &para);
    KRetError setGB28181(const KGB28181Para &para);
    KRetError ptzControl(KPtzCommand command, int speed, int presetId, int channel);
    KRetError getStorageDiskInfo(KStorageDisk &disk);
    KRetError formatStorageDisk(const std::function<void(int)> &progress);
    KRetError factoryTestMic();
    KRetError factoryTestSpeaker();
    KRetError factoryTestIRCut(int value);
    KRetError factoryTestLamp(KLampType lamp);
    KRetError factoryTestAlarmIn();
    KRetError factoryTestAlarmOut();
    KRetError getFactoryTestWifiSignal(KWifiData &wifi);
    KRetError factoryTestMultiSensor();
    KRetError getFactoryTest4gSignal(K4GSignal &signal);
    KRetError importConfigFile(const std::function<void(int, KImportFileStep, unsigned)> &progress);
    KRetError importCustomFile(const std::function<void(int, KImportFileStep, unsigned)> &progress);
    KRetError upgradeFirmware(const QByteArray &image,
                              const std::function<void(KUpgradeFirmwareStep, unsigned)> &progress, int channel);

    // ---- device state ----
    QString getAlias() const;
    void setAlias(const QString &alias);
    QString getGroupName() const;
    void setGroupName(const QString &group);
    QString getUserName() const;
    void setUserName(const QString &name);
    QString getPassword() const;
    void setPassword(const QString &password);
    bool isLan() const;
    void setLan(bool lan);
    KDevSrchUserData getUserData() const;
    void setUserData(const KDevSrchUserData &data);
    QString serialNumber() const;
    int getChannelCount() const;
    int getStreamCount() const;
    int getStreamCountPerChannel() const;
    int getLensCount() const;
    KChannelStatus getConnectStatus() const;
    KDevStatus getDevStatus() const;
    void setDevStatus(KDevStatus status);
    QString getHttpUrl() const;
    bool isConnectParaUsable() const;
    bool isNeedReconnect() const;
    // Both tolerate a handle without implementation.
    void setParam(const QString &ip, int port);
    bool isProtocolSetChanged(int set) const;

    // Takes the oldest frame of a stream into `frame`, a buffer of
    // `bufferSize` bytes (the header, then the payload from byte 48). A frame
    // that does not fit is consumed and reported as 7.
    KRetError readFrame(int channel, int stream, KFrameHeader *frame, std::size_t bufferSize, int timeoutMs);
    KRetError getCodecInfo(int channel, int stream, KVideoEncPara &video, KAudioEncPara &audio) const;
    KRetError setCodecInfo(int channel, int stream, const KVideoEncPara &video, const KAudioEncPara &audio);

    bool isConfigFileModelMatched() const;
    bool isCustomFileModelMatched() const;
    bool isFirmwareFileModelMatched(const QByteArray &image) const;
    static KRetError checkConfigFile(const QString &path);
    static KRetError checkCustomFile(const QString &path);
    static KRetError checkFirmwareFile(QByteArray &image);
    static bool isConfigCustomFileModelMatched();

    // ---- the handle's own ----
    KLanP2PCmdProto getCmdProtocol() const;
    // From the record's NetProtocolSet: 4 (MERC) with bit 0x80, else 2 (RTSP)
    // with bit 0x04 and without 0x20, else 1 (TAVO).
    KTransportProtocol getStreamProtocol() const;
    // The implementation's unique id (the SDK registry key).
    quint64 deviceId() const;

    // ---- TAVO devices only; other devices answer at once, sending nothing ----
    KRetError openStream(int channel, int stream, int timeoutMs);   // else 5
    void closeStream(int channel, int stream);                      // else nothing
    KChannelStatus getStreamStatus(int channel, int stream);        // else 1
    bool isStreamOpenable(int channel, int stream);                 // else false
    KRetError resetConnectParam();                                  // else 5
    KRetError resetStreamParam(int channel, int stream);            // else 5
    KRetError setMediaDataTimeout(int channel, int stream, int ms); // else 5

    // ---- MERC devices only; other devices answer 5 at once ----
    KRetError getSystemInfo(int channel, KDevSrchUserData &info);
    KRetError registerAlarmCallback(unsigned channel, const std::function<void(const KIPCAlarm &)> &callback);
    KRetError vodQueryDay(unsigned channel, const VodQueryDay &query, QList<VodFragment> &fragments, int timeoutMs);
    KRetError vodQueryMonth(unsigned channel, const VodQueryMonth &query, int &days, int timeoutMs);
    KRetError vodStart(unsigned channel, const VodStartPara &para);
    KRetError vodDownloadStart(unsigned channel, const VodDownloadPara &para);
    KRetError vodStop(unsigned channel);
    KRetError vodPause(unsigned channel);
    KRetError vodResume(unsigned channel);
    KRetError vodDownloadStop(unsigned channel);
    KRetError vodSeek(unsigned channel, const QDateTime &time);
    KRetError vodSetSpeed(unsigned channel, int speed);
    KRetError vodReadFrame(unsigned channel, KFrameHeader *frame, std::size_t bufferSize, int timeoutMs);
    KRetError vodReadDLFrame(unsigned channel, KFrameHeader *frame, std::size_t bufferSize, int timeoutMs);
    KRetError vodGetDownloadSdp(unsigned channel, VodSdp &sdp);

  private:
    QSharedPointer<DeviceAbstract> device;
    KLanP2PCmdProto cmdProtocol;
    // Shared by every copy; unregisters the implementation when the last
    // copy drops it.
    QSharedPointer<KNetDeviceRegistration> registration;
};

#endif
