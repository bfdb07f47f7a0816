#ifndef CAMWIRE_DEVICE_ABSTRACT_H
#define CAMWIRE_DEVICE_ABSTRACT_H
// The abstract base of every device implementation (TAVO, MERC, ONVIF): one
// object per camera. It holds what every protocol shares (search record,
// address and credentials, alias and group, connection and busy state, one
// frame queue per stream, the storage-format progress callback) and declares
// the device operations in a fixed slot order.
//
// Locking: `mutex` (a std::mutex, visible to thread checkers) guards every field and every stream slot; it is held only
// for one short accessor, never while waiting for a frame, never while a
// frame ring is locked and never across a library call. It is not recursive:
// code that holds it must not call the accessors.
//
// Identity: each device gets a unique, never reused 64-bit id at
// construction. The libraries receive that id as their user context and the
// SDK's registry is keyed by it, so a late callback for a device that is gone
// finds nothing even when a new object lives at the old address.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QEnableSharedFromThis>
#include <mutex>
#include <QString>
#include <QStringList>

#include "camwire_global.h"
#include "device_progress_steps.h"
#include "device_stream_slot.h"
#include "kframe_header.h"
#include "ksdk_records.h"
#include "ksdk_types.h"
#include "ring_buffer.h"

namespace plat
{
class Semaphore;
}

class CAMWIRE_EXPORT DeviceAbstract : public QEnableSharedFromThis<DeviceAbstract>
{
  public:
    // Counts from a search reply size the stream slots; past these caps the
    // counts are cut (and logged) so that a bad reply cannot make the device
    // allocate without bound.
    static constexpr int kMaxStreamSlots = 64;
    // Upper bound of the groups of RTSP addresses built from a record.
    static constexpr int kMaxRtspGroups = 64;

    DeviceAbstract(int channelCount, int streamCount);
    virtual ~DeviceAbstract();
    DeviceAbstract(const DeviceAbstract &) = delete;
    DeviceAbstract &operator=(const DeviceAbstract &) = delete;

    // Unique per process, starting at 1, never reused.
    quint64 deviceId() const { return id_; }

    // ---- device operations, in slot order ----
    virtual QStringList getRtspUrls();                                                                           // 0
    virtual KRetError connect(int timeoutSec, int retry) = 0;                                                    // 1
    virtual void disconnect() = 0;                                                                               // 2
    virtual bool isConnectable() = 0;                                                                            // 3
    virtual KRetError setHeartbeatParam(unsigned interval, unsigned count);                                      // 4
    virtual KRetError enableMediaTransmit(int channel, int stream, bool enable) = 0;                             // 5
    virtual KRetError requestVideoIFrame(int channel, int stream) = 0;                                           // 6
    virtual KRetError startTalk(int channel) = 0;                                                                // 7
    virtual KRetError stopTalk(int channel) = 0;                                                                 // 8
    virtual KRetError sendTalkData(int channel, char *data, int length) = 0;                                     // 9
    virtual KRetError rebootDevice(int channel) = 0;                                                             // 10
    virtual KRetError resetDevice(int channel, int mode) = 0;                                                    // 11
    virtual KRetError clearCustomData() = 0;                                                                     // 12
    virtual KRetError getDeviceTime(QDateTime &time) = 0;                                                        // 13
    virtual KRetError syncDeviceTime() = 0;                                                                      // 14
    virtual KRetError setVideoEncoder(const KVideoPara &para) = 0;                                               // 15
    virtual KRetError setVideoQualityHigh(const KVideoQualityHigh &para) = 0;                                    // 16
    virtual KRetError setAudioEncoder(const KAudioPara &para) = 0;                                               // 17
    virtual KRetError setVideoOSD(const KOSDPara &para) = 0;                                                     // 18
    virtual KRetError lanSetNetwork(const char *nvrMac, const KNetPara &para) = 0;                               // 19
    virtual KRetError lanSetFactoryTestMode(int mode) = 0;                                                       // 20
    virtual KRetError setQWT(const KQwtPara &para) = 0;                                                          // 21
    virtual KRetError setLamp(const KLampPara &para) = 0;                                                        // 22
    virtual KRetError setVideoColor(const KImagePara &para) = 0;                                                 // 23
    virtual KRetError setDefaultUser(const KAccountPara &para) = 0;                                              // 24
    virtual KRetError setSystem(const KSystemPara &para) = 0;                                                    // 25
    virtual KRetError setSystemMaintenance(const KSystemMaintenance &para) = 0;                                  // 26
    virtual KRetError setGB28181(const KGB28181Para &para) = 0;                                                  // 27
    virtual KRetError ptzControl(int channel, KPtzCommand command, int speed, int value) = 0;                    // 28
    virtual KRetError getStorageDiskInfo(KStorageDisk &disk) = 0;                                                // 29
    virtual KRetError formatStorageDisk(const std::function<void(int)> &progress) = 0;                           // 30
    virtual KRetError factoryTestMic() = 0;                                                                      // 31
    virtual KRetError factoryTestSpeaker() = 0;                                                                  // 32
    virtual KRetError factoryTestIRCut(int value) = 0;                                                           // 33
    virtual KRetError factoryTestLamp(KLampType lamp) = 0;                                                       // 34
    virtual KRetError factoryTestAlarmIn() = 0;                                                                  // 35
    virtual KRetError factoryTestAlarmOut() = 0;                                                                 // 36
    virtual KRetError getFactoryTestWifiSignal(KWifiData &wifi) = 0;                                             // 37
    virtual KRetError factoryTestMultiSensor() = 0;                                                              // 38
    virtual KRetError getFactoryTest4gSignal(K4GSignal &signal) = 0;                                             // 39
    virtual KRetError importConfigFile(const std::function<void(int, KImportFileStep, unsigned)> &progress) = 0; // 40
    virtual KRetError importCustomFile(const std::function<void(int, KImportFileStep, unsigned)> &progress) = 0; // 41
    virtual KRetError upgradeFirmware(const QByteArray &image,
                                      const std::function<void(KUpgradeFirmwareStep, unsigned)> &progress,
                                      int channel) = 0;                    // 42
    virtual void onConnectResult(void *handle, KChannelStatus status) = 0; // 43

