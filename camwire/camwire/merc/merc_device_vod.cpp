// Playback and download control of a MERC device: one playback session and
// one download session per device, each with a frame queue per channel.
// Session ids come from one counter and are never reused while the device
// lives; the frame handlers match incoming frames against them.

#include "merc_device_impl.h"

#include "camwire_log.h"
#include "kmessage_parse.h"
#include "knetsdk_impl.h"
#include "merc.h"

namespace
{

// A playback or download queue holds 2 MiB of frames.
constexpr int kVodRingSize = 2 * 1024 * 1024;

} // namespace

// Starts playback or a download, which differ in their slots, session id and libmerc call. The
// order matters: the request is checked and built first, then the queue is emptied, the slot
// marked and the new id stored, and only then is the device asked. Frames that arrive early thus
// find a queue and a matching id. vodLock guards the slots and is not held during libmerc calls.
// Stopping drops the slot's queue, so the next start creates a new one.
KRetError MERCDeviceImpl::startVodSession(bool download, unsigned channel, const char *buildFailText,
                                          const char *failText, const BodyBuilder &build)
{
    if (!KNetSdkImpl::instance()->isInited()) {
        CW_LOG_WARNING("(mcdvipl) sdk not inited");
        return RetNotInited;
    }
    // Checked before the slots are indexed and before the number is narrowed to uint8_t, where 256
    // would become channel 0.
    if (channel >= vodChannels) {
        CW_LOG_ERROR("(mcdvipl) %s channel %u outside %zu channels", download ? "vod dl start" : "vod start", channel,
                     vodChannels);
        return RetInvalidParam;
    }
    // A second start of a running playback is turned away here. A download goes on instead and
    // replaces the one that is running.
    if (!download) {
        std::lock_guard<std::mutex> locker(vodLock);
        if (vodSlots[channel].started) {
            CW_LOG_WARNING("(mcdvipl) vod already start");
            return RetNothingToDo;
        }
    }
    void *handle = nullptr;
    char body[KMessageParse::kBodyBufferSize];
    int length = 0;
    // Comes before the running download is ended, so a request that cannot be built or sent does
    // not cost the user that download.
    const KRetError ready = guardAndBuild(handle, buildFailText, build, body, static_cast<int>(sizeof body), length);
    if (ready != RetSuccess)
        return ready;
    if (download) {
        // The device keeps one download id: a download left running would
        // go on sending frames that no queue takes.
        const KRetError ended = endRunningDownload(handle);
        if (ended != RetSuccess)
            return ended;
    }

    // A second owner of the queue: it stays alive for the reset below even if a stop on another
    // thread drops the slot's reference.
    std::shared_ptr<StreamFrameQueue> queue;
    {
        std::lock_guard<std::mutex> locker(vodLock);
        VodSlot &slot = (download ? vodDLSlots : vodSlots)[channel];
        // A queue left by a start that failed is used again; after a stop the slot is empty and
        // gets a new one.
        if (!slot.queue) {
            auto created = std::make_shared<StreamFrameQueue>(kVodRingSize);
            // The queue is stored in the slot only when its buffer and semaphore exist, so later
            // code need not test for a half-made one.
            if (!created->isValid() || !created->semaphore()) {
                CW_LOG_ERROR("(mcdvipl) vod ring of channel %u not created", channel);
                return RetFailed;
            }
            slot.queue = created;
        }
        queue = slot.queue;
    }
    // Frames of an earlier session must not reach the new reader.
    queue->reset();
    {
        std::lock_guard<std::mutex> locker(vodLock);
        (download ? vodDLSlots : vodSlots)[channel].started = true;
    }
    // fetch_add returns the value before the addition: with the counter at 4 the session gets id
    // 5. Playback and downloads draw from the same counter, so their ids differ, and 0 is what the
    // stop methods store for no session.
    const uint32_t id = vodSessionCounter.fetch_add(1) + 1;
    (download ? vodDLSessionId : vodSessionId).store(id);

    // Undoes the mark when the device refuses. Without it a failed playback start would block the
    // next one with RetNothingToDo.
    const auto clearStarted = [&] {
        std::lock_guard<std::mutex> locker(vodLock);
        (download ? vodDLSlots : vodSlots)[channel].started = false;
    };
    const uint8_t ch = static_cast<uint8_t>(channel);
    int result = download ? merc_vod_download_start(handle, ch, id, body, static_cast<uint32_t>(length))
                          : merc_vod_start(handle, ch, id, body, static_cast<uint32_t>(length));
    if (result != MERC_RET_OK) {
        clearStarted();
        CW_LOG_ERROR("(mcdvipl) %s%d", failText, result);
        // RetRefused keeps a refusal by the device apart from other errors, as the live start
        // does.
        return result == MERC_RET_REFUSED ? RetRefused : RetDeviceError;
    }
    result = merc_vod_resume(handle, ch, id);
    if (result != MERC_RET_OK) {
        clearStarted();
        CW_LOG_ERROR("(mcdvipl) vod resume err %d", result);
        // The start was accepted and only the resume failed, so the session is open on the device
        // and has to be closed there. The result is not looked at, since the caller gets an error
        // either way.
        if (download)
            merc_vod_download_stop(handle, ch, id);
        else
            merc_vod_stop(handle, ch, id);
        return RetDeviceError;
    }
    return RetSuccess;
}

