/*
 * Implements a device handle that passes its calls on to a protocol implementation held through a
 * shared pointer. The implementation is chosen once, at construction: an installed factory is
 * asked first, then the protocol code selects the TAVO, MERC or ONVIF class. Common operations go
 * straight to the DeviceAbstract interface, while TAVO stream and MERC playback calls first cast
 * to a narrower interface and give a fixed answer when the object lacks it. Copied handles share
 * one implementation, so a setting made through one is seen through the others. The installed
 * factory is process-wide and guarded by a mutex.
 */
#include "knet_device.h"

#include <mutex>

#include "device_abstract.h"
#include "knet_device_registration.h"
#include "merc_device_impl.h"
#include "onvif_device_impl.h"
#include "tavo_device_impl.h"

namespace
{

// Guards the function object inside installedFactory(). Hold it for each read or write of that
// object, but not while the factory runs.
std::mutex factoryLock;
KNetDevice::ImplementationFactory &installedFactory()
{
    // Built on the first call, so a factory can be installed even while another source file's
    // static objects are being initialised. It starts empty, which createImplementation reads as
    // "no factory".
    static KNetDevice::ImplementationFactory factory;
    return factory;
}

// Created as its concrete class, so the shared pointer destroys it as that
// class (its own clean-up first, the base's last).
QSharedPointer<DeviceAbstract> createImplementation(KLanP2PCmdProto proto, int channelCount, int streamCount)
{
    // A local copy, so that the call below can run after the lock is released. If another thread
    // replaces the factory in between, this handle still uses the one copied here.
    KNetDevice::ImplementationFactory factory;
    {
        std::lock_guard<std::mutex> lock(factoryLock);
        factory = installedFactory();
    }
    // Called without the lock: a factory may itself create handles.
    if (factory) {
        // A null result means the factory declines this request, and the built-in choice below
        // takes over. Several threads may be in the factory at once, since no lock is held around
        // the call.
        if (QSharedPointer<DeviceAbstract> device = factory(proto, channelCount, streamCount))
            return device;
    }
    switch (proto) {
    case CmdProtoTavo:
        return QSharedPointer<DeviceAbstract>(new TAVODeviceImpl(channelCount, streamCount));
    case CmdProtoMerc:
        return QSharedPointer<DeviceAbstract>(new MERCDeviceImpl(channelCount, streamCount));
    // Takes in every protocol value other than the two above, not only an ONVIF one. With it the
    // function returns an object for any input, so a handle built from a protocol always has an
    // implementation.
    default:
        return QSharedPointer<DeviceAbstract>(new OnvifDeviceImpl(channelCount, streamCount));
    }
}

// Decides by the class of the object and not by the protocol code, so an implementation supplied
// by the factory qualifies as soon as it derives from TavoStreamOperations. A null device gives
// null as well. The raw pointer owns nothing and is good only while the shared pointer keeps the
// object alive.
TavoStreamOperations *asTavo(const QSharedPointer<DeviceAbstract> &device)
{
    return dynamic_cast<TavoStreamOperations *>(device.data());
}

// The MERC counterpart of asTavo, with the same rules for null, for ownership and for objects that
// come from the factory.
MercDeviceOperations *asMerc(const QSharedPointer<DeviceAbstract> &device)
{
    return dynamic_cast<MercDeviceOperations *>(device.data());
}

} // namespace

// `registration` is built from `device`, so `device` has to stay declared before it in the class:
// members are initialised in declaration order, whatever this list says. cmdProtocol records the
// requested protocol even if the factory answered with some other kind of implementation.
KNetDevice::KNetDevice(KLanP2PCmdProto proto, int channelCount, int streamCount)
    : device(createImplementation(proto, channelCount, streamCount)), cmdProtocol(proto),
      registration(new KNetDeviceRegistration(device))
{
}

// Affects only handles created afterwards; existing ones keep their implementation. Passing an
// empty function removes the factory and brings back the built-in choice.
void KNetDevice::setImplementationFactory(const ImplementationFactory &factory)
{
    std::lock_guard<std::mutex> lock(factoryLock);
    installedFactory() = factory;
}

// Copying takes over the members one by one and creates no second device: both handles point to
// the same implementation. Assignment also gives up this handle's share in its former
// implementation.
KNetDevice::KNetDevice(const KNetDevice &other) = default;
KNetDevice &KNetDevice::operator=(const KNetDevice &other) = default;

// `registration` is declared last and so released first: the registry lets
// go of the implementation before this handle's own reference goes.
KNetDevice::~KNetDevice() = default;

// ---- forwarders with reordered arguments ----

