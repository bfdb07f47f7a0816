// The test RTSP server serves what it is asked for, and its guarded mount
// refuses a client without the right credentials.
#include "rtsp_test_server.h"

#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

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

} // namespace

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
