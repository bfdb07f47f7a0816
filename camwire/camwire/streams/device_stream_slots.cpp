// The stream slots of a device: frame writers (library callback threads),
// the frame reader (the stream threads of the audio and video library) and
// the slot accessors. The device mutex guards the slot fields only; a queue
// is used outside it, so the mutex is never held while a ring is locked or a
// reader waits.

#include "device_abstract.h"

#include <atomic>
#include <climits>

#include <mutex>

#include "camwire_log.h"
#include "sync/plat_semaphore.h"

namespace
{

// Log lines about callbacks for an unknown stream handle: only the first few
// of each kind are written, a reconnecting library would flood the log.
constexpr int kLoggedHandleMisses = 4;
std::atomic<int> g_videoHandleMisses{0};
std::atomic<int> g_audioHandleMisses{0};
std::atomic<int> g_codecHandleMisses{0};

void logHandleMiss(std::atomic<int> &misses, void *handle)
{
    // fetch_add returns the count before the addition, so the first four misses see 0 to 3 and are
    // logged, while the fifth sees 4 and stays silent. Being one atomic step, it needs no lock
    // when several callbacks miss at once.
    if (misses.fetch_add(1) < kLoggedHandleMisses)
        CW_LOG_ERROR("(dvastt) can not find handle %p", handle);
}

// Slot index of a channel and stream; 64-bit so that numbers from the
// network cannot overflow.
long long slotIndex(int channel, int stream, int perChannel)
{
    // Slots lie channel by channel: with 3 streams per channel, channel 2 stream 1 gives 1 + 2 * 3
    // = 7. The result may still be negative or past the end, so callers check the range before
    // they index with it.
    return static_cast<long long>(stream) + static_cast<long long>(channel) * perChannel;
}

} // namespace

int DeviceAbstract::getAudioBitWidth(int code)
{
    // The `::` picks the free function from kframe_header.cpp; without it the method would call
    // itself without end.
    return ::getAudioBitWidth(code);
}

// Returns the first slot with this handle, or -1. It locks the mutex itself, so a caller must not
// hold it. The index is only a snapshot: the callbacks check the bounds again under a new lock
// before they use it.
int DeviceAbstract::findStreamIndex(void *handle) const
{
    // A null would otherwise match the first slot whose handle is null and send the data there.
    if (!handle)
        return -1;
    std::unique_lock<std::mutex> locker(mutex);
    for (std::size_t i = 0; i < streamSlots.size(); ++i)
        if (streamSlots[i].handle == handle)
            return static_cast<int>(i);
    return -1;
}

// The pointer is used after the mutex is released but the slot keeps the ownership, so it is good
// only as long as the slot holds that queue. Null means a bad index, which is logged, or a slot
// without a queue, which is not.
StreamFrameQueue *DeviceAbstract::queueAt(int index) const
{
    std::unique_lock<std::mutex> locker(mutex);
    if (index < 0 || static_cast<std::size_t>(index) >= streamSlots.size()) {
        CW_LOG_ERROR("(dvastt) index=%d, size=%zu", index, streamSlots.size());
        return nullptr;
    }
    return streamSlots[static_cast<std::size_t>(index)].queue.get();
}

int DeviceAbstract::getStreamSlotCount() const
{
    std::unique_lock<std::mutex> locker(mutex);
    return static_cast<int>(streamSlots.size());
}

void *DeviceAbstract::getStreamHandle(int index) const
{
    std::unique_lock<std::mutex> locker(mutex);
    if (index < 0 || static_cast<std::size_t>(index) >= streamSlots.size()) {
        CW_LOG_ERROR("(dvastt) index = %d, size = %zu", index, streamSlots.size());
        return nullptr;
    }
    return streamSlots[static_cast<std::size_t>(index)].handle;
}

void DeviceAbstract::setStreamHandle(int index, void *handle)
{
    std::unique_lock<std::mutex> locker(mutex);
    if (index < 0 || static_cast<std::size_t>(index) >= streamSlots.size()) {
        CW_LOG_ERROR("(dvastt) index = %d, size = %zu", index, streamSlots.size());
        return;
    }
    streamSlots[static_cast<std::size_t>(index)].handle = handle;
}

