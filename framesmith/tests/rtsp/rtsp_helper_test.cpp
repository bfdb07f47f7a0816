// FFmpegHelper: URL credentials for FFmpeg and for log lines, the port and
// reachability check, bit rates and the hardware pixel-format table.
#include "ffmpeg_helper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace
{

struct UrlCase {
    const char *in;
    const char *out;
};

} // namespace

TEST(RtspHelper, EncodeUrlPercentEncodesCredentials)
{
    const UrlCase cases[] = {
        {"rtsp://127.0.0.1:554/live", "rtsp://127.0.0.1:554/live"}, // no "@": unchanged
        {"@rtsp://127.0.0.1/live", "@rtsp://127.0.0.1/live"},       // "@" first: unchanged
        {"rtsp://admin:12345@127.0.0.1/ch0", "rtsp://admin:12345@127.0.0.1/ch0"},
        {"rtsp://admin:p@ss@127.0.0.1:8554/ch0", "rtsp://admin:p%40ss@127.0.0.1:8554/ch0"}, // last "@" separates
        {"rtsp://admin:a#b/c?d@127.0.0.1/ch0", "rtsp://admin:a%23b%2Fc%3Fd@127.0.0.1/ch0"},
        {"rtsp://ad min:x-y_z.~@127.0.0.1/ch0", "rtsp://ad%20min:x-y_z.~@127.0.0.1/ch0"},
        {"rtsp://us\xc3\xa9r:pw@127.0.0.1/ch0", "rtsp://us%C3%A9r:pw@127.0.0.1/ch0"},       // UTF-8 bytes
        {"rtsp://admin:a:b@127.0.0.1/ch0", "rtsp://admin:a@127.0.0.1/ch0"},                 // third part dropped
        {"rtsp://admin:p%40ss%2F1@127.0.0.1/ch0", "rtsp://admin:p%40ss%2F1@127.0.0.1/ch0"}, // encoded once only
        {"rtsp://admin:100%@127.0.0.1/ch0", "rtsp://admin:100%25@127.0.0.1/ch0"},
    };
    for (const UrlCase &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(FFmpegHelper::encodeUrl(QString::fromUtf8(c.in)).toStdString(), c.out);
    }
}

TEST(RtspHelper, StripUserInfoLeavesNoCredentials)
{
    const UrlCase cases[] = {
        {"rtsp://127.0.0.1:554/live", "rtsp://127.0.0.1:554/live"},
        {"rtsp://admin:12345@127.0.0.1/ch0", "rtsp://127.0.0.1/ch0"},
        {"open input err(rtsp://admin:p@ss/w#rd@127.0.0.1:8554/ch0:Connection refused)",
         "open input err(rtsp://127.0.0.1:8554/ch0:Connection refused)"},
        {"rtsp://admin:p%40ss@127.0.0.1/a and rtsp://u:v@127.0.0.2/b", "rtsp://127.0.0.1/a and rtsp://127.0.0.2/b"},
        {"no address here", "no address here"},
    };
    for (const UrlCase &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(FFmpegHelper::stripUserInfo(QString::fromUtf8(c.in)).toStdString(), c.out);
    }
}

TEST(RtspHelper, PortComesAfterTheLastColonOr554)
{
    struct Case {
        const char *url;
        int port;
    };
    const Case cases[] = {
        {"rtsp://127.0.0.1/live", 554}, // the only colon is the scheme's
        {"rtsp://127.0.0.1:8554/live", 8554},
        {"rtsp://127.0.0.1:8554", 8554},
        {"rtsp://admin:pw@127.0.0.1/live", 554}, // the last colon is the password's
        {"rtsp://admin:pw@127.0.0.1:10554/a/b", 10554},
        {"rtsp://127.0.0.1:abc/live", 554},
        {"rtsp://127.0.0.1:99999/live", 554}, // not a port
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(FFmpegHelper::urlPort(QString::fromLatin1(c.url)), c.port);
    }
}

