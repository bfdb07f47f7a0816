// Library callbacks: every one runs on a library thread. The registry lock is
// taken only for the lookup; the action runs without it, while the callback
// holds its own strong reference to the device.

#include "knetsdk_callbacks.h"

#include <QString>

#include "camwire_log.h"
#include "device_abstract.h"
#include "kmessage_parse.h"
#include "knetsdk_impl.h"
#include "type_helper.h"

#ifdef CAMWIRE_HAVE_LOGGER
#include "Logger.h"
#else
#include <QMessageLogger>
#endif

namespace knetsdk_callbacks
{
namespace
{

KNetSdkImpl *sdk()
{
    return KNetSdkImpl::instance();
}

// The user context is a device id carried in a pointer, so it is turned into a key and not
// dereferenced. An id that is not registered gives a null pointer, which callers must test.
QSharedPointer<DeviceAbstract> lookup(void *userContext)
{
    return sdk()->findDevice(KNetSdkImpl::keyFromUserContext(userContext));
}

// A frame whose payload cannot be read is not handed on.
bool frameReadable(const mer_frame_s &frame)
{
    // An empty frame may come without data, but a negative length is refused because the length is
    // handed on as an int. Length 0 with null data passes; length 10 with null data does not.
    return frame.length >= 0 && (frame.length == 0 || frame.data != nullptr);
}

bool frameReadable(const tav_video_frame_s &frame)
{
    return frame.len == 0 || frame.data != nullptr;
}
bool frameReadable(const tav_audio_frame_s &frame)
{
    return frame.len == 0 || frame.data != nullptr;
}

// The common guard of the device callbacks other than connect: the SDK is
// up and the user context names a registered device. `contextName` is the
// name the library's own callbacks give the context, for the log line.
QSharedPointer<DeviceAbstract> registeredDevice(void *userContext, const char *contextName)
{
    // init sets the flag as its last step and release clears it as its first, so callbacks during
    // start-up and shutdown end here, without a log line.
    if (!sdk()->isInited())
        return {};
    QSharedPointer<DeviceAbstract> dev = lookup(userContext);
    if (!dev) {
        CW_LOG_WARNING("(kntsdkipl)%s=%p not exist", contextName, userContext);
        return {};
    }
    return dev;
}

QSharedPointer<DeviceAbstract> mercDevice(void *userData)
{
    return registeredDevice(userData, "userdata");
}

QSharedPointer<DeviceAbstract> tavoDevice(void *userContext)
{
    return registeredDevice(userContext, "prv_data");
}

// A connection report of either library: `convert` turns the library's
// code into a channel status once the device is found.
void reportConnection(void *handle, int code, void *userContext, const char *contextName,
                      KChannelStatus (*convert)(const int &, KChannelStatus &))
{
    if (!sdk()->isInited())
        return;
    // Same guard as registeredDevice, except that the log line also carries the connection code.
    QSharedPointer<DeviceAbstract> dev = lookup(userContext);
    if (!dev) {
        CW_LOG_WARNING("(kntsdkipl)%s=%p (%d) not exist", contextName, userContext, code);
        return;
    }
    // ChannelInit is what the device gets if convert leaves the status untouched for a code.
    KChannelStatus status = ChannelInit;
    convert(code, status);
    dev->onConnectResult(handle, status);
}

void convertTavo(const tav_video_frame_s &in, KVideoFrame &out)
{
    TypeHelper::transformVideo(in, out);
}

void convertTavo(const tav_audio_frame_s &in, KAudioFrame &out)
{
    TypeHelper::transformAudio(in, out);
}

// A tavolink media frame into the stream of the session it came on.
template <typename TavFrame, typename Frame>
void deliverTavoFrame(void *session, TavFrame *frame, void *userContext,
                      void (DeviceAbstract::*deliver)(void *, int, int, Frame *))
{
    QSharedPointer<DeviceAbstract> dev = tavoDevice(userContext);
    if (!dev)
        return;
    // The null test has to come first, because frameReadable takes the frame by reference.
    if (frame == nullptr || !frameReadable(*frame)) {
        CW_LOG_ERROR("(kntsdkipl)frame=%p, prv_data=%p, dev=%p", static_cast<void *>(frame), userContext,
                     static_cast<void *>(dev.data()));
        return;
    }
    // The converted frame lives on this stack, so the pointer given to the device is good only
    // until deliver returns. Tavolink identifies the stream by its session alone, hence -1 for
    // both channel and stream.
    Frame converted;
    convertTavo(*frame, converted);
    (dev.data()->*deliver)(session, -1, -1, &converted);
}

// A readable libmerc frame, live or recorded, handed on by its type: the
// stream description as text, audio and video converted; other types are
// dropped.
template <typename OnDescription, typename OnAudio, typename OnVideo>
void byMercFrameType(const mer_frame_s &frame, OnDescription onDescription, OnAudio onAudio, OnVideo onVideo)
{
    // Callers must have passed the frame through frameReadable first. The handlers run before this
    // returns, so they may capture by reference and get pointers to the local converted frames.
    switch (frame.type) {
    case MER_FRAME_STREAM_INFO:
        // The text is passed with its length and must not be taken as null-terminated. With length
        // 0 the pointer may be null.
        onDescription(reinterpret_cast<const char *>(frame.data), frame.length);
        break;
    case MER_FRAME_AUDIO: {
        KAudioFrame audio;
        TypeHelper::transformV2(frame, audio);
        onAudio(&audio);
        break;
    }
    // All four video types take the same conversion. A type missing from this list would fall to
    // the default and be dropped.
    case MER_FRAME_VIDEO_KEY:
    case MER_FRAME_VIDEO_P:
    case MER_FRAME_VIDEO_B:
    case MER_FRAME_VIDEO_OTHER: {
        KVideoFrame video;
        TypeHelper::transformV2(frame, video);
        onVideo(&video);
        break;
    }
    default:
        break;
    }
}

} // namespace

// ---- tavolink ----

void TAVO_CONNECT_CALLBACK(void *session, int state, void *userContext)
{
    // The parameter type of reportConnection selects which overload of transform is meant here.
    reportConnection(session, state, userContext, "prv_da", &TypeHelper::transform);
}

void TAVO_LIVE_VIDEO_CALLBACK(void *session, tav_video_frame_s *frame, void *userContext)
{
    // The member pointer fixes the Frame type of deliverTavoFrame, and with it the convertTavo
    // overload that is used.
    deliverTavoFrame(session, frame, userContext, &DeviceAbstract::onLiveVideoData);
}

void TAVO_LIVE_AUDIO_CALLBACK(void *session, tav_audio_frame_s *frame, void *userContext)
{
    deliverTavoFrame(session, frame, userContext, &DeviceAbstract::onLiveAudioData);
}

void TAVO_LIVE_ENCODE_CALLBACK(void *session, char *body, int length, void *userContext)
{
    QSharedPointer<DeviceAbstract> dev = tavoDevice(userContext);
    if (!dev)
        return;
    KVideoEncPara video{};
    KAudioEncPara audio{};
    // One audio channel and stream -1 are the values the device sees when the parser does not set
    // them.
    audio.channelCount = 1;
    int stream = -1;
    // The body is parsed only when it is present and has a positive length. A result of -1 counts
    // as failure, and then the device is not told of any change.
    if (body == nullptr || length <= 0 || KMessageParse::parseCodecInfo(body, length, video, audio, stream) == -1) {
        CW_LOG_ERROR("(kntsdkipl)parse json err");
        return;
    }
    dev->onCodecChanged(session, video, audio, stream);
}

// Event data is accepted from tavolink and ignored; the function only fills its place in the
// callback table.
void TAVO_EVENT_DATA_CALLBACK(void *, char *, int, void *) {}

void TAVO_DISK_FORMAT_CALLBACK(void *, int percent, void *userContext)
{
    QSharedPointer<DeviceAbstract> dev = tavoDevice(userContext);
    if (!dev)
        return;
    dev->onFormatProgress(percent);
}

void TAVO_EVENT_NOTIFY_CALLBACK(void *, int, void *) {}

// A search reply belongs to no registered device, so there is no user context to look up; it goes
// straight to the SDK's search cache handling.
void TAVO_LAN_SEARCH_CALLBACK(tav_lan_srv_e kind, char *body, int length, void *address, int recordSize)
{
    if (!sdk()->isInited())
        return;
    int source = 0;
    TypeHelper::transform(kind, source);
    sdk()->handleTAVOSerchCallback(source, body, length, address, recordSize);
}

// ---- libmerc ----

void merc_connect_status_callback(merc_handle_t handle, int code, void *userData)
{
    reportConnection(handle, code, userData, "userdata", &TypeHelper::transformV2);
}

void merc_live_data_callback(merc_handle_t handle, uint8_t channel, uint8_t stream, mer_frame_s *frame, void *userData)
{
    QSharedPointer<DeviceAbstract> dev = mercDevice(userData);
    if (!dev)
        return;
    if (frame == nullptr || !frameReadable(*frame)) {
        CW_LOG_ERROR("(kntsdkipl)frame=%p, userdata=%p, dev=%p", static_cast<void *>(frame), userData,
                     static_cast<void *>(dev.data()));
        return;
    }
    // Live frames carry the handle plus channel and stream, unlike tavolink's session. Audio and
    // video use the methods common to all devices, while the stream description takes the
    // MERC-only route.
    byMercFrameType(
        *frame, [&](const char *text, int length) { routeMercLiveSdp(dev, channel, stream, text, length); },
        [&](KAudioFrame *audio) { dev->onLiveAudioData(handle, channel, audio); },
        [&](KVideoFrame *video) { dev->onLiveVideoData(handle, channel, stream, video); });
}

void merc_vod_query_callback(merc_handle_t, uint8_t channel, uint32_t requestId, const char *json, uint32_t length,
                             void *userData)
{
    QSharedPointer<DeviceAbstract> dev = mercDevice(userData);
    if (!dev)
        return;
    // The JSON goes on just as libmerc gave it; judging a null or empty answer is left to the
    // route function.
    routeMercVodQuery(dev, channel, requestId, json, length);
}

void merc_vod_data_callback(merc_handle_t, uint8_t channel, uint32_t playbackId, mer_frame_s *frame, void *userData)
{
    QSharedPointer<DeviceAbstract> dev = mercDevice(userData);
    if (!dev)
        return;
    // This test must stay ahead of frameReadable: a null frame is a regular message here, while in
    // the live callback it is an error.
    if (frame == nullptr) {
        // No frame: the recording has ended.
        KVideoFrame end;
        // A default-built video frame serves as the end mark and travels the same route as
        // recorded video, so the receiver gets it through the same function as the pictures.
        routeMercVodVideo(dev, channel, playbackId, &end);
        return;
    }
    if (!frameReadable(*frame)) {
        CW_LOG_ERROR("(kntsdkipl)userdata=%p, dev=%p", userData, static_cast<void *>(dev.data()));
        return;
    }
    // Same split by type as for live data, but every kind goes through a MERC-only route and is
    // identified by channel and playback id instead of the handle.
    byMercFrameType(
        *frame, [&](const char *text, int length) { routeMercVodSdp(dev, channel, playbackId, text, length); },
        [&](KAudioFrame *audio) { routeMercVodAudio(dev, channel, playbackId, audio); },
        [&](KVideoFrame *video) { routeMercVodVideo(dev, channel, playbackId, video); });
}

void merc_alarm_callback(merc_handle_t, uint8_t channel, const char *json, uint32_t length, void *userData)
{
    QSharedPointer<DeviceAbstract> dev = mercDevice(userData);
    if (!dev)
        return;
    routeMercAlarm(dev, channel, json, length);
}

void merc_disk_format_callback(merc_handle_t, int percent, void *userData)
{
    QSharedPointer<DeviceAbstract> dev = mercDevice(userData);
    if (!dev)
        return;
    // Both libraries report formatting progress to this one device method, with the percentage
    // unchanged.
    dev->onFormatProgress(percent);
}

bool merc_sdk_inited_callback()
{
    // Answers false all through start-up, including while mercInit is running, since init sets the
    // flag only after the last library has started.
    return sdk()->isInited();
}

void mer_log_callback(uint8_t level, const char *text)
{
    // Levels 0 to 3 are written and higher ones dropped. The limit also keeps the index into the
    // four-entry level table in range: level 4 would read past its end.
    if (level > 3 || text == nullptr)
        return;
    // The text is copied, then its trailing newlines are cut, so "abc\n\n" is logged as "abc";
    // newlines inside the text stay.
    QString line = QString::fromUtf8(text);
    while (line.endsWith(QLatin1Char('\n')))
        line.chop(1);
#ifdef CAMWIRE_HAVE_LOGGER
    static const Logger::LogLevel kLevels[] = {Logger::Fatal, Logger::Error, Logger::Warning, Logger::Info};
    cuteLoggerInstance()->write(kLevels[level], __FILE__, __LINE__, Q_FUNC_INFO, nullptr, line);
#else
    QMessageLogger logger(__FILE__, __LINE__, Q_FUNC_INFO);
    // The byte array is kept in a variable because constData points into it. The text is passed as
    // an argument to "%s", so percent signs in a library message are not read as format codes.
    const QByteArray bytes = line.toUtf8();
    switch (level) {
    // Level 0 is logged as critical and not through Qt's fatal call, which would end the process.
    case 0:
    case 1:
        logger.critical("%s", bytes.constData());
        break;
    case 2:
        logger.warning("%s", bytes.constData());
        break;
    default:
        logger.info("%s", bytes.constData());
        break;
    }
#endif
}

// ---- merc_ldrp ----

void merc_ldrp_search_callback(const merc_ldrp_addr_s *from, const char *body, uint32_t length,
                               const merc_ldrp_addr_s *fromCopy)
{
    if (!sdk()->isInited())
        return;
    sdk()->handleMERCSearchCallback(from, body, length, fromCopy);
}

KTavoCallbacks tavoCallbacks()
{
    // The LAN search callback is not part of this table; init hands it over separately when it
    // starts the LAN service.
    KTavoCallbacks c;
    c.connect = &TAVO_CONNECT_CALLBACK;
    c.video = &TAVO_LIVE_VIDEO_CALLBACK;
    c.audio = &TAVO_LIVE_AUDIO_CALLBACK;
    c.encode = &TAVO_LIVE_ENCODE_CALLBACK;
    c.eventData = &TAVO_EVENT_DATA_CALLBACK;
    c.diskFormat = &TAVO_DISK_FORMAT_CALLBACK;
    c.eventNotify = &TAVO_EVENT_NOTIFY_CALLBACK;
    return c;
}

merc_init_param_s mercInitParam()
{
    // Value initialisation zeroes the structure, so a field not set below is zero or null. The
    // merc_ldrp search callback is absent because it goes to the network monitor, which also
    // shares mer_log_callback.
    merc_init_param_s p{};
    p.log_level = 5;
    p.reserved0 = 0;
    p.reserved1 = 0;
    p.connect_status = &merc_connect_status_callback;
    p.live_data = &merc_live_data_callback;
    p.vod_query = &merc_vod_query_callback;
    p.vod_data = &merc_vod_data_callback;
    p.reserved_slot = nullptr;
    p.alarm = &merc_alarm_callback;
    p.disk_format = &merc_disk_format_callback;
    p.sdk_inited = &merc_sdk_inited_callback;
    p.log = &mer_log_callback;
    return p;
}

} // namespace knetsdk_callbacks