ring_buffer_s *DeviceAbstract::getStreamBuf(int index) const
{
    StreamFrameQueue *queue = queueAt(index);
    return queue ? queue->ring() : nullptr;
}

plat::Semaphore *DeviceAbstract::getFrameSemaphore(int index) const
{
    StreamFrameQueue *queue = queueAt(index);
    return queue ? queue->semaphore() : nullptr;
}

bool DeviceAbstract::getStreamEnabled(int index) const
{
    std::unique_lock<std::mutex> locker(mutex);
    if (index < 0 || static_cast<std::size_t>(index) >= streamSlots.size()) {
        CW_LOG_ERROR("(dvastt) index=%d, size=%zu", index, streamSlots.size());
        return false;
    }
    return streamSlots[static_cast<std::size_t>(index)].enabled;
}

// The frame callbacks test this flag under the mutex and then release it, so a frame already past
// the test is still queued. Frames queued earlier stay until they are read or the queue is reset.
void DeviceAbstract::setStreamEnabled(int index, bool enabled)
{
    std::unique_lock<std::mutex> locker(mutex);
    if (index < 0 || static_cast<std::size_t>(index) >= streamSlots.size()) {
        CW_LOG_ERROR("(dvastt) index=%d, size=%zu", index, streamSlots.size());
        return;
    }
    streamSlots[static_cast<std::size_t>(index)].enabled = enabled;
}

void DeviceAbstract::setStreamStatus(int index, KChannelStatus status)
{
    std::unique_lock<std::mutex> locker(mutex);
    // Callers find the index by handle; a bad one is ignored, not written.
    if (index < 0 || static_cast<std::size_t>(index) >= streamSlots.size()) {
        CW_LOG_ERROR("(dvastt) index = %d, size = %zu", index, streamSlots.size());
        return;
    }
    streamSlots[static_cast<std::size_t>(index)].status = status;
}

// Does nothing for a bad index or a slot without a queue. The device mutex is already free when
// reset() runs, because reset() may have to wait for a frame that is being copied in or out.
void DeviceAbstract::resetStreamBuf(int index)
{
    if (StreamFrameQueue *queue = queueAt(index))
        queue->reset();
}

// Both codec records are copied under one lock, so the pair belongs together even while
// setCodecInfo or onCodecChanged runs. On a bad index the outputs are left untouched.
KRetError DeviceAbstract::getCodecInfo(int channel, int stream, KVideoEncPara &video, KAudioEncPara &audio) const
{
    std::unique_lock<std::mutex> locker(mutex);
    const long long index = slotIndex(channel, stream, streamsPerChannel);
    if (index < 0 || static_cast<unsigned long long>(index) >= streamSlots.size()) {
        CW_LOG_ERROR("(dvastt) index: %lld, size: %zu", index, streamSlots.size());
        return RetInvalidParam;
    }
    const StreamSlot &slot = streamSlots[static_cast<std::size_t>(index)];
    video = slot.videoCodec;
    audio = slot.audioCodec;
    return RetSuccess;
}

KRetError DeviceAbstract::setCodecInfo(int channel, int stream, const KVideoEncPara &video, const KAudioEncPara &audio)
{
    std::unique_lock<std::mutex> locker(mutex);
    const long long index = slotIndex(channel, stream, streamsPerChannel);
    if (index < 0 || static_cast<unsigned long long>(index) >= streamSlots.size()) {
        CW_LOG_ERROR("(dvastt) index: %lld, size: %zu", index, streamSlots.size());
        return RetInvalidParam;
    }
    StreamSlot &slot = streamSlots[static_cast<std::size_t>(index)];
    slot.videoCodec = video;
    slot.audioCodec = audio;
    return RetSuccess;
}

// A `stream` of 0 or more is taken as the slot index itself, with no channel in the sum; only a
// negative one makes the handle decide.
void DeviceAbstract::onCodecChanged(void *handle, const KVideoEncPara &video, const KAudioEncPara &audio, int stream)
{
    int index = stream;
    if (stream < 0) {
        index = findStreamIndex(handle);
        if (index < 0) {
            logHandleMiss(g_codecHandleMisses, handle);
            return;
        }
    }
    std::unique_lock<std::mutex> locker(mutex);
    // No test for a negative index: both ways to get here leave it at 0 or above. The lock is
    // taken only now because findStreamIndex takes it too.
    if (static_cast<std::size_t>(index) >= streamSlots.size() || !streamSlots[static_cast<std::size_t>(index)].queue) {
        locker.unlock();
        CW_LOG_ERROR("(dvastt) index %d buf is null", index);
        return;
    }
    StreamSlot &slot = streamSlots[static_cast<std::size_t>(index)];
    slot.videoCodec = video;
    slot.audioCodec = audio;
}