KRetError KNetDevice::sendTalkData(char *data, int len, int channel)
{
    return device->sendTalkData(channel, data, len);
}

// Both arguments are int, so a wrong order would compile without a warning. resetDevice(2, 0) on
// the handle means mode 2 on channel 0 and becomes resetDevice(0, 2) on the implementation.
KRetError KNetDevice::resetDevice(int mode, int channel)
{
    return device->resetDevice(channel, mode);
}

// The channel moves from last to first and the rest keep their order: (command, 5, 3, 0) goes on
// as (0, command, 5, 3), that is channel 0, speed 5, preset 3.
KRetError KNetDevice::ptzControl(KPtzCommand command, int speed, int presetId, int channel)
{
    return device->ptzControl(channel, command, speed, presetId);
}

// ---- forwarders tolerating a handle without implementation ----

void KNetDevice::setParam(const QString &ip, int port)
{
    if (device)
        device->setParam(ip, port);
}

// Without an implementation there is no set to compare with, so the answer is "unchanged".
bool KNetDevice::isProtocolSetChanged(int set) const
{
    return device ? device->isProtocolSetChanged(set) : false;
}

// ---- static file checks ----

KRetError KNetDevice::checkConfigFile(const QString &path)
{
    return DeviceAbstract::checkConfigFile(path);
}

KRetError KNetDevice::checkCustomFile(const QString &path)
{
    return DeviceAbstract::checkCustomFile(path);
}

// The image is passed by non-const reference, so the check is able to alter the caller's bytes. Do
// not assume the array is the same afterwards; upgradeFirmware, in contrast, takes it as const.
KRetError KNetDevice::checkFirmwareFile(QByteArray &image)
{
    return DeviceAbstract::checkFirmwareFile(image);
}

// Static, so it is asked without any particular device. The per-device questions are
// isConfigFileModelMatched and isCustomFileModelMatched near the end.
bool KNetDevice::isConfigCustomFileModelMatched()
{
    return DeviceAbstract::isConfigCustomFileModelMatched();
}

// ---- the handle's own ----

KLanP2PCmdProto KNetDevice::getCmdProtocol() const
{
    return cmdProtocol;
}

// Derived from the implementation's protocol set and not from cmdProtocol, so the transport can
// differ from the command protocol.
KTransportProtocol KNetDevice::getStreamProtocol() const
{
    const int set = device->getNetProtocolSet();
    // The order of the tests sets the priority. MERC wins over everything else in the set; RTSP is
    // chosen only when TAVO streams are absent, so a set with both NetProtoRtspStreams and
    // NetProtoTavoStreams ends as TransportTavo.
    if (set & NetProtoMerc)
        return TransportMerc;
    if ((set & NetProtoRtspStreams) && !(set & NetProtoTavoStreams))
        return TransportRtsp;
    // Also the answer for a set in which none of the tested bits is present.
    return TransportTavo;
}

quint64 KNetDevice::deviceId() const
{
    return device->deviceId();
}

// ---- TAVO devices only ----

KRetError KNetDevice::openStream(int channel, int stream, int timeoutMs)
{
    TavoStreamOperations *tavo = asTavo(device);
    return tavo ? tavo->openStream(channel, stream, timeoutMs) : RetNotThisProtocol;
}

// Has no return value, so on a device without TAVO streams the call is silently ignored, whereas
// openStream reports RetNotThisProtocol.
void KNetDevice::closeStream(int channel, int stream)
{
    if (TavoStreamOperations *tavo = asTavo(device))
        tavo->closeStream(channel, stream);
}

// Other devices have no separate stream state here and report ChannelConnected, so code that waits
// for a stream to come up is not held back by them. The value says nothing about the real
// connection; getConnectStatus is the call for that.
KChannelStatus KNetDevice::getStreamStatus(int channel, int stream)
{
    TavoStreamOperations *tavo = asTavo(device);
    return tavo ? tavo->getStreamStatus(channel, stream) : ChannelConnected;
}

// False on other devices, which matches openStream refusing them.
bool KNetDevice::isStreamOpenable(int channel, int stream)
{
    TavoStreamOperations *tavo = asTavo(device);
    return tavo ? tavo->isStreamOpenable(channel, stream) : false;
}

KRetError KNetDevice::resetConnectParam()
{
    TavoStreamOperations *tavo = asTavo(device);
    return tavo ? tavo->resetConnectParam() : RetNotThisProtocol;
}

KRetError KNetDevice::resetStreamParam(int channel, int stream)
{
    TavoStreamOperations *tavo = asTavo(device);
    return tavo ? tavo->resetStreamParam(channel, stream) : RetNotThisProtocol;
}

