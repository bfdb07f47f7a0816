// Playback and download frames of a MERC device: written on libmerc's
// threads into the queue of the session they belong to, read by the audio and
// video library's playback and download threads. Each side takes its own
// reference to the queue under vodLock and uses it after releasing the lock.

#include "merc_device_impl.h"

#include <algorithm>

#include "camwire_log.h"
#include "kmessage_parse.h"

void MERCDeviceImpl::handleVodVideoData(unsigned channel, unsigned session, const KVideoFrame *frame)
{
    queueVodFrame(true, channel, session, frame, nullptr);
}

void MERCDeviceImpl::handleVodAudioData(unsigned channel, unsigned session, const KAudioFrame *frame)
{
    queueVodFrame(false, channel, session, nullptr, frame);
}

// Both callbacks meet here, each passing null for the kind of frame it does not carry. The session
// id picks the playback or the download slots, and the channel picks the slot within them. Nothing
// is returned to libmerc, so a refused frame shows up only in the log.
void MERCDeviceImpl::queueVodFrame(bool video, unsigned channel, unsigned session, const KVideoFrame *videoFrame,
                                   const KAudioFrame *audioFrame)
{
    const char *kind = video ? "video" : "audio";
    // Has to come before the slot lookup, which indexes by channel without a check of its own.
    if (channel >= vodChannels) {
        CW_LOG_ERROR("(mcdvipl) vod %s data invalid channel %u", kind, channel);
        return;
    }
    bool download = false;
    // Playback is compared first, so it would win if both ids were equal. A frame whose session
    // matches neither, such as a late one from a replaced session, is dropped.
    if (session == vodSessionId.load()) {
        download = false;
    } else if (session == vodDLSessionId.load()) {
        download = true;
    } else {
        CW_LOG_ERROR("(mcdvipl) unknown %s vod id %u", kind, session);
        return;
    }
    std::shared_ptr<StreamFrameQueue> queue;
    bool started = false;
    {
        // The flag and the queue are read under one lock so that they describe the same state of
        // the slot. The copied shared_ptr keeps the queue alive if the slot lets go of it after
        // the lock is released.
        std::lock_guard<std::mutex> locker(vodLock);
        const VodSlot &slot = (download ? vodDLSlots : vodSlots)[channel];
        started = slot.started;
        queue = slot.queue;
    }
    const QString ip = addressText();
    // Tested before the null queue, so a frame for a slot that is not started leaves a debug line
    // and no error.
    if (!started) {
        CW_LOG_DEBUG("(mcdvipl) invalid vod %s%s data:[%s:%u]", download ? "dl " : "", kind, qUtf8Printable(ip),
                     channel);
        return;
    }
    if (!queue || (video ? videoFrame == nullptr : audioFrame == nullptr)) {
        CW_LOG_ERROR("(mcdvipl) %s vod %s data buf is null", qUtf8Printable(ip), kind);
        return;
    }
    // Runs outside vodLock, which the record searches and the SDP calls also take, so a slow put
    // does not hold them up. The pointer dereferenced here is the one just checked.
    const StreamFrameQueue::PutResult put =
        video ? queue->putVideoFrame(*videoFrame) : queue->putAudioFrame(*audioFrame);
    if (put != StreamFrameQueue::PutResult::Queued)
        CW_LOG_ERROR("(mcdvipl) %s vod(dl) %s buf is null", qUtf8Printable(ip), kind);
}