KRetError MERCDeviceImpl::vodStart(unsigned channel, const VodStartPara &para)
{
    return startVodSession(false, channel, "build vod start err ", "vod start err ", [&para](char *buffer, int size) {
        return KMessageParse::buildVodStart(para, buffer, size);
    });
}

KRetError MERCDeviceImpl::vodDownloadStart(unsigned channel, const VodDownloadPara &para)
{
    return startVodSession(
        true, channel, "build vod dl start err ", "vod dl start err ",
        [&para](char *buffer, int size) { return KMessageParse::buildVodDownload(para, buffer, size); });
}

// Ends playback on this side even when the device reports an error, unlike a download, which stays
// in place in that case.
KRetError MERCDeviceImpl::vodStop(unsigned channel)
{
    void *handle = nullptr;
    const KRetError guard = requestGuard(handle);
    if (guard != RetSuccess)
        return guard;
    {
        std::lock_guard<std::mutex> locker(vodLock);
        // A channel out of range and one that is not playing give the same answer, and nothing is
        // sent. The range test must stand first, as it protects the index.
        if (channel >= vodChannels || !vodSlots[channel].started)
            return RetNotConnected;
    }
    const int result = merc_vod_stop(handle, static_cast<uint8_t>(channel), vodSessionId.load());
    // The session is over whatever the device answered.
    vodSessionId.store(0);
    {
        std::lock_guard<std::mutex> locker(vodLock);
        // Drops the slot's reference only; a reader that still holds the queue keeps it alive.
        vodSlots[channel].queue.reset();
        vodSlots[channel].started = false;
    }
    if (result != MERC_RET_OK) {
        CW_LOG_ERROR("(mcdvipl) vod stop err %d", result);
        return RetDeviceError;
    }
    return RetSuccess;
}

KRetError MERCDeviceImpl::vodDownloadStop(unsigned channel)
{
    if (!KNetSdkImpl::instance()->isInited()) {
        CW_LOG_WARNING("(mcdvipl) sdk not inited");
        return RetNotInited;
    }
    if (channel >= vodChannels) {
        CW_LOG_ERROR("(mcdvipl) vod dl stop channel %u outside %zu channels", channel, vodChannels);
        return RetInvalidParam;
    }
    void *handle = nullptr;
    const KRetError guard = requestGuard(handle);
    if (guard != RetSuccess)
        return guard;
    // The guard has supplied the handle and the channel was checked above, as stopDownload indexes
    // the slots without a test of its own.
    return stopDownload(handle, channel);
}