KRetError KNetDevice::setMediaDataTimeout(int channel, int stream, int ms)
{
    TavoStreamOperations *tavo = asTavo(device);
    return tavo ? tavo->setMediaDataTimeout(channel, stream, ms) : RetNotThisProtocol;
}

// ---- MERC devices only ----

KRetError KNetDevice::getSystemInfo(int channel, KDevSrchUserData &info)
{
    MercDeviceOperations *merc = asMerc(device);
    return merc ? merc->getSystemInfo(channel, info) : RetNotThisProtocol;
}

// The callback is handed on only to a MERC implementation; on any other device it is dropped and
// will never fire, so check the return code.
KRetError KNetDevice::registerAlarmCallback(unsigned channel, const std::function<void(const KIPCAlarm &)> &callback)
{
    MercDeviceOperations *merc = asMerc(device);
    return merc ? merc->registerAlarmCallback(channel, callback) : RetNotThisProtocol;
}

// On a device without MERC operations `fragments` is not touched, not even cleared, so a list
// reused from an earlier query still holds its old entries.
KRetError KNetDevice::vodQueryDay(unsigned channel, const VodQueryDay &query, QList<VodFragment> &fragments,
                                  int timeoutMs)
{
    MercDeviceOperations *merc = asMerc(device);
    return merc ? merc->vodQueryDay(channel, query, fragments, timeoutMs) : RetNotThisProtocol;
}

// `days` likewise keeps its former value when the protocol does not match.
KRetError KNetDevice::vodQueryMonth(unsigned channel, const VodQueryMonth &query, int &days, int timeoutMs)
{
    MercDeviceOperations *merc = asMerc(device);
    return merc ? merc->vodQueryMonth(channel, query, days, timeoutMs) : RetNotThisProtocol;
}

KRetError KNetDevice::vodStart(unsigned channel, const VodStartPara &para)
{
    MercDeviceOperations *merc = asMerc(device);
    return merc ? merc->vodStart(channel, para) : RetNotThisProtocol;
}

// Downloading has its own start, stop and read calls beside those of playback: vodDownloadStart,
// vodDownloadStop and vodReadDLFrame. Keep the two groups apart when forwarding, because their
// signatures are alike and a mix-up would compile.
KRetError KNetDevice::vodDownloadStart(unsigned channel, const VodDownloadPara &para)
{
    MercDeviceOperations *merc = asMerc(device);
    return merc ? merc->vodDownloadStart(channel, para) : RetNotThisProtocol;
}

KRetError KNetDevice::vodStop(unsigned channel)
{
    MercDeviceOperations *merc = asMerc(device);
    return merc ? merc->vodStop(channel) : RetNotThisProtocol;
}

KRetError KNetDevice::vodPause(unsigned channel)
{
    MercDeviceOperations *merc = asMerc(device);
    return merc ? merc->vodPause(channel) : RetNotThisProtocol;
}

KRetError KNetDevice::vodResume(unsigned channel)
{
    MercDeviceOperations *merc = asMerc(device);
    return merc ? merc->vodResume(channel) : RetNotThisProtocol;
}

KRetError KNetDevice::vodDownloadStop(unsigned channel)
{
    MercDeviceOperations *merc = asMerc(device);
    return merc ? merc->vodDownloadStop(channel) : RetNotThisProtocol;
}

KRetError KNetDevice::vodSeek(unsigned channel, const QDateTime &time)
{
    MercDeviceOperations *merc = asMerc(device);
    return merc ? merc->vodSeek(channel, time) : RetNotThisProtocol;
}

KRetError KNetDevice::vodSetSpeed(unsigned channel, int speed)
{
    MercDeviceOperations *merc = asMerc(device);
    return merc ? merc->vodSetSpeed(channel, speed) : RetNotThisProtocol;
}

// bufferSize travels with the frame pointer and must describe the memory really behind it; nothing
// is checked at this level. With RetNotThisProtocol the buffer has not been written.
KRetError KNetDevice::vodReadFrame(unsigned channel, KFrameHeader *frame, std::size_t bufferSize, int timeoutMs)
{
    MercDeviceOperations *merc = asMerc(device);
    return merc ? merc->vodReadFrame(channel, frame, bufferSize, timeoutMs) : RetNotThisProtocol;
}

KRetError KNetDevice::vodReadDLFrame(unsigned channel, KFrameHeader *frame, std::size_t bufferSize, int timeoutMs)
{
    MercDeviceOperations *merc = asMerc(device);
    return merc ? merc->vodReadDLFrame(channel, frame, bufferSize, timeoutMs) : RetNotThisProtocol;
}

