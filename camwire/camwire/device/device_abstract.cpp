/*
 * Holds the state that the protocol implementations share for one camera and hands out copies made
 * under the mutex. The constructor sizes the frame queues from the counts it is given and leaves
 * no slots when that fails. The search record and the connect address are stored apart:
 * setUserData replaces the one, setParam the other, and isNeedReconnect compares them. The
 * reported status is worked out at each call from the stored status, the record and the busy
 * state. File checks go on to FirmwareFileCheck, with a copy of the record for those that need it.
 */
#include "device_abstract.h"

#include <algorithm>
#include <atomic>
#include <new>

#include <mutex>
#include <QUrl>

#include "camwire_log.h"
#include "firmware_file_check.h"

namespace
{

// fetch_add returns the value before the addition, so the first device gets 1, and two threads
// constructing devices cannot draw the same id.
std::atomic<quint64> g_nextDeviceId{1};

// Taking the array by reference keeps its size in the type, so a plain char pointer does not
// compile here. fromUtf8 gets an explicit length and does not look for a terminator itself.
template <std::size_t N> QString fieldText(const char (&field)[N])
{
    return QString::fromUtf8(field, static_cast<int>(camwire::fieldTextLength(field)));
}

// Credentials go into the authority part of an RTSP address; characters such
// as '@', ':' and '/' would otherwise change where the address points.
QString encodeUserInfo(const QString &text)
{
    // The encoded text is plain ASCII, so fromLatin1 loses nothing. For example, p@ss:1 becomes
    // p%40ss%3A1.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

DeviceAbstract::DeviceAbstract(int channelCount, int streamCount)
    : channelCount(channelCount), streamCount(streamCount), id_(g_nextDeviceId.fetch_add(1))
{
    createStreamSlots();
}

DeviceAbstract::~DeviceAbstract()
{
    std::unique_lock<std::mutex> locker(mutex);
    streamSlots.clear();
    formatProgress = nullptr;
}

// Builds all slots or none, so a slot that exists has a working queue. It takes no mutex because
// the constructor runs it before another thread can know the object.
void DeviceAbstract::createStreamSlots()
{
    // Also keeps the division below from dividing by 0 and its result at 1 or more, which the
    // modulo in the loop needs.
    if (channelCount < 1 || streamCount < channelCount) {
        CW_LOG_ERROR("(dvastt) channelCount:%d, streamCount:%d", channelCount, streamCount);
        return;
    }
    streamsPerChannel = streamCount / channelCount;
    if (streamCount > kMaxStreamSlots) {
        // Keep the layout of the first channels and drop the rest.
        const int perChannel = std::min(streamsPerChannel, kMaxStreamSlots);
        // 40 channels with 80 streams have 2 per channel, so 64 / 2 = 32 channels and 64 slots
        // remain. 30 channels with 90 streams have 3 each: 64 / 3 = 21 channels and 63 slots.
        const int channels = std::max(1, kMaxStreamSlots / perChannel);
        CW_LOG_ERROR("(dvastt) channelCount:%d, streamCount:%d exceed %d streams, only %d channels of %d streams kept",
                     channelCount, streamCount, kMaxStreamSlots, channels, perChannel);
        channelCount = channels;
        streamsPerChannel = perChannel;
        streamCount = channels * perChannel;
    }
    try {
        streamSlots.resize(static_cast<std::size_t>(streamCount));
        for (int i = 0; i < streamCount; ++i) {
            // The first stream of a channel gets the main ring size: with 2 streams per channel
            // these are slots 0, 2, 4 and so on.
            const int ringSize = i % streamsPerChannel == 0 ? StreamFrameQueue::kMainStreamRingSize
                                                            : StreamFrameQueue::kSubStreamRingSize;
            std::unique_ptr<StreamFrameQueue> queue(new StreamFrameQueue(ringSize));
            if (!queue->isValid() || !queue->semaphore()) {
                CW_LOG_ERROR("(dvastt) ch %d", i);
                streamSlots.clear();
                return;
            }
            streamSlots[static_cast<std::size_t>(i)].queue = std::move(queue);
        }
    } catch (const std::bad_alloc &) {
        CW_LOG_ERROR("(dvastt) ch %zu", streamSlots.size());
        streamSlots.clear();
    }
}

// ---- operations with base behaviour ----

QStringList DeviceAbstract::getRtspUrls()
{
    std::unique_lock<std::mutex> locker(mutex);
    // A record without lens count (the default record) counts as one lens.
    const int lensCount = userData.LensCount > 0 ? userData.LensCount : 1;
    // StreamCount 4 with LensCount 2 gives 2 groups, with the paths stream1, stream2, stream11 and
    // stream12. A StreamCount below the lens count gives an empty list.
    int groups = userData.StreamCount / lensCount;
    if (groups > kMaxRtspGroups) {
        CW_LOG_ERROR("(dvastt) StreamCount:%d, LensCount:%d give %d address groups, only %d built",
                     userData.StreamCount, userData.LensCount, groups, kMaxRtspGroups);
        groups = kMaxRtspGroups;
    }
    const QString user = encodeUserInfo(userName);
    const QString pass = encodeUserInfo(password);
    const QString port = QString::number(userData.RTSPPort);
    QStringList urls;
    for (int i = 0; i < groups; ++i) {
        for (int j = 1; j <= 2; ++j) {
            const QString path = i == 0 ? QString::number(j) : QString::number(i) + QString::number(j);
            // One arg call with all five values fills the markers in a single pass. In chained
            // calls the %40 of an encoded '@' would itself be taken for a marker.
            urls << QStringLiteral("rtsp://%1:%2@%3:%4/stream%5").arg(user, pass, connectIp, port, path);
        }
    }
    return urls;
}

KRetError DeviceAbstract::setHeartbeatParam(unsigned, unsigned)
{
    return RetSuccess;
}

// ---- search record ----

KDevSrchUserData DeviceAbstract::getUserData() const
{
    std::unique_lock<std::mutex> locker(mutex);
    return userData;
}

// Replaces the whole record, including the flag set by setDeviceUpgrading. The stream slots keep
// their size from construction, so the record's counts can differ from them.
void DeviceAbstract::setUserData(const KDevSrchUserData &data)
{
    std::unique_lock<std::mutex> locker(mutex);
    userData = data;
}

QString DeviceAbstract::serialNumber() const
{
    std::unique_lock<std::mutex> locker(mutex);
    return fieldText(userData.SerialNo);
}

int DeviceAbstract::getChannelCount() const
{
    std::unique_lock<std::mutex> locker(mutex);
    return userData.ChannelNum;
}

int DeviceAbstract::getStreamCount() const
{
    std::unique_lock<std::mutex> locker(mutex);
    return userData.StreamCount;
}

int DeviceAbstract::getStreamCountPerChannel() const
{
    std::unique_lock<std::mutex> locker(mutex);
    return userData.StreamNumPerChannel;
}

int DeviceAbstract::getLensCount() const
{
    std::unique_lock<std::mutex> locker(mutex);
    return userData.LensCount;
}

int DeviceAbstract::getNetProtocolSet() const
{
    std::unique_lock<std::mutex> locker(mutex);
    return userData.NetProtocolSet;
}

bool DeviceAbstract::isProtocolSetChanged(int set) const
{
    std::unique_lock<std::mutex> locker(mutex);
    return set != userData.NetProtocolSet;
}

void DeviceAbstract::setDeviceUpgrading(bool upgrading)
{
    std::unique_lock<std::mutex> locker(mutex);
    userData.upgrading = upgrading ? 1 : 0;
}

QString DeviceAbstract::getHttpUrl() const
{
    std::unique_lock<std::mutex> locker(mutex);
    return QStringLiteral("http://%1:%2/view/login.html").arg(fieldText(userData.Address)).arg(userData.HTTPPort);
}

// ---- address and credentials ----

void DeviceAbstract::setParam(const QString &ip, int port)
{
    std::unique_lock<std::mutex> locker(mutex);
    connectIp = ip;
    connectPort = port;
}

QString DeviceAbstract::getIp() const
{
    std::unique_lock<std::mutex> locker(mutex);
    return connectIp;
}

int DeviceAbstract::getPort() const
{
    std::unique_lock<std::mutex> locker(mutex);
    return connectPort;
}

// Compares text only: apart from the empty text and the two addresses below, anything passes, and
// the port is not looked at.
bool DeviceAbstract::isConnectParaUsable() const
{
    std::unique_lock<std::mutex> locker(mutex);
    return !connectIp.isEmpty() && connectIp != QLatin1String("0.0.0.0") &&
           connectIp != QLatin1String("255.255.255.255");
}

// True when a newer record carries another address than the one given to setParam, until setParam
// is called with it. A changed port does not count.
bool DeviceAbstract::isNeedReconnect() const
{
    std::unique_lock<std::mutex> locker(mutex);
    return connectIp != fieldText(userData.Address);
}

QString DeviceAbstract::getUserName() const
{
    std::unique_lock<std::mutex> locker(mutex);
    return userName;
}

void DeviceAbstract::setUserName(const QString &name)
{
    std::unique_lock<std::mutex> locker(mutex);
    userName = name;
}

QString DeviceAbstract::getPassword() const
{
    std::unique_lock<std::mutex> locker(mutex);
    return password;
}

void DeviceAbstract::setPassword(const QString &value)
{
    std::unique_lock<std::mutex> locker(mutex);
    password = value;
}

QString DeviceAbstract::getAlias() const
{
    std::unique_lock<std::mutex> locker(mutex);
    return alias;
}

void DeviceAbstract::setAlias(const QString &value)
{
    std::unique_lock<std::mutex> locker(mutex);
    alias = value;
}

QString DeviceAbstract::getGroupName() const
{
    std::unique_lock<std::mutex> locker(mutex);
    return groupName;
}

void DeviceAbstract::setGroupName(const QString &value)
{
    std::unique_lock<std::mutex> locker(mutex);
    groupName = value;
}

bool DeviceAbstract::isLan() const
{
    std::unique_lock<std::mutex> locker(mutex);
    return lan;
}

void DeviceAbstract::setLan(bool value)
{
    std::unique_lock<std::mutex> locker(mutex);
    lan = value;
}

// ---- status ----

void *DeviceAbstract::getConnectHandle() const
{
    std::unique_lock<std::mutex> locker(mutex);
    return connectHandle;
}

void DeviceAbstract::setConnectHandle(void *handle)
{
    std::unique_lock<std::mutex> locker(mutex);
    connectHandle = handle;
}

// The caller must hold the mutex. Connected with the record's flag set and devStatus DevIdle gives
// ChannelUpgrading; with DevUpgrading it stays ChannelConnected. A status other than connected is
// returned as stored, so the flag cannot hide a lost connection.
KChannelStatus DeviceAbstract::connectStatusLocked() const
{
    // An upgrade that the device reports while no upgrade of ours runs.
    if (connectStatus == ChannelConnected && userData.upgrading != 0 && devStatus != DevUpgrading)
        return ChannelUpgrading;
    return connectStatus;
}

KChannelStatus DeviceAbstract::getConnectStatus() const
{
    std::unique_lock<std::mutex> locker(mutex);
    return connectStatusLocked();
}

// Stores the plain status; ChannelConnected set here can still read back as ChannelUpgrading
// through getConnectStatus.
void DeviceAbstract::setConnectStatus(KChannelStatus status)
{
    std::unique_lock<std::mutex> locker(mutex);
    connectStatus = status;
}

KDevStatus DeviceAbstract::getDevStatus() const
{
    std::unique_lock<std::mutex> locker(mutex);
    return devStatus;
}

void DeviceAbstract::setDevStatus(KDevStatus status)
{
    std::unique_lock<std::mutex> locker(mutex);
    devStatus = status;
}

// ---- storage format ----

void DeviceAbstract::setFormatProgress(const std::function<void(int)> &progress)
{
    std::unique_lock<std::mutex> locker(mutex);
    formatProgress = progress;
}

// The callback runs without the mutex so that it may call the accessors, which would otherwise
// block on the lock this thread already holds.
void DeviceAbstract::onFormatProgress(int percent)
{
    // The implementation stores the callback before it starts a format, and
    // the library reports only while the format runs.
    if (formatProgress)
        formatProgress(percent);
}

// ---- firmware and configuration files ----

KRetError DeviceAbstract::checkConfigFile(const QString &path)
{
    return FirmwareFileCheck::checkConfigFile(path);
}

KRetError DeviceAbstract::checkCustomFile(const QString &path)
{
    return FirmwareFileCheck::checkCustomFile(path);
}

KRetError DeviceAbstract::checkFirmwareFile(QByteArray &image)
{
    return FirmwareFileCheck::checkFirmwareFile(image);
}

bool DeviceAbstract::isConfigCustomFileModelMatched()
{
    return FirmwareFileCheck::isConfigCustomFileModelMatched();
}

// getUserData returns a copy and releases the mutex before FirmwareFileCheck starts, so the check
// does not hold up other threads. The two checks after this one work the same way.
bool DeviceAbstract::isConfigFileModelMatched() const
{
    return FirmwareFileCheck::isConfigFileModelMatched(getUserData());
}

bool DeviceAbstract::isCustomFileModelMatched() const
{
    return FirmwareFileCheck::isCustomFileModelMatched(getUserData());
}

bool DeviceAbstract::isFirmwareFileModelMatched(const QByteArray &image) const
{
    return FirmwareFileCheck::isFirmwareFileModelMatched(getUserData(), image);
}