    // ---- search record ----
    KDevSrchUserData getUserData() const;
    void setUserData(const KDevSrchUserData &data);
    QString serialNumber() const;
    int getChannelCount() const;
    int getStreamCount() const;
    int getStreamCountPerChannel() const;
    int getLensCount() const;
    int getNetProtocolSet() const;
    bool isProtocolSetChanged(int set) const;
    void setDeviceUpgrading(bool upgrading);
    QString getHttpUrl() const;

    // ---- address and credentials ----
    void setParam(const QString &ip, int port);
    QString getIp() const;
    int getPort() const;
    bool isConnectParaUsable() const;
    bool isNeedReconnect() const;
    QString getUserName() const;
    void setUserName(const QString &name);
    QString getPassword() const;
    void setPassword(const QString &value);
    QString getAlias() const;
    void setAlias(const QString &value);
    QString getGroupName() const;
    void setGroupName(const QString &value);
    bool isLan() const;
    void setLan(bool value);

    // ---- status ----
    void *getConnectHandle() const;
    // The stored status, except 11 (upgrading) while connected when the
    // record reports an upgrade that this system did not start.
    KChannelStatus getConnectStatus() const;
    void setConnectStatus(KChannelStatus status);
    KDevStatus getDevStatus() const;
    void setDevStatus(KDevStatus status);

    // ---- firmware version ----
    // "V1.12.55" as "01.12.55"; numbers not read are 0.
    QString getFirmwareVersion() const;
    bool isHeartbeatParamSupported() const; // from V01.12.55
    bool isUtf8OsdSupported() const;        // from V01.09.45

    // Calls the stored storage-format progress callback, without the mutex.
    void onFormatProgress(int percent);

    // ---- stream slots and frames (slot index = channel x streams per channel + stream) ----
    int getStreamSlotCount() const;
    void *getStreamHandle(int index) const;
    ring_buffer_s *getStreamBuf(int index) const;
    plat::Semaphore *getFrameSemaphore(int index) const;
    bool getStreamEnabled(int index) const;
    void setStreamEnabled(int index, bool enabled);
    void setStreamStatus(int index, KChannelStatus status);
    void resetStreamBuf(int index);
    KRetError getCodecInfo(int channel, int stream, KVideoEncPara &video, KAudioEncPara &audio) const;
    KRetError setCodecInfo(int channel, int stream, const KVideoEncPara &video, const KAudioEncPara &audio);
    void onCodecChanged(void *handle, const KVideoEncPara &video, const KAudioEncPara &audio, int stream);
    void onLiveVideoData(void *handle, int channel, int stream, KVideoFrame *frame);
    void onLiveAudioData(void *handle, int channel, int stream, KAudioFrame *frame);
    void onLiveAudioData(void *handle, int channel, KAudioFrame *frame);
    void handleAudioDataImpl(int index, KAudioFrame *frame);
    // Takes the oldest frame of a stream into `frame`, a buffer of
    // `bufferSize` bytes (header, then payload from byte 48). A frame that
    // does not fit the buffer is consumed and reported as 7.
    KRetError readFrame(int channel, int stream, KFrameHeader *frame, std::size_t bufferSize, int timeoutMs);
    static int getAudioBitWidth(int code);

    // ---- firmware and configuration files ----
    static KRetError checkConfigFile(const QString &path);
    static KRetError checkCustomFile(const QString &path);
    static KRetError checkFirmwareFile(QByteArray &image);
    static bool isConfigCustomFileModelMatched();
    bool isConfigFileModelMatched() const;
    bool isCustomFileModelMatched() const;
    bool isFirmwareFileModelMatched(const QByteArray &image) const;

  protected:
    // For the implementations; each takes `mutex`.
    void setConnectHandle(void *handle);
    void setStreamHandle(int index, void *handle);
    void setFormatProgress(const std::function<void(int)> &progress);
    // Slot index of a library handle, -1 when no slot has it (a null handle
    // never matches).
    int findStreamIndex(void *handle) const;

    void *connectHandle = nullptr;
    KChannelStatus connectStatus = ChannelInit;
    std::vector<StreamSlot> streamSlots;
    KDevSrchUserData userData;
    int channelCount;
    int streamCount;
    int streamsPerChannel = 2;
    QString connectIp;
    int connectPort = 0;
    bool lan = true;
    QString userName;
    QString password;
    QString alias;
    QString groupName;
    mutable std::mutex mutex;
    KDevStatus devStatus = DevIdle;
    std::function<void(int)> formatProgress;

  private:
    void createStreamSlots();
    // The queue of a slot, or null (with the "index" message) when the index
    // is out of range or the slot has no queue. Takes `mutex`.
    StreamFrameQueue *queueAt(int index) const;
    KChannelStatus connectStatusLocked() const;

    const quint64 id_;
};

#endif
