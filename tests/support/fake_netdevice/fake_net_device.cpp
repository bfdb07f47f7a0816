/*
 * Stands in for a device: tests script its answers and feed frames, while the code under test
 * calls the ordinary device operations. Fed audio and video go through the base class's live-data
 * callbacks, whereas feedRaw writes straight into a stream queue. Media on/off state lives in the
 * base class's stream slots, and scripted answers and call records live here under fakeMutex_. A
 * test normally makes the fake, wraps it with makeHandle, and keeps its own pointer for scripting
 * and inspection.
 */
#include "fake_net_device.h"

#include <QMutex>

// Writes the channel layout and protocol bits into the device's user record. With 4 channels and 8
// streams perChannel_ becomes 2, so indexOf(1, 1) is slot 3. A channel count of 0 gives 0 streams
// per channel instead of a division by zero.
FakeNetDevice::FakeNetDevice(KTransportProtocol transport, int channelCount, int streamCount)
    : DeviceOperationsUnsupported<DeviceAbstract>(channelCount, streamCount)
{
    KDevSrchUserData record = getUserData();
    record.ChannelNum = channelCount;
    record.StreamCount = streamCount;
    record.StreamNumPerChannel = channelCount > 0 ? streamCount / channelCount : 0;
    perChannel_ = record.StreamNumPerChannel;
    switch (transport) {
    case TransportMerc:
        record.NetProtocolSet = NetProtoMerc;
        break;
    case TransportRtsp:
        record.NetProtocolSet = NetProtoRtspStreams;
        break;
    case TransportTavo:
        record.NetProtocolSet = NetProtoTavoStreams;
        break;
    }
    setUserData(record);
}

// Installs a factory that returns this fake, builds the handle, then clears the factory so that
// later handles do not get the same fake. The clearing also removes a factory someone else
// installed before, such as that of a SetupDeviceFarm. The protocol passed to KNetDevice has no
// effect on the factory, which ignores its arguments.
QSharedPointer<KNetDevice> FakeNetDevice::makeHandle(const QSharedPointer<FakeNetDevice> &fake)
{
    // The factory is process-wide: one handle at a time is made this way.
    static QMutex factoryMutex;
    QMutexLocker locker(&factoryMutex);
    KNetDevice::setImplementationFactory(
        [fake](KLanP2PCmdProto, int, int) -> QSharedPointer<DeviceAbstract> { return fake; });
    QSharedPointer<KNetDevice> handle(new KNetDevice(CmdProtoTavo, fake->getChannelCount(), fake->getStreamCount()));
    KNetDevice::setImplementationFactory({});
    return handle;
}

void FakeNetDevice::setConnected(bool connected)
{
    setConnectStatus(connected ? ChannelConnected : ChannelConnectFailed);
}

void FakeNetDevice::setStreamStatusAnswer(KChannelStatus status)
{
    std::lock_guard<std::mutex> lock(fakeMutex_);
    streamStatus_ = status;
}

// Appends to answers still waiting, so several calls build up one script.
void FakeNetDevice::queueMediaOnResults(const std::vector<KRetError> &results)
{
    std::lock_guard<std::mutex> lock(fakeMutex_);
    mediaOnResults_.insert(mediaOnResults_.end(), results.begin(), results.end());
}

void FakeNetDevice::setIFrameResult(KRetError result)
{
    std::lock_guard<std::mutex> lock(fakeMutex_);
    iFrameResult_ = result;
}

void FakeNetDevice::setStartTalkResult(KRetError result)
{
    std::lock_guard<std::mutex> lock(fakeMutex_);
    startTalkResult_ = result;
}

// The frame borrows the bytes of data. The fixed rate of 25 matches the clips from makeVideoClip;
// frameType is 0 for a key frame and 1 otherwise.
void FakeNetDevice::feedVideo(int channel, int stream, const QByteArray &data, bool key, uint32_t codec, uint32_t width,
                              uint32_t height, uint64_t timestampMs)
{
    KVideoFrame frame;
    frame.data = reinterpret_cast<const uint8_t *>(data.constData());
    frame.length = static_cast<uint32_t>(data.size());
    frame.codec = codec;
    frame.width = width;
    frame.height = height;
    frame.frameRate = 25;
    frame.frameType = key ? 0 : 1;
    frame.timestamp = timestampMs;
    onLiveVideoData(nullptr, channel, stream, &frame);
}