// Shared by the public stop and by a new start that replaces a running download. The slot and id
// are cleared only after the device has agreed. vodLock must not be held by the caller, because it
// is taken here and is not recursive.
KRetError MERCDeviceImpl::stopDownload(void *handle, unsigned channel)
{
    const int result = merc_vod_download_stop(handle, static_cast<uint8_t>(channel), vodDLSessionId.load());
    if (result != MERC_RET_OK) {
        // The device goes on sending: the download stays as it is.
        CW_LOG_ERROR("(mcdvipl) vod dl stop err %d", result);
        return RetDeviceError;
    }
    vodDLSessionId.store(0);
    std::lock_guard<std::mutex> locker(vodLock);
    vodDLSlots[channel].queue.reset();
    vodDLSlots[channel].started = false;
    return RetSuccess;
}

// Finds the first download marked as started and stops it. It must run before the new session id
// is stored, since stopDownload sends the stored id and would otherwise name the wrong session.
// With nothing running it returns RetSuccess.
KRetError MERCDeviceImpl::endRunningDownload(void *handle)
{
    unsigned running = 0;
    bool found = false;
    {
        std::lock_guard<std::mutex> locker(vodLock);
        // The loop ends as soon as a slot is found, so the channel number is not overwritten: with
        // slot 2 started, the third pass stores 2 and the condition then fails.
        for (std::size_t channel = 0; channel < vodDLSlots.size() && !found; ++channel) {
            found = vodDLSlots[channel].started;
            running = static_cast<unsigned>(channel);
        }
    }
    // Called after the lock's block has closed, because stopDownload locks vodLock itself.
    return found ? stopDownload(handle, running) : RetSuccess;
}

// Pauses the playback session. The id is read inside the lambda, after the guard has passed, so it
// is the one current when the request is made.
KRetError MERCDeviceImpl::vodPause(unsigned channel)
{
    return runRequest("vod pause err ", [this, channel](void *handle) {
        return merc_vod_pause(handle, static_cast<uint8_t>(channel), vodSessionId.load());
    });
}

KRetError MERCDeviceImpl::vodResume(unsigned channel)
{
    return runRequest("vod resume err ", [this, channel](void *handle) {
        return merc_vod_resume(handle, static_cast<uint8_t>(channel), vodSessionId.load());
    });
}

// The counterpart of sendSetting for a playback session: the call also takes the caller's channel
// and the current session id. It uses the playback id, so it does not act on a download.
KRetError MERCDeviceImpl::vodSessionSetting(const char *buildFailText, const char *failText, unsigned channel,
                                            const BodyBuilder &build,
                                            int (*call)(void *, uint8_t, uint32_t, const char *, uint32_t))
{
    void *handle = nullptr;
    char body[KMessageParse::kBodyBufferSize];
    int length = 0;
    const KRetError ready = guardAndBuild(handle, buildFailText, build, body, static_cast<int>(sizeof body), length);
    if (ready != RetSuccess)
        return ready;
    const int result =
        call(handle, static_cast<uint8_t>(channel), vodSessionId.load(), body, static_cast<uint32_t>(length));
    if (result != MERC_RET_OK) {
        CW_LOG_ERROR("(mcdvipl) %s%d", failText, result);
        return RetDeviceError;
    }
    return RetSuccess;
}

KRetError MERCDeviceImpl::vodSeek(unsigned channel, const QDateTime &time)
{
    return vodSessionSetting(
        "mc build vod seek err ", "vod seek err ", channel,
        [&time](char *buffer, int size) { return KMessageParse::buildVodSeek(time, buffer, size); }, &merc_vod_seek);
}

// The speed is captured by value and given to the builder as it is; a value the builder refuses
// comes back as RetBuildFailed with nothing sent.
KRetError MERCDeviceImpl::vodSetSpeed(unsigned channel, int speed)
{
    return vodSessionSetting(
        "build vod speed err ", "build vod set speed err ", channel,
        [speed](char *buffer, int size) { return KMessageParse::buildVodSetSpeed(speed, buffer, size); },
        &merc_vod_set_speed);
}
