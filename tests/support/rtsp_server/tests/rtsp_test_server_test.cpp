// The test RTSP server serves what it is asked for, and its guarded mount
// refuses a client without the right credentials.
#include "rtsp_test_server.h"

#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

using quillet::test::RtspTestServer;

namespace
{

// ffprobe's stream list ("codec,width,height" per line), or empty on failure.
QString probe(const QString &url)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-rtsp_transport", "tcp", "-show_entries", "stream=codec_name,width,height",
                        "-of", "csv=p=0", url});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// Presentation times of the first `count` video packets of a stream.
std::vector<double> videoTimes(const QString &url, int count)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-rtsp_transport", "tcp", "-select_streams", "v", "-read_intervals",
                        QStringLiteral("%+#%1").arg(count), "-show_entries", "packet=pts_time", "-of", "csv=p=0", url});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    std::vector<double> times;
    // A packet with side data adds fields after the time.
    for (const QString &line : QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QString time = line.section(',', 0, 0);
        if (time != "N/A")
            times.push_back(time.toDouble());
    }
    return times;
}

} // namespace

// Video goes out as a camera sends it: every frame with its time, 40 ms
// apart at 25 frames per second.
TEST(RtspTestServer, VideoIsTimestamped)
{
    RtspTestServer server;
    RtspTestServer::DefaultClips clips;
    QString error;
    ASSERT_TRUE(server.makeDefaultClips(&clips, &error)) << error.toStdString();
    ASSERT_TRUE(server.start({{"/av", clips.h264, clips.alaw, 0, false}, {"/hevc", clips.h265, {}, 0, false}}, &error))
        << error.toStdString();
    for (const char *mount : {"/av", "/hevc"}) {
        SCOPED_TRACE(mount);
        const std::vector<double> times = videoTimes(server.url(mount), 50);
        ASSERT_GE(times.size(), 40u);
        for (size_t i = 1; i < times.size(); ++i)
            ASSERT_NEAR(times[i] - times[i - 1], 0.04, 0.002) << "packet " << i;
    }
}

TEST(RtspTestServer, ServesPlainAndGuardedMounts)
{
    RtspTestServer server;
    RtspTestServer::DefaultClips clips;
    QString error;
    ASSERT_TRUE(server.makeDefaultClips(&clips, &error)) << error.toStdString();
    ASSERT_TRUE(server.start({{"/av", clips.h264, clips.alaw, 0, false},
                              {"/hevc", clips.h265, {}, 0, false},
                              {"/audio", {}, clips.alaw, 0, false},
                              {"/guarded", clips.h264, {}, 0, true}},
                             &error))
        << error.toStdString();

    struct Case {
        QString url;
        QString expected; // empty: the server refuses
    };
    const QString user = QUrl::toPercentEncoding(RtspTestServer::user());
    const QString password = QUrl::toPercentEncoding(RtspTestServer::password());
    const Case cases[] = {
        {server.url("/av"), "h264,320,240\npcm_alaw"},
        {server.url("/hevc"), "hevc,320,240"},
        {server.url("/audio"), "pcm_alaw"},
        {server.authUrl("/guarded", user, password), "h264,320,240"},
        {QStringLiteral("rtsp://127.0.0.1:%1/guarded").arg(server.authPort()), {}},
        {server.authUrl("/guarded", user, "wrong"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(probe(c.url).toStdString(), c.expected.toStdString());
    }
}
