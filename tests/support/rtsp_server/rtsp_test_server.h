#pragma once
// Test helper: makes short clips with the ffmpeg command and serves them over
// RTSP on 127.0.0.1 through rtsp_server.py (GStreamer's RTSP server, run by
// /usr/bin/python3). Used from a test's main thread; the server process ends
// with the object (or when the test process dies, since it watches its stdin).
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace quillet::test
{

// Clip making. Each returns false and fills `error` when ffmpeg fails.
struct ClipShape {
    int width = 320;
    int height = 240;
    int frameRate = 25;
    int seconds = 10;
    int gop = 25; // frames between key frames
};
bool makeH264Clip(const QString &path, const ClipShape &shape, QString *error);
bool makeH265Clip(const QString &path, const ClipShape &shape, QString *error);
// G.711 A-law, 8000 Hz mono, a 1 kHz tone.
bool makeAlawClip(const QString &path, int seconds, QString *error);
// `first` seconds in the first size, then the rest in the second: one H.264
// elementary stream whose picture size changes at a key frame.
bool makeH264SizeChangeClip(const QString &path, const ClipShape &first, const ClipShape &second, QString *error);
// Runs one ffmpeg command line (arguments after "ffmpeg -v error -y").
bool runFfmpeg(const QStringList &arguments, QString *error, int timeoutMs = 120000);

class RtspTestServer
{
  public:
    struct Mount {
        QString path;      // "/name"
        QString video;     // .264 or .265 file; empty: no video
        QString audio;     // A-law file; empty: no audio
        int stallMs = 0;   // > 0: media stops flowing this long after the PLAY
        bool auth = false; // behind digest authentication (authPort())
        int frameRate = 25; // of the video file, which carries no times itself
    };

    // The digest credentials of the guarded mounts; the password holds
    // characters a URL parser would take for separators.
    static QString user() { return QStringLiteral("admin"); }
    static QString password() { return QStringLiteral("p@ss:w#rd/1"); }

    RtspTestServer();
    ~RtspTestServer();
    RtspTestServer(const RtspTestServer &) = delete;
    RtspTestServer &operator=(const RtspTestServer &) = delete;

    // Starts the server with the mounts; waits for it to listen.
    bool start(const QList<Mount> &mounts, QString *error);
    void stop();

    int port() const { return port_; }
    int authPort() const { return authPort_; }
    // rtsp://127.0.0.1:port/path
    QString url(const QString &path) const;
    // rtsp://user:password@127.0.0.1:authPort/path with the credentials as
    // they stand (not percent-encoded), as a device builds its stream URLs.
    QString authUrl(const QString &path, const QString &user, const QString &password) const;

    // A folder for clips that lives as long as the object.
    QString clipDir() const { return dir_.path(); }

    // The ready clips of the default set, made once per build tree on first
    // use and shared by every test (never change them):
    // h264 (10 s), h265 (10 s), alaw (10 s), a size change (2 s + 10 s).
    struct DefaultClips {
        QString h264, h265, alaw, sizeChange;
    };
    bool makeDefaultClips(DefaultClips *clips, QString *error);

  private:
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    int port_ = 0;
    int authPort_ = 0;
};

} // namespace quillet::test
