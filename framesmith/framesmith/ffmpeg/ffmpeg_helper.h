#ifndef FRAMESMITH_FFMPEG_HELPER_H
#define FRAMESMITH_FFMPEG_HELPER_H
// Static helpers the FFmpeg stream thread uses around FFmpeg: the TCP check
// of a stream address, credentials in RTSP URLs (percent-encoded for FFmpeg,
// removed for log lines), one decode step, the hardware pixel formats, error
// texts and a bit-rate estimate. All are reentrant and called from stream
// threads; checkUrl runs a local event loop in its caller's thread.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/hwcontext.h>
}

#include <QString>

class FFmpegHelper
{
  public:
    // True when a TCP connection to the URL's host and port (554 when the
    // URL names none) comes up within timeoutMs; true at once for a time-out
    // below 1. Nothing is sent.
    static bool checkUrl(const QString &url, int timeoutMs);
    // The port checkUrl connects to: the digits after the URL's last ":" up
    // to the next "/", or 554.
    static int urlPort(const QString &url);

    // rtsp://user:password@rest with user name and password percent-encoded
    // (the last "@" separates them from the address); unchanged without "@".
    static QString encodeUrl(const QString &url);
    // The URL without its user-information part, for log lines.
    static QString stripUserInfo(const QString &text);

    // One decode step: send the packet, receive at most one frame. 0 when a
    // frame came out, AVERROR(EAGAIN), AVERROR_EOF or another error.
    static int decode(AVCodecContext *context, AVPacket *packet, AVFrame *frame);

    static AVPixelFormat getHwPixFmt(AVHWDeviceType type);
    // Records the hardware pixel format getHwFormat picks for this context
    // (kept in the context's opaque field, which nothing else uses).
    static void setHwPixFmt(AVCodecContext *context, AVPixelFormat format);
    static AVPixelFormat getHwFormat(AVCodecContext *context, const AVPixelFormat *formats);

    static QString getError(int code);
    static int getBitRate(int width, int height);
    static int copyContext(AVCodecContext *context, AVStream *stream, bool toStream);
    static AVPacket *newPacket(AVPacket *packet);
    static void freeFrame(AVFrame *frame);
    static void freePacket(AVPacket *packet);

    // Routes FFmpeg's own log output into framesmith's log with credentials
    // removed from any URL it names. Safe to call more than once.
    static void installLogCallback();
};

#endif
