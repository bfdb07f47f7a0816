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

QSharedPointer<DeviceAbstract> lookup(void *userContext)
{
    return sdk()->findDevice(KNetSdkImpl::keyFromUserContext(userContext));
}

// A frame whose payload cannot be read is not handed on.
bool frameReadable(const mer_frame_s &frame)
{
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

// The common guard of the libmerc device callbacks other than connect.
QSharedPointer<DeviceAbstract> mercDevice(void *userData)
{
    if (!sdk()->isInited())
        return {};
    QSharedPointer<DeviceAbstract> dev = lookup(userData);
    if (!dev) {
        CW_LOG_WARNING("(kntsdkipl)userdata=%p not exist", userData);
        return {};
    }
    return dev;
}

// The common guard of the TAVO device callbacks other than connect.
QSharedPointer<DeviceAbstract> tavoDevice(void *userContext)
{
    if (!sdk()->isInited())
        return {};
    QSharedPointer<DeviceAbstract> dev = lookup(userContext);
    if (!dev) {
        CW_LOG_WARNING("(kntsdkipl)prv_data=%p not exist", userContext);
        return {};
    }
    return dev;
}

} // namespace

// ---- tavolink ----

void TAVO_CONNECT_CALLBACK(void *session, int state, void *userContext)
{
    if (!sdk()->isInited())
        return;
    QSharedPointer<DeviceAbstract> dev = lookup(userContext);
    if (!dev) {
        CW_LOG_WARNING("(kntsdkipl)prv_da=%p (%d) not exist", userContext, state);
        return;
    }
    KChannelStatus status = ChannelInit;
    TypeHelper::transform(state, status);
    dev->onConnectResult(session, status);
}

void TAVO_LIVE_VIDEO_CALLBACK(void *session, tav_video_frame_s *frame, void *userContext)
{
    QSharedPointer<DeviceAbstract> dev = tavoDevice(userContext);
    if (!dev)
        return;
    if (frame == nullptr || !frameReadable(*frame)) {
        CW_LOG_ERROR("(kntsdkipl)frame=%p, prv_data=%p, dev=%p", static_cast<void *>(frame), userContext,
                     static_cast<void *>(dev.data()));
        return;
    }
    KVideoFrame video;
    TypeHelper::transformVideo(*frame, video);
    dev->onLiveVideoData(session, -1, -1, &video);
}

void TAVO_LIVE_AUDIO_CALLBACK(void *session, tav_audio_frame_s *frame, void *userContext)
{
    QSharedPointer<DeviceAbstract> dev = tavoDevice(userContext);
    if (!dev)
        return;
    if (frame == nullptr || !frameReadable(*frame)) {
        CW_LOG_ERROR("(kntsdkipl)frame=%p, prv_data=%p, dev=%p", static_cast<void *>(frame), userContext,
                     static_cast<void *>(dev.data()));
        return;
    }
    KAudioFrame audio;
    TypeHelper::transformAudio(*frame, audio);
    dev->onLiveAudioData(session, -1, -1, &audio);
}

void TAVO_LIVE_ENCODE_CALLBACK(void *session, char *body, int length, void *userContext)
{
    QSharedPointer<DeviceAbstract> dev = tavoDevice(userContext);
    if (!dev)
        return;
    KVideoEncPara video{};
    KAudioEncPara audio{};
    audio.channelCount = 1;
    int stream = -1;
    if (body == nullptr || length <= 0 || KMessageParse::parseCodecInfo(body, length, video, audio, stream) == -1) {
        CW_LOG_ERROR("(kntsdkipl)parse json err");
        return;
    }
    dev->onCodecChanged(session, video, audio, stream);
}

void TAVO_EVENT_DATA_CALLBACK(void *, char *, int, void *) {}

void TAVO_DISK_FORMAT_CALLBACK(void *, int percent, void *userContext)
{
    QSharedPointer<DeviceAbstract> dev = tavoDevice(userContext);
    if (!dev)
        return;
    dev->onFormatProgress(percent);
}