KRetError KNetDevice::vodGetDownloadSdp(unsigned channel, VodSdp &sdp)
{
    MercDeviceOperations *merc = asMerc(device);
    return merc ? merc->vodGetDownloadSdp(channel, sdp) : RetNotThisProtocol;
}

// ---- plain forwarders: same operation, same arguments, same order ----

QStringList KNetDevice::getRtspUrls()
{
    return device->getRtspUrls();
}

// The timeout is in seconds here, while openStream, readFrame and the playback calls take
// milliseconds.
KRetError KNetDevice::connect(int timeoutSec, int retry)
{
    return device->connect(timeoutSec, retry);
}

void KNetDevice::disconnect()
{
    device->disconnect();
}

bool KNetDevice::isConnectable()
{
    return device->isConnectable();
}

KRetError KNetDevice::enableMediaTransmit(int channel, int stream, bool enable)
{
    return device->enableMediaTransmit(channel, stream, enable);
}

KRetError KNetDevice::requestVideoIFrame(int channel, int stream)
{
    return device->requestVideoIFrame(channel, stream);
}

KRetError KNetDevice::startTalk(int channel)
{
    return device->startTalk(channel);
}

KRetError KNetDevice::stopTalk(int channel)
{
    return device->stopTalk(channel);
}

// A new request operation that should be reachable through the handle needs a forwarder here,
// besides its entry in CAMWIRE_DEVICE_REQUEST_OPERATIONS and its answer in
// DeviceOperationsUnsupported.
KRetError KNetDevice::rebootDevice(int channel)
{
    return device->rebootDevice(channel);
}

KRetError KNetDevice::clearCustomData()
{
    return device->clearCustomData();
}

KRetError KNetDevice::getDeviceTime(QDateTime &time)
{
    return device->getDeviceTime(time);
}

KRetError KNetDevice::syncDeviceTime()
{
    return device->syncDeviceTime();
}

KRetError KNetDevice::setVideoEncoder(const KVideoPara &para)
{
    return device->setVideoEncoder(para);
}

KRetError KNetDevice::setVideoQualityHigh(const KVideoQualityHigh &para)
{
    return device->setVideoQualityHigh(para);
}

KRetError KNetDevice::setAudioEncoder(const KAudioPara &para)
{
    return device->setAudioEncoder(para);
}

KRetError KNetDevice::setVideoOSD(const KOSDPara &para)
{
    return device->setVideoOSD(para);
}

// The two LAN calls are not among the stubs of DeviceOperationsUnsupported, so a device built on
// that template answers them with its base's code.
KRetError KNetDevice::lanSetNetwork(const char *nvrMac, const KNetPara &para)
{
    return device->lanSetNetwork(nvrMac, para);
}

KRetError KNetDevice::lanSetFactoryTestMode(int mode)
{
    return device->lanSetFactoryTestMode(mode);
}

KRetError KNetDevice::setQWT(const KQwtPara &para)
{
    return device->setQWT(para);
}

KRetError KNetDevice::setLamp(const KLampPara &para)
{
    return device->setLamp(para);
}

KRetError KNetDevice::setVideoColor(const KImagePara &para)
{
    return device->setVideoColor(para);
}

KRetError KNetDevice::setDefaultUser(const KAccountPara &para)
{
    return device->setDefaultUser(para);
}

KRetError KNetDevice::setSystem(const KSystemPara &para)
{
    return device->setSystem(para);
}

KRetError KNetDevice::setSystemMaintenance(const KSystemMaintenance &para)
{
    return device->setSystemMaintenance(para);
}

KRetError KNetDevice::setGB28181(const KGB28181Para &para)
{
    return device->setGB28181(para);
}

KRetError KNetDevice::getStorageDiskInfo(KStorageDisk &disk)
{
    return device->getStorageDiskInfo(disk);
}

KRetError KNetDevice::formatStorageDisk(const std::function<void(int)> &progress)
{
    return device->formatStorageDisk(progress);
}

KRetError KNetDevice::factoryTestMic()
{
    return device->factoryTestMic();
}

KRetError KNetDevice::factoryTestSpeaker()
{
    return device->factoryTestSpeaker();
}

KRetError KNetDevice::factoryTestIRCut(int value)
{
    return device->factoryTestIRCut(value);
}

KRetError KNetDevice::factoryTestLamp(KLampType lamp)
{
    return device->factoryTestLamp(lamp);
}

KRetError KNetDevice::factoryTestAlarmIn()
{
    return device->factoryTestAlarmIn();
}

KRetError KNetDevice::factoryTestAlarmOut()
{
    return device->factoryTestAlarmOut();
}

