#include "ffmpeg_helper.h"

#include "ff_log.h"
#include "quihelper.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QRegularExpression>
#include <QTcpSocket>

#include <cstdint>
#include <cstring>
#include <mutex>

namespace
{

constexpr int kDefaultRtspPort = 554;

} // namespace

int FFmpegHelper::urlPort(const QString &url)
{
    const int colon = url.lastIndexOf(':');
    if (colon < 0)
        return kDefaultRtspPort;
    QString text = url.mid(colon + 1, 6);
    const int slash = text.indexOf('/');
    if (slash >= 0)
        text = text.left(slash);
    bool ok = false;
    const int port = text.toInt(&ok);
    // The scheme's or the password's colon leaves no number here.
    return ok && port > 0 && port <= 65535 ? port : kDefaultRtspPort;
}

bool FFmpegHelper::checkUrl(const QString &url, int timeoutMs)
{
    if (url.isEmpty()) {
        qCritical("url is empty");
        return false;
    }
    if (timeoutMs < 1)
        return true;

    const QString host = QUIHelper::urlToIp(url);
    QTcpSocket socket;
    socket.connectToHost(host, static_cast<quint16>(urlPort(url)), QIODevice::ReadWrite);
    // Waits for the connection, a refusal or the time-out, whichever comes
    // first; unlike a local event loop this needs no application object.
    socket.waitForConnected(timeoutMs);
    const bool connected = socket.state() == QAbstractSocket::ConnectedState;
    socket.abort();
    return connected;
}

QString FFmpegHelper::encodeUrl(const QString &url)
{
    const int at = url.lastIndexOf('@');
    if (at <= 0)
        return url;
    QString left = url.left(at);
    left.remove(QStringLiteral("rtsp://"));
    const QString right = url.mid(at + 1);
    const QStringList parts = left.split(':', Qt::SkipEmptyParts);
    const QString user = parts.value(0);
    const QString password = parts.value(1);
    // Device URLs arrive with their credentials percent-encoded already:
    // decoding first keeps them from being encoded twice.
    const auto encode = [](const QString &text) {
        return QString::fromLatin1(QByteArray::fromPercentEncoding(text.toUtf8()).toPercentEncoding());
    };
    return QStringLiteral("rtsp://") + encode(user) + ':' + encode(password) + '@' + right;
}

QString FFmpegHelper::stripUserInfo(const QString &text)
{
    // The credentials may themselves hold "/", "#" or "@": everything from
    // the scheme up to the last "@" before the next blank goes.
    static const QRegularExpression userInfo(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)\\S*@"));
    QString out = text;
    out.replace(userInfo, QStringLiteral("\\1"));
    return out;
}

int FFmpegHelper::decode(AVCodecContext *context, AVPacket *packet, AVFrame *frame)
{
    int ret = avcodec_send_packet(context, packet);
    if (ret == 0)
        ret = avcodec_receive_frame(context, frame);
    return ret;
}

AVPixelFormat FFmpegHelper::getHwPixFmt(AVHWDeviceType type)
{
    switch (type) {
    case AV_HWDEVICE_TYPE_VDPAU:
        return AV_PIX_FMT_VDPAU;
    case AV_HWDEVICE_TYPE_VAAPI:
        return AV_PIX_FMT_VAAPI;
    case AV_HWDEVICE_TYPE_DXVA2:
        return AV_PIX_FMT_DXVA2_VLD;
    case AV_HWDEVICE_TYPE_VIDEOTOOLBOX:
        return AV_PIX_FMT_VIDEOTOOLBOX;
    case AV_HWDEVICE_TYPE_D3D11VA:
        return AV_PIX_FMT_D3D11;
    default:
        return AV_PIX_FMT_NONE;
    }
}

void FFmpegHelper::setHwPixFmt(AVCodecContext *context, AVPixelFormat format)
{
    if (context)
        context->opaque = reinterpret_cast<void *>(static_cast<intptr_t>(format));
}

AVPixelFormat FFmpegHelper::getHwFormat(AVCodecContext *context, const AVPixelFormat *formats)
{
    if (!context || !formats)
        return AV_PIX_FMT_NONE;
    const auto wanted = static_cast<AVPixelFormat>(reinterpret_cast<intptr_t>(context->opaque));
    for (const AVPixelFormat *p = formats; *p != AV_PIX_FMT_NONE; ++p) {
        if (*p == wanted)
            return *p;
    }
    return AV_PIX_FMT_NONE;
}

QString FFmpegHelper::getError(int code)
{
    char text[256];
    std::memset(text, 0, sizeof text);
    av_strerror(code, text, sizeof text - 1);
    return QString::fromUtf8(text);
}

int FFmpegHelper::getBitRate(int width, int height)
{
    // The product is taken in 32 bits as the size fields are; a size whose
    // area does not fit gets the smallest rate like any unknown size.
    const int64_t wide = static_cast<int64_t>(width) * height;
    const int32_t area = static_cast<int32_t>(static_cast<uint32_t>(wide));
    if (area <= 230400)
        return 400000;
    if (area <= 518400)
        return 900000;
    if (area <= 921600)
        return 1500000;
    if (area <= 2073600)
        return 3000000;
    if (area <= 3686400)
        return 3500000;
    if (area <= 8294400)
        return 6000000;
    return 400000;
}

int FFmpegHelper::copyContext(AVCodecContext *context, AVStream *stream, bool toStream)
{
    if (!context || !stream)
        return AVERROR(EINVAL);
    return toStream ? avcodec_parameters_from_context(stream->codecpar, context)
                    : avcodec_parameters_to_context(context, stream->codecpar);
}

AVPacket *FFmpegHelper::newPacket(AVPacket *packet)
{
    return packet ? av_packet_clone(packet) : av_packet_alloc();
}

void FFmpegHelper::freeFrame(AVFrame *frame)
{
    if (frame)
        av_frame_free(&frame);
}

void FFmpegHelper::freePacket(AVPacket *packet)
{
    if (!packet)
        return;
    av_packet_unref(packet);
    av_packet_free(&packet);
}

namespace
{

void logFromFfmpeg(void *avcl, int level, const char *format, va_list args)
{
    if (level > av_log_get_level())
        return;
    char line[1024];
    int printPrefix = 1;
    av_log_format_line2(avcl, level, format, args, line, sizeof line, &printPrefix);
    QString text = FFmpegHelper::stripUserInfo(QString::fromUtf8(line)).trimmed();
    if (text.isEmpty())
        return;
    if (level <= AV_LOG_ERROR)
        FF_LOG_WARNING("(ffmpeg)", text);
    else if (level <= AV_LOG_WARNING)
        FF_LOG_INFO("(ffmpeg)", text);
    else
        FF_LOG_DEBUG("(ffmpeg)", text);
}

} // namespace

void FFmpegHelper::installLogCallback()
{
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_WARNING);
        av_log_set_callback(logFromFfmpeg);
    });
}