void TAVO_EVENT_NOTIFY_CALLBACK(void *, int, void *) {}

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
    if (!sdk()->isInited())
        return;
    QSharedPointer<DeviceAbstract> dev = lookup(userData);
    if (!dev) {
        CW_LOG_WARNING("(kntsdkipl)userdata=%p (%d) not exist", userData, code);
        return;
    }
    KChannelStatus status = ChannelInit;
    TypeHelper::transformV2(code, status);
    dev->onConnectResult(handle, status);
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
    switch (frame->type) {
    case MER_FRAME_STREAM_INFO:
        routeMercLiveSdp(dev, channel, stream, reinterpret_cast<const char *>(frame->data), frame->length);
        break;
    case MER_FRAME_AUDIO: {
        KAudioFrame audio;
        TypeHelper::transformV2(*frame, audio);
        dev->onLiveAudioData(handle, channel, &audio);
        break;
    }
    case MER_FRAME_VIDEO_KEY:
    case MER_FRAME_VIDEO_P:
    case MER_FRAME_VIDEO_B:
    case MER_FRAME_VIDEO_OTHER: {
        KVideoFrame video;
        TypeHelper::transformV2(*frame, video);
        dev->onLiveVideoData(handle, channel, stream, &video);
        break;
    }
    default:
        break;
    }
}

void merc_vod_query_callback(merc_handle_t, uint8_t channel, uint32_t requestId, const char *json, uint32_t length,
                             void *userData)
{
    QSharedPointer<DeviceAbstract> dev = mercDevice(userData);
    if (!dev)
        return;
    routeMercVodQuery(dev, channel, requestId, json, length);
}

void merc_vod_data_callback(merc_handle_t, uint8_t channel, uint32_t playbackId, mer_frame_s *frame, void *userData)
{
    QSharedPointer<DeviceAbstract> dev = mercDevice(userData);
    if (!dev)
        return;
    if (frame == nullptr) {
        // No frame: the recording has ended.
        KVideoFrame end;
        routeMercVodVideo(dev, channel, playbackId, &end);
        return;
    }
    if (!frameReadable(*frame)) {
        CW_LOG_ERROR("(kntsdkipl)userdata=%p, dev=%p", userData, static_cast<void *>(dev.data()));
        return;
    }
    switch (frame->type) {
    case MER_FRAME_STREAM_INFO:
        routeMercVodSdp(dev, channel, playbackId, reinterpret_cast<const char *>(frame->data), frame->length);
        break;
    case MER_FRAME_AUDIO: {
        KAudioFrame audio;
        TypeHelper::transformV2(*frame, audio);
        routeMercVodAudio(dev, channel, playbackId, &audio);
        break;
    }
    case MER_FRAME_VIDEO_KEY:
    case MER_FRAME_VIDEO_P:
    case MER_FRAME_VIDEO_B:
    case MER_FRAME_VIDEO_OTHER: {
        KVideoFrame video;
        TypeHelper::transformV2(*frame, video);
        routeMercVodVideo(dev, channel, playbackId, &video);
        break;
    }
    default:
        break;
    }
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
    dev->onFormatProgress(percent);
}

bool merc_sdk_inited_callback()
{
    return sdk()->isInited();
}

void mer_log_callback(uint8_t level, const char *text)
{
    if (level > 3 || text == nullptr)
        return;
    QString line = QString::fromUtf8(text);
    while (line.endsWith(QLatin1Char('\n')))
        line.chop(1);
#ifdef CAMWIRE_HAVE_LOGGER
    static const Logger::LogLevel kLevels[] = {Logger::Fatal, Logger::Error, Logger::Warning, Logger::Info};
    cuteLoggerInstance()->write(kLevels[level], __FILE__, __LINE__, Q_FUNC_INFO, nullptr, line);
#else
    QMessageLogger logger(__FILE__, __LINE__, Q_FUNC_INFO);
    const QByteArray bytes = line.toUtf8();
    switch (level) {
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