void DeviceAbstract::onLiveVideoData(void *handle, int channel, int stream, KVideoFrame *frame)
{
    long long index = -1;
    if (channel < 0 || stream < 0) {
        index = findStreamIndex(handle);
        if (index < 0) {
            logHandleMiss(g_videoHandleMisses, handle);
            return;
        }
    }

    std::unique_lock<std::mutex> locker(mutex);
    // Still -1 means that both numbers were given. The factor is read under the mutex, which is
    // why the sum is not done earlier.
    if (index < 0)
        index = slotIndex(channel, stream, userData.StreamNumPerChannel);
    const std::size_t count = streamSlots.size();
    if (index < 0 || static_cast<unsigned long long>(index) >= count) {
        locker.unlock();
        CW_LOG_ERROR("(dvastt) index = %lld, size = %zu", index, count);
        return;
    }
    const StreamSlot &slot = streamSlots[static_cast<std::size_t>(index)];
    const QString ip = connectIp;
    if (!slot.enabled) {
        // Copied out, like the address above, because `slot` refers into streamSlots and must not
        // be touched once the mutex is free for the logging.
        void *slotHandle = slot.handle;
        locker.unlock();
        CW_LOG_DEBUG("(dvastt) invalid video data: video disabled(%p)[index%lld] %s", slotHandle, index,
                     qUtf8Printable(ip));
        return;
    }
    StreamFrameQueue *queue = slot.queue.get();
    locker.unlock();

    if (!queue || !frame) {
        CW_LOG_ERROR("(dvastt) [%s:%lld] buf is null", qUtf8Printable(ip), index);
        return;
    }
    // The put copies header and payload into the ring before it returns. On Full nothing has been
    // written: the new frame is lost and the older ones stay.
    switch (queue->putVideoFrame(*frame)) {
    case StreamFrameQueue::PutResult::Queued:
        break;
    case StreamFrameQueue::PutResult::Full:
        CW_LOG_ERROR("(dvastt) [%s:%lld]video buf is full", qUtf8Printable(ip), index);
        break;
    case StreamFrameQueue::PutResult::NoBuffer:
        CW_LOG_ERROR("(dvastt) [%s:%lld] buf is null", qUtf8Printable(ip), index);
        break;
    case StreamFrameQueue::PutResult::InvalidFrame:
        CW_LOG_ERROR("(dvastt) [%s:%lld] video frame of %u bytes without data", qUtf8Printable(ip), index,
                     frame->length);
        break;
    }
}

void DeviceAbstract::onLiveAudioData(void *handle, int channel, int stream, KAudioFrame *frame)
{
    long long index = -1;
    if (channel < 0 || stream < 0) {
        index = findStreamIndex(handle);
        if (index < 0) {
            logHandleMiss(g_audioHandleMisses, handle);
            return;
        }
    } else {
        // The scope ends before handleAudioDataImpl and getStreamSlotCount, which lock the same
        // mutex.
        std::unique_lock<std::mutex> locker(mutex);
        index = slotIndex(channel, stream, userData.StreamNumPerChannel);
    }
    // Tested before the cast to int, which could turn a larger value into some valid-looking
    // index.
    if (index < 0 || index > INT_MAX) {
        CW_LOG_ERROR("(dvastt) index = %lld, size = %d", index, getStreamSlotCount());
        return;
    }
    handleAudioDataImpl(static_cast<int>(index), frame);
}

