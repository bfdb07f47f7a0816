// Live media switching, key-frame requests and talk-back on the MERC
// command connection, and the live stream descriptions the device sends.

#include "merc_device_impl.h"

#include <algorithm>
#include <mutex>

#include "camwire_log.h"
#include "kmessage_parse.h"
#include "knetsdk_impl.h"
#include "merc.h"

// Live media control for one device: callers switch streams on and off, ask for key frames and run
// talk-back, while the device's stream descriptions come back through handleLiveSdp. Switching
// works on a table of stream slots that records what is wanted. The slot is flipped under the
// mutex, the libmerc call follows with the lock released, and a refused start flips the slot back.
// A stream that ends up off has its buffer reset. Talk-back goes through the shared request guard
// and keeps no state here.
KRetError MERCDeviceImpl::enableMediaTransmit(int channel, int stream, bool enable)
{
    if (!KNetSdkImpl::instance()->isInited()) {
        CW_LOG_WARNING("(mcdvipl) sdk not inited");
        return RetNotInited;
    }
    void *handle = getConnectHandle();
    if (handle == nullptr) {
        CW_LOG_ERROR("(mcdvipl) handle is null");
        return RetNotConnected;
    }
    const QString ip = addressText();
    long long index = -1;
    {
        // Test and switch in one step, so two callers cannot both start
        // the same stream.
        std::lock_guard<std::mutex> locker(mutex);
        // Slots lie channel after channel: with 3 streams per channel, channel 1 and stream 2 give
        // 2 + 1 * 3 = 5. The sum is done in 64 bits so large arguments cannot overflow, and a
        // negative argument leaves the index at -1, which the range test below rejects.
        if (channel >= 0 && stream >= 0)
            index = static_cast<long long>(stream) +
                    static_cast<long long>(channel) * static_cast<long long>(userData.StreamNumPerChannel);
        if (index < 0 || static_cast<unsigned long long>(index) >= streamSlots.size()) {
            const std::size_t count = streamSlots.size();
            CW_LOG_ERROR("(mcdvipl) live [%s] ch=%d, stream=%d: index %lld outside %zu streams", qUtf8Printable(ip),
                         channel, stream, index, count);
            return RetInvalidParam;
        }
        StreamSlot &slot = streamSlots[static_cast<std::size_t>(index)];
        // A repeated switch sends nothing to the device. The caller gets RetNothingToDo and can
        // tell it from a switch that was carried out.
        if (slot.enabled == enable)
            return RetNothingToDo;
        slot.enabled = enable;
    }
    bool nowEnabled = enable;
    KRetError answer = RetSuccess;
    if (enable) {
        CW_LOG_DEBUG("(mcdvipl) live start [%s:%d]", qUtf8Printable(ip), stream);
        const int result = merc_live_start(handle, static_cast<uint8_t>(channel), static_cast<uint8_t>(stream));
        if (result != MERC_RET_OK) {
            // Undo the early switch, or the next attempt to start this stream would be answered
            // with RetNothingToDo and never reach the device.
            setStreamEnabled(static_cast<int>(index), false);
            nowEnabled = false;
            CW_LOG_ERROR("(mcdvipl) live start [%s:%d] err %d", qUtf8Printable(ip), stream, result);
            // The caller tells the user why the picture stays black: a
            // camera at its stream limit is a state of its own.
            answer = result == MERC_RET_REFUSED ? RetRefused : RetDeviceError;
        }
    } else {
        CW_LOG_DEBUG("(mcdvipl) live stop [%s:%d]", qUtf8Printable(ip), stream);
        const int result = merc_live_stop(handle, static_cast<uint8_t>(channel), static_cast<uint8_t>(stream));
        // A failed stop is logged and nothing more: the slot stays off and the caller still gets
        // RetSuccess.
        if (result != MERC_RET_OK)
            CW_LOG_ERROR("(mcdvipl) live stop [%s:%d] err %d", qUtf8Printable(ip), stream, result);
    }
    // Reached after a stop and after a refused start, so data left from this run is not mixed into
    // the next one. A stream that is now running keeps its buffer.
    if (!nowEnabled)
        resetStreamBuf(static_cast<int>(index));
    return answer;
}