KRetError MERCDeviceImpl::readVodOrDLDataImpl(bool download, unsigned channel, KFrameHeader *frame,
                                              std::size_t bufferSize, int timeoutMs)
{
    // Checked once, before the wait. A connection lost while readFrame is waiting shows only in
    // what the queue returns.
    const KChannelStatus status = getConnectStatus();
    if (status != ChannelConnected) {
        CW_LOG_ERROR("(mcdvipl) vod read %sframe connet status %d is invalid", download ? "dl " : "",
                     static_cast<int>(status));
        return RetStreamNotConnected;
    }
    std::shared_ptr<StreamFrameQueue> queue;
    {
        std::lock_guard<std::mutex> locker(vodLock);
        // A channel out of range leaves the queue null and so ends in the same RetInvalidParam as
        // a slot without a queue.
        if (channel < vodChannels)
            queue = (download ? vodDLSlots : vodSlots)[channel].queue;
    }
    const QString ip = addressText();
    if (!queue || frame == nullptr) {
        CW_LOG_ERROR("(mcdvipl) %s vod(dl) data buf is null [%p:%p]", qUtf8Printable(ip),
                     static_cast<void *>(queue.get()), static_cast<void *>(frame));
        return RetInvalidParam;
    }
    const KRetError result = queue->readFrame(frame, bufferSize, timeoutMs);
    switch (result) {
    case RetSuccess:
        // A frame with a header but no payload marks the end of the recording. The caller gets
        // RetEndOfStream though the read itself succeeded.
        return frame->length == 0 ? RetEndOfStream : RetSuccess;
    case RetTimeout:
        CW_LOG_INFO("(mcdvipl) read frame %s timeout %d ms", qUtf8Printable(ip), timeoutMs);
        return RetTimeout;
    case RetNoStreamBuffer:
        return RetInvalidParam;
    default:
        // 7: a frame larger than the caller's buffer (consumed) or a spoilt
        // queue; 2: a buffer smaller than a frame header.
        return result;
    }
}

KRetError MERCDeviceImpl::vodReadFrame(unsigned channel, KFrameHeader *frame, std::size_t bufferSize, int timeoutMs)
{
    return readVodOrDLDataImpl(false, channel, frame, bufferSize, timeoutMs);
}

KRetError MERCDeviceImpl::vodReadDLFrame(unsigned channel, KFrameHeader *frame, std::size_t bufferSize, int timeoutMs)
{
    return readVodOrDLDataImpl(true, channel, frame, bufferSize, timeoutMs);
}

// The text is logged and parsed before the session is compared, but only the description of the
// current download session is kept.
void MERCDeviceImpl::handleVodSdp(unsigned channel, unsigned session, const unsigned char *text, unsigned length)
{
    const char *json = reinterpret_cast<const char *>(text);
    // The parser takes an int, so the length is capped at 2147483647; a larger unsigned value
    // would otherwise turn negative. A null text counts as length 0 and is never read.
    const int readable = text == nullptr ? 0 : static_cast<int>(std::min<unsigned>(length, 0x7fffffffu));
    CW_LOG_DEBUG("(mcdvipl) vod sdp vodID: %u, sdp: %s, len: %u", session,
                 qUtf8Printable(camwire::escapeForLog(readable > 0 ? json : "", static_cast<std::size_t>(readable))),
                 length);
    if (channel >= vodChannels) {
        CW_LOG_ERROR("(mcdvipl) vod sdp invalid channel %u", channel);
        return;
    }
    VodSdp sdp;
    // A description that cannot be parsed leaves the stored one of the channel as it was.
    if (readable <= 0 || KMessageParse::parseVodSdp(json, readable, sdp) != 0)
        return;
    if (session != vodDLSessionId.load())
        return;
    std::lock_guard<std::mutex> locker(vodLock);
    vodDLSdps[channel] = sdp;
}

// Copies what is stored at the moment and does not wait for a description to arrive. RetSuccess
// therefore says only that the channel is valid.
KRetError MERCDeviceImpl::vodGetDownloadSdp(unsigned channel, VodSdp &sdp)
{
    std::lock_guard<std::mutex> locker(vodLock);
    if (channel >= vodChannels) {
        CW_LOG_ERROR("(mcdvipl) vod get dl sdp channel %u", channel);
        return RetInvalidParam;
    }
    sdp = vodDLSdps[channel];
    return RetSuccess;
}