KRetError KNetDevice::getFactoryTestWifiSignal(KWifiData &wifi)
{
    return device->getFactoryTestWifiSignal(wifi);
}

KRetError KNetDevice::factoryTestMultiSensor()
{
    return device->factoryTestMultiSensor();
}

KRetError KNetDevice::getFactoryTest4gSignal(K4GSignal &signal)
{
    return device->getFactoryTest4gSignal(signal);
}

// Hands over no file content, only the callback, unlike upgradeFirmware, which receives the image
// from the caller.
KRetError KNetDevice::importConfigFile(const std::function<void(int, KImportFileStep, unsigned)> &progress)
{
    return device->importConfigFile(progress);
}

KRetError KNetDevice::importCustomFile(const std::function<void(int, KImportFileStep, unsigned)> &progress)
{
    return device->importCustomFile(progress);
}

// The channel comes last on both sides, unlike in resetDevice and ptzControl, so nothing is
// reordered.
KRetError KNetDevice::upgradeFirmware(const QByteArray &image,
                                      const std::function<void(KUpgradeFirmwareStep, unsigned)> &progress, int channel)
{
    return device->upgradeFirmware(image, progress, channel);
}

QString KNetDevice::getAlias() const
{
    return device->getAlias();
}

void KNetDevice::setAlias(const QString &alias)
{
    device->setAlias(alias);
}

QString KNetDevice::getGroupName() const
{
    return device->getGroupName();
}

void KNetDevice::setGroupName(const QString &group)
{
    device->setGroupName(group);
}

QString KNetDevice::getUserName() const
{
    return device->getUserName();
}

void KNetDevice::setUserName(const QString &name)
{
    device->setUserName(name);
}

QString KNetDevice::getPassword() const
{
    return device->getPassword();
}

void KNetDevice::setPassword(const QString &password)
{
    device->setPassword(password);
}

bool KNetDevice::isLan() const
{
    return device->isLan();
}

void KNetDevice::setLan(bool lan)
{
    device->setLan(lan);
}

// Returns the record by value: changing the result does not change the device until it is given
// back through setUserData. The firmware version gates of DeviceAbstract read SoftwareVersion from
// this record.
KDevSrchUserData KNetDevice::getUserData() const
{
    return device->getUserData();
}

void KNetDevice::setUserData(const KDevSrchUserData &data)
{
    device->setUserData(data);
}

QString KNetDevice::serialNumber() const
{
    return device->serialNumber();
}

int KNetDevice::getChannelCount() const
{
    return device->getChannelCount();
}

int KNetDevice::getStreamCount() const
{
    return device->getStreamCount();
}

int KNetDevice::getStreamCountPerChannel() const
{
    return device->getStreamCountPerChannel();
}

int KNetDevice::getLensCount() const
{
    return device->getLensCount();
}

KChannelStatus KNetDevice::getConnectStatus() const
{
    return device->getConnectStatus();
}

KDevStatus KNetDevice::getDevStatus() const
{
    return device->getDevStatus();
}

void KNetDevice::setDevStatus(KDevStatus status)
{
    device->setDevStatus(status);
}

QString KNetDevice::getHttpUrl() const
{
    return device->getHttpUrl();
}

bool KNetDevice::isConnectParaUsable() const
{
    return device->isConnectParaUsable();
}

bool KNetDevice::isNeedReconnect() const
{
    return device->isNeedReconnect();
}

// Goes through the common interface without a cast, so it is open to every protocol, unlike
// vodReadFrame.
KRetError KNetDevice::readFrame(int channel, int stream, KFrameHeader *frame, std::size_t bufferSize, int timeoutMs)
{
    return device->readFrame(channel, stream, frame, bufferSize, timeoutMs);
}

// Results come back through the two references, so look at the return code before using them.
KRetError KNetDevice::getCodecInfo(int channel, int stream, KVideoEncPara &video, KAudioEncPara &audio) const
{
    return device->getCodecInfo(channel, stream, video, audio);
}

KRetError KNetDevice::setCodecInfo(int channel, int stream, const KVideoEncPara &video, const KAudioEncPara &audio)
{
    return device->setCodecInfo(channel, stream, video, audio);
}

bool KNetDevice::isConfigFileModelMatched() const
{
    return device->isConfigFileModelMatched();
}

bool KNetDevice::isCustomFileModelMatched() const
{
    return device->isCustomFileModelMatched();
}

// Compares for this one device and takes the image as const, unlike the static checkFirmwareFile,
// which needs no device.
bool KNetDevice::isFirmwareFileModelMatched(const QByteArray &image) const
{
    return device->isFirmwareFileModelMatched(image);
}