// Asks the device for a key frame on one live stream. The slot table is not consulted, so the
// request goes out whether or not this object has the stream switched on.
KRetError MERCDeviceImpl::requestVideoIFrame(int channel, int stream)
{
    if (!KNetSdkImpl::instance()->isInited()) {
        CW_LOG_WARNING("(mcdvipl) sdk not inited");
        return RetNotInited;
    }
    void *handle = getConnectHandle();
    const KChannelStatus status = getConnectStatus();
    // Negative numbers are caught here because the casts to uint8_t below would turn -1 into
    // channel 255. They share the RetNotConnected answer with a missing connection; the log line
    // shows which value was at fault.
    if (handle == nullptr || channel < 0 || stream < 0 || status != ChannelConnected) {
        CW_LOG_ERROR("(mcdvipl) handle=%p, ch=%d, stream=%d, status=%d", handle, channel, stream,
                     static_cast<int>(status));
        return RetNotConnected;
    }
    CW_LOG_DEBUG("(mcdvipl) live request iframe [%s:%d]", qUtf8Printable(addressText()), stream);
    const int result = merc_live_request_iframe(handle, static_cast<uint8_t>(channel), static_cast<uint8_t>(stream));
    if (result != MERC_RET_OK) {
        CW_LOG_ERROR("(mcdvipl) request i frame failed err %d", result);
        return RetDeviceError;
    }
    return RetSuccess;
}

// Makes the guarded call itself instead of using runRequest, which folds each refusal into
// RetDeviceError. Here a busy talk channel has to reach the caller as RetTalkBusy.
KRetError MERCDeviceImpl::startTalk(int channel)
{
    void *handle = nullptr;
    const KRetError guard = requestGuard(handle);
    if (guard != RetSuccess)
        return guard;
    CW_LOG_DEBUG("(mcdvipl) talk start %s", qUtf8Printable(addressText()));
    const int result = merc_talk_start(handle, static_cast<uint8_t>(channel));
    if (result != MERC_RET_OK) {
        CW_LOG_ERROR("(mcdvipl) talk start err %d", result);
        return result == MERC_RET_TALK_BUSY ? RetTalkBusy : RetDeviceError;
    }
    return RetSuccess;
}

KRetError MERCDeviceImpl::stopTalk(int channel)
{
    const QString ip = addressText();
    // Capturing the address by reference is sound because runRequest calls the lambda before it
    // returns and does not keep it.
    return runRequest("talk stop err ", [channel, &ip](void *handle) {
        CW_LOG_DEBUG("(mcdvipl) talk stop %s", qUtf8Printable(ip));
        return merc_talk_stop(handle, static_cast<uint8_t>(channel));
    });
}

// Passes one block of talk data to libmerc through the common guard. The buffer stays the caller's
// and has to be valid until this returns.
KRetError MERCDeviceImpl::sendTalkData(int channel, char *data, int length)
{
    return runRequest("talk send data err ", [channel, data, length](void *handle) {
        // A negative length reaches libmerc as 0, which it refuses.
        return merc_talk_send_data(handle, static_cast<uint8_t>(channel), data,
                                   length > 0 ? static_cast<uint32_t>(length) : 0u);
    });
}

// Turns a stream description from the device into codec settings for that channel and stream. An
// empty, unparsable or out-of-range description returns early and leaves the stored codec
// information unchanged.
void MERCDeviceImpl::handleLiveSdp(unsigned channel, unsigned stream, const unsigned char *sdp, unsigned length)
{
    const char *text = reinterpret_cast<const char *>(sdp);
    // The description carries no terminator: it is read by its length only.
    const int readable = sdp == nullptr ? 0 : static_cast<int>(std::min<unsigned>(length, 0x7fffffffu));
    // A null description is logged as an empty text, so the escaping gets a valid pointer in that
    // case too.
    CW_LOG_DEBUG("(mcdvipl) live sdp: %s, len: %u",
                 qUtf8Printable(camwire::escapeForLog(readable > 0 ? text : "", static_cast<std::size_t>(readable))),
                 length);
    // Defaults for whatever the parser does not fill in: no codec for video or audio, and one
    // audio channel.
    KVideoEncPara video;
    KAudioEncPara audio;
    video.codec = AVCodecNone;
    audio.codec = AVCodecNone;
    audio.channelCount = 1;
    if (readable <= 0 || KMessageParse::parseLiveSdp(text, readable, video, audio) != 0)
        return;
    // setCodecInfo takes int, and a number above 2147483647 would not fit it.
    if (channel > 0x7fffffffu || stream > 0x7fffffffu)
        return;
    setCodecInfo(static_cast<int>(channel), static_cast<int>(stream), video, audio);
}