// Audio that names only a channel goes to each enabled stream of it, as a copy of its own in every
// queue. With 2 streams per channel, channel 1 feeds slots 2 and 3; with just 3 slots the loop
// ends after slot 2.
void DeviceAbstract::onLiveAudioData(void *, int channel, KAudioFrame *frame)
{
    int perChannel = 0;
    int slotCount = 0;
    {
        std::unique_lock<std::mutex> locker(mutex);
        perChannel = userData.StreamNumPerChannel;
        slotCount = static_cast<int>(streamSlots.size());
    }
    // The count comes from the search record: never walk past the slots.
    for (int i = 0; i < perChannel && i < slotCount; ++i) {
        const long long index = slotIndex(channel, i, perChannel);
        if (index < 0 || index >= slotCount)
            break;
        bool enabled = false;
        {
            std::unique_lock<std::mutex> locker(mutex);
            enabled = streamSlots[static_cast<std::size_t>(index)].enabled;
        }
        // Called with the mutex free because it locks again; it also tests the flag once more.
        if (enabled)
            handleAudioDataImpl(static_cast<int>(index), frame);
    }
}

void DeviceAbstract::handleAudioDataImpl(int index, KAudioFrame *frame)
{
    std::unique_lock<std::mutex> locker(mutex);
    const std::size_t count = streamSlots.size();
    if (index < 0 || static_cast<std::size_t>(index) >= count) {
        locker.unlock();
        CW_LOG_ERROR("(dvastt) index = %d, size = %zu", index, count);
        return;
    }
    const StreamSlot &slot = streamSlots[static_cast<std::size_t>(index)];
    // Silent here, while disabled video writes a debug line; the lock's destructor frees the
    // mutex.
    if (!slot.enabled)
        return;
    StreamFrameQueue *queue = slot.queue.get();
    const QString ip = connectIp;
    locker.unlock();

    if (!queue || !frame) {
        CW_LOG_ERROR("(dvastt) [%s:%d] buf is null", qUtf8Printable(ip), index);
        return;
    }
    switch (queue->putAudioFrame(*frame)) {
    case StreamFrameQueue::PutResult::Queued:
        break;
    case StreamFrameQueue::PutResult::Full:
        CW_LOG_ERROR("(dvastt) [%s:%d] audio buf is full", qUtf8Printable(ip), index);
        break;
    case StreamFrameQueue::PutResult::NoBuffer:
        CW_LOG_ERROR("(dvastt) [%s:%d] buf is null", qUtf8Printable(ip), index);
        break;
    case StreamFrameQueue::PutResult::InvalidFrame:
        CW_LOG_ERROR("(dvastt) [%s:%d] audio frame of %u bytes without data", qUtf8Printable(ip), index, frame->length);
        break;
    }
}

// Takes status, address and queue under the mutex, then waits on the queue without it, so
// callbacks and accessors go on during a long wait. The buffer size is checked by the queue, which
// needs at least the 56 header bytes.
KRetError DeviceAbstract::readFrame(int channel, int stream, KFrameHeader *frame, std::size_t bufferSize, int timeoutMs)
{
    if (!frame) {
        CW_LOG_ERROR("(dvastt) frame is null");
        return RetInvalidParam;
    }
    KChannelStatus status = ChannelInit;
    StreamFrameQueue *queue = nullptr;
    QString ip;
    long long index = -1;
    {
        std::unique_lock<std::mutex> locker(mutex);
        index = slotIndex(channel, stream, userData.StreamNumPerChannel);
        status = connectStatusLocked();
        ip = connectIp;
        // A bad index leaves the queue null and so ends as RetNoStreamBuffer, but only on a
        // connected device: the status is tested first.
        if (index >= 0 && static_cast<unsigned long long>(index) < streamSlots.size())
            queue = streamSlots[static_cast<std::size_t>(index)].queue.get();
    }
    // The device status decides, not the stream's own status.
    if (status != ChannelConnected) {
        CW_LOG_ERROR("(dvastt) connect status : %d", static_cast<int>(status));
        return RetStreamNotConnected;
    }
    if (!queue || !queue->isValid()) {
        CW_LOG_ERROR("(dvastt) index%lld buf or semap is invalid", index);
        return RetNoStreamBuffer;
    }
    const KRetError result = queue->readFrame(frame, bufferSize, timeoutMs);
    // RetTimeout also stands for an interrupted wait, and for an empty queue when timeoutMs is 0
    // or less.
    if (result == RetTimeout)
        CW_LOG_INFO("(dvastt) read [%s:%d] frame timeout(%d ms) ", qUtf8Printable(ip), stream, timeoutMs);
    return result;
}