// The fixed 8000 Hz mono format matches what makeAudioClip produces.
void FakeNetDevice::feedAudio(int channel, int stream, const QByteArray &data, uint32_t codec, uint64_t timestampMs)
{
    KAudioFrame frame;
    frame.data = reinterpret_cast<const uint8_t *>(data.constData());
    frame.length = static_cast<uint32_t>(data.size());
    frame.codec = codec;
    frame.sampleRate = 8000;
    frame.bitWidth = 1;
    frame.channelCount = 1;
    frame.timestamp = timestampMs;
    onLiveAudioData(nullptr, channel, stream, &frame);
}

// Uses the base class's mutex, not fakeMutex_, because streamSlots belongs to the base. The lock
// is released before putFrame, so the slot must keep its queue until this returns. A record for an
// unknown slot, or one without a queue, is dropped silently.
void FakeNetDevice::feedRaw(int channel, int stream, const KFrameHeader &header, const QByteArray &payload)
{
    std::unique_lock<std::mutex> locker(mutex);
    const int index = indexOf(channel, stream);
    if (index < 0 || static_cast<std::size_t>(index) >= streamSlots.size() || !streamSlots[index].queue)
        return;
    StreamFrameQueue *queue = streamSlots[static_cast<std::size_t>(index)].queue.get();
    locker.unlock();
    queue->putFrame(header, payload.constData());
}

bool FakeNetDevice::mediaOn(int channel, int stream) const
{
    return getStreamEnabled(indexOf(channel, stream));
}

// Returns a copy, so a test can walk it while stream threads go on adding calls.
std::vector<FakeNetDevice::MediaCall> FakeNetDevice::mediaCalls() const
{
    std::lock_guard<std::mutex> lock(fakeMutex_);
    return mediaCalls_;
}

int FakeNetDevice::iFrameRequests() const
{
    std::lock_guard<std::mutex> lock(fakeMutex_);
    return iFrameRequests_;
}

int FakeNetDevice::statusPolls() const
{
    std::lock_guard<std::mutex> lock(fakeMutex_);
    return statusPolls_;
}

QByteArray FakeNetDevice::talkData() const
{
    std::lock_guard<std::mutex> lock(fakeMutex_);
    return talkData_;
}

int FakeNetDevice::talkStarts() const
{
    std::lock_guard<std::mutex> lock(fakeMutex_);
    return talkStarts_;
}

// Queued answers come first and are used up by switch-on calls alone. With a failure and then
// RetSuccess queued, the first switch-on fails and leaves the stream off, the second turns it on,
// and a third gets RetNothingToDo. An index out of range is refused without being recorded.
KRetError FakeNetDevice::enableMediaTransmit(int channel, int stream, bool enable)
{
    const int index = indexOf(channel, stream);
    if (index < 0 || index >= getStreamSlotCount())
        return RetInvalidParam;
    const bool on = getStreamEnabled(index);
    KRetError result = RetSuccess;
    {
        std::lock_guard<std::mutex> lock(fakeMutex_);
        if (enable && !mediaOnResults_.empty()) {
            result = mediaOnResults_.front();
            mediaOnResults_.pop_front();
        } else if (on == enable) {
            result = RetNothingToDo;
        }
        mediaCalls_.push_back({channel, stream, enable, result});
    }
    if (result == RetSuccess)
        setStreamEnabled(index, enable);
    // Empties the buffer whenever the stream ends up off, after a failed switch-on as well as a
    // switch-off, so old frames do not show up at the next start. A failed switch-on of a running
    // stream keeps its frames.
    if (!getStreamEnabled(index))
        resetStreamBuf(index);
    return result;
}

// Counts the request and answers; a test that wants a key frame to follow has to feed it.
KRetError FakeNetDevice::requestVideoIFrame(int, int)
{
    std::lock_guard<std::mutex> lock(fakeMutex_);
    ++iFrameRequests_;
    return iFrameResult_;
}

// Attempts are counted even when the scripted result is a failure.
KRetError FakeNetDevice::startTalk(int)
{
    std::lock_guard<std::mutex> lock(fakeMutex_);
    ++talkStarts_;
    return startTalkResult_;
}

KRetError FakeNetDevice::stopTalk(int)
{
    return RetSuccess;
}

// Joins the blocks into one byte string, so block borders are not kept. Null or empty data adds
// nothing and still succeeds.
KRetError FakeNetDevice::sendTalkData(int, char *data, int length)
{
    std::lock_guard<std::mutex> lock(fakeMutex_);
    if (data && length > 0)
        talkData_.append(data, length);
    return RetSuccess;
}

// One scripted status serves all channels and streams.
KChannelStatus FakeNetDevice::getStreamStatus(int, int)
{
    std::lock_guard<std::mutex> lock(fakeMutex_);
    ++statusPolls_;
    return streamStatus_;
}
