/*
 * Keeps connection and stream states in memory and moves them at once when a call asks for it,
 * with the outcome taken from the farm. Calls are logged before they take effect, so a test can
 * see a connect that is still waiting. One mutex guards both the log and the stream map; it is not
 * recursive, so methods holding it must not call each other.
 */
#include "scripted_device.h"

#include <thread>

#include "scripted_device_farm.h"

ScriptedDevice::ScriptedDevice(ScriptedDeviceFarm *farm, KLanP2PCmdProto proto, int channelCount, int streamCount)
    : DeviceOperationsUnsupported<DeviceAbstract>(channelCount, streamCount), farm_(farm), proto_(proto)
{
}

ScriptedDevice::~ScriptedDevice() = default;

QStringList ScriptedDevice::calls() const
{
    std::lock_guard<std::mutex> lock(callsMutex_);
    return calls_;
}

// Matches by prefix: "open" counts every open, and "open 0/1" would count "open 0/10" too.
int ScriptedDevice::countCalls(const QString &prefix) const
{
    std::lock_guard<std::mutex> lock(callsMutex_);
    int count = 0;
    for (const QString &call : calls_)
        count += call.startsWith(prefix) ? 1 : 0;
    return count;
}

void ScriptedDevice::record(const QString &call)
{
    std::lock_guard<std::mutex> lock(callsMutex_);
    calls_.append(call);
}

void ScriptedDevice::setStream(int channel, int stream, KChannelStatus status)
{
    std::lock_guard<std::mutex> lock(callsMutex_);
    streams_[{channel, stream}] = status;
}

// ChannelConnectFailed is not in this list, so a failed channel stays closed to new attempts until
// its state changes.
bool ScriptedDevice::isTavoOpenable(KChannelStatus status)
{
    return status == ChannelInit || status == ChannelClosed || status == ChannelDisconnected ||
           status == ChannelNoProtocol || status == ChannelCannotStart;
}

KRetError ScriptedDevice::connect(int, int)
{
    record(QStringLiteral("connect %1:%2").arg(getIp()).arg(getPort()));
    // Set before the wait, so other threads see a connect in progress while the farm holds or
    // delays it.
    setConnectStatus(ChannelConnecting);
    farm_->enterCall();
    const int delayMs = farm_->connectDelayMs();
    if (delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    farm_->leaveCall();
    // Read after the wait, so a test can still choose the outcome while connects are held.
    const KRetError result = farm_->connectResult();
    setConnectStatus(result == RetSuccess ? ChannelConnected : ChannelConnectFailed);
    return result;
}

void ScriptedDevice::disconnect()
{
    record(QStringLiteral("disconnect"));
    setConnectStatus(ChannelDisconnected);
}

// After a failed connect a TAVO device reports false until, for example, disconnect() changes the
// status; other protocols may retry at once.
bool ScriptedDevice::isConnectable()
{
    const KChannelStatus status = getConnectStatus();
    if (proto_ == CmdProtoTavo)
        return isTavoOpenable(status);
    return status != ChannelConnected && status != ChannelConnecting;
}

KRetError ScriptedDevice::lanSetNetwork(const char *, const KNetPara &)
{
    record(QStringLiteral("network"));
    return RetSuccess;
}

KRetError ScriptedDevice::lanSetFactoryTestMode(int mode)
{
    record(QStringLiteral("factory %1").arg(mode));
    return farm_->factoryResult();
}

KRetError ScriptedDevice::openStream(int channel, int stream, int)
{
    record(QStringLiteral("open %1/%2").arg(channel).arg(stream));
    const KRetError result = farm_->openStreamResult();
    setStream(channel, stream, result == RetSuccess ? ChannelConnected : ChannelConnectFailed);
    return result;
}

void ScriptedDevice::closeStream(int channel, int stream)
{
    record(QStringLiteral("close %1/%2").arg(channel).arg(stream));
    setStream(channel, stream, ChannelClosed);
}

KChannelStatus ScriptedDevice::getStreamStatus(int channel, int stream)
{
    std::lock_guard<std::mutex> lock(callsMutex_);
    const auto it = streams_.find({channel, stream});
    // A stream never touched counts as ChannelInit, which makes it openable.
    return it == streams_.end() ? ChannelInit : it->second;
}

bool ScriptedDevice::isStreamOpenable(int channel, int stream)
{
    return isTavoOpenable(getStreamStatus(channel, stream));
}