TEST(RtspHelper, BitRateByPictureArea)
{
    struct Case {
        int width, height, rate;
    };
    const Case cases[] = {
        {0, 0, 400000},       {640, 360, 400000},    {641, 360, 900000},     {960, 540, 900000},
        {1280, 720, 1500000}, {1920, 1080, 3000000}, {2560, 1440, 3500000},  {3840, 2160, 6000000},
        {4096, 2160, 400000}, {-1920, 1080, 400000}, {65536, 65536, 400000}, // the 32-bit area wraps to 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(FFmpegHelper::getBitRate(c.width, c.height), c.rate);
    }
}

TEST(RtspHelper, HardwarePixelFormats)
{
    struct Case {
        AVHWDeviceType type;
        AVPixelFormat format;
    };
    const Case cases[] = {
        {AV_HWDEVICE_TYPE_VDPAU, AV_PIX_FMT_VDPAU},     {AV_HWDEVICE_TYPE_VAAPI, AV_PIX_FMT_VAAPI},
        {AV_HWDEVICE_TYPE_DXVA2, AV_PIX_FMT_DXVA2_VLD}, {AV_HWDEVICE_TYPE_VIDEOTOOLBOX, AV_PIX_FMT_VIDEOTOOLBOX},
        {AV_HWDEVICE_TYPE_D3D11VA, AV_PIX_FMT_D3D11},   {AV_HWDEVICE_TYPE_CUDA, AV_PIX_FMT_NONE},
        {AV_HWDEVICE_TYPE_QSV, AV_PIX_FMT_NONE},        {AV_HWDEVICE_TYPE_NONE, AV_PIX_FMT_NONE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(av_hwdevice_get_type_name(c.type) ? av_hwdevice_get_type_name(c.type) : "none");
        EXPECT_EQ(FFmpegHelper::getHwPixFmt(c.type), c.format);
    }

    AVCodecContext *context = avcodec_alloc_context3(nullptr);
    ASSERT_NE(context, nullptr);
    FFmpegHelper::setHwPixFmt(context, AV_PIX_FMT_VAAPI);
    const AVPixelFormat offered[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_VAAPI, AV_PIX_FMT_NONE};
    const AVPixelFormat softwareOnly[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NONE};
    EXPECT_EQ(FFmpegHelper::getHwFormat(context, offered), AV_PIX_FMT_VAAPI);
    EXPECT_EQ(FFmpegHelper::getHwFormat(context, softwareOnly), AV_PIX_FMT_NONE);
    avcodec_free_context(&context);

    EXPECT_FALSE(FFmpegHelper::getError(AVERROR(EINVAL)).isEmpty());
}

TEST(RtspHelper, CheckUrlReachability)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const QString open = QStringLiteral("rtsp://admin:pw@127.0.0.1:%1/live").arg(server.serverPort());

    // A port nobody listens on: take one from the system, then close it.
    QTcpServer closedServer;
    ASSERT_TRUE(closedServer.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const quint16 closedPort = closedServer.serverPort();
    closedServer.close();
    const QString closed = QStringLiteral("rtsp://127.0.0.1:%1/live").arg(closedPort);

    EXPECT_TRUE(FFmpegHelper::checkUrl(open, 500));
    EXPECT_FALSE(FFmpegHelper::checkUrl(closed, 500));
    EXPECT_FALSE(FFmpegHelper::checkUrl(QString(), 500));
    EXPECT_TRUE(FFmpegHelper::checkUrl(closed, 0)); // no check at all
}

TEST(RtspHelper, CheckUrlGivesUpAfterItsTimeout)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    // A listening socket whose accept queue is full drops further SYNs: the
    // peer neither accepts nor refuses, like a host that does not answer.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address);
        fillers.push_back(s);
    }
    const QString url = QStringLiteral("rtsp://127.0.0.1:%1/live").arg(ntohs(address.sin_port));

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(FFmpegHelper::checkUrl(url, 500));
    EXPECT_GE(clock.elapsed(), 450); // the timer never fires early

    for (int s : fillers)
        ::close(s);
    ::close(listener);
}
