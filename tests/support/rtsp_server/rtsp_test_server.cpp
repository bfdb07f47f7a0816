#include "rtsp_test_server.h"

#include <QFile>
#include <QProcessEnvironment>

namespace quillet::test
{

namespace
{

QString sizeText(const ClipShape &shape)
{
    return QStringLiteral("testsrc=size=%1x%2:rate=%3").arg(shape.width).arg(shape.height).arg(shape.frameRate);
}

QStringList videoInput(const ClipShape &shape)
{
    return {"-f", "lavfi", "-i", sizeText(shape), "-t", QString::number(shape.seconds)};
}

} // namespace

bool runFfmpeg(const QStringList &arguments, QString *error, int timeoutMs)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-v", "error", "-y"} + arguments);
    if (!ffmpeg.waitForFinished(timeoutMs) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("ffmpeg %1 failed: %2")
                         .arg(arguments.join(' '), QString::fromLocal8Bit(ffmpeg.readAll()));
        ffmpeg.kill();
        ffmpeg.waitForFinished(5000);
        return false;
    }
    return true;
}

bool makeH264Clip(const QString &path, const ClipShape &shape, QString *error)
{
    return runFfmpeg(videoInput(shape) + QStringList{"-c:v", "libx264", "-preset", "veryfast", "-profile:v", "baseline",
                                                     "-pix_fmt", "yuv420p", "-g", QString::number(shape.gop), "-bsf:v",
                                                     "h264_mp4toannexb", "-f", "h264", path},
                     error);
}

bool makeH265Clip(const QString &path, const ClipShape &shape, QString *error)
{
    return runFfmpeg(videoInput(shape) +
                         QStringList{"-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                                     QStringLiteral("log-level=error:keyint=%1:min-keyint=%1:bframes=0").arg(shape.gop),
                                     "-pix_fmt", "yuv420p", "-f", "hevc", path},
                     error);
}

bool makeAlawClip(const QString &path, int seconds, QString *error)
{
    return runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=8000", "-t", QString::number(seconds),
                      "-ac", "1", "-c:a", "pcm_alaw", "-f", "alaw", path},
                     error);
}

bool makeH264SizeChangeClip(const QString &path, const ClipShape &first, const ClipShape &second, QString *error)
{
    const QString a = path + QStringLiteral(".part1");
    const QString b = path + QStringLiteral(".part2");
    if (!makeH264Clip(a, first, error) || !makeH264Clip(b, second, error))
        return false;
    QFile out(path), in1(a), in2(b);
    bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && in1.open(QIODevice::ReadOnly) &&
              in2.open(QIODevice::ReadOnly);
    // An elementary stream may simply continue with new parameter sets at a
    // key frame.
    ok = ok && out.write(in1.readAll()) >= 0 && out.write(in2.readAll()) >= 0;
    in1.close();
    in2.close();
    QFile::remove(a);
    QFile::remove(b);
    if (!ok && error)
        *error = QStringLiteral("cannot join %1").arg(path);
    return ok;
}

RtspTestServer::RtspTestServer() = default;

RtspTestServer::~RtspTestServer()
{
    stop();
}

bool RtspTestServer::makeDefaultClips(DefaultClips *clips, QString *error)
{
    const QString dir = dir_.path();
    DefaultClips made{dir + "/clip.264", dir + "/clip.265", dir + "/clip.alaw", dir + "/change.264"};
    ClipShape shape;
    ClipShape first;
    first.seconds = 2;
    ClipShape second;
    second.width = 352;
    second.height = 288;
    if (!QFile::exists(made.h264) && !makeH264Clip(made.h264, shape, error))
        return false;
    if (!QFile::exists(made.h265) && !makeH265Clip(made.h265, shape, error))
        return false;
    if (!QFile::exists(made.alaw) && !makeAlawClip(made.alaw, shape.seconds, error))
        return false;
    if (!QFile::exists(made.sizeChange) && !makeH264SizeChangeClip(made.sizeChange, first, second, error))
        return false;
    *clips = made;
    return true;
}

bool RtspTestServer::start(const QList<Mount> &mounts, QString *error)
{
    stop();
    QStringList arguments{QStringLiteral(RTSP_SERVER_SCRIPT), "--user", user(), "--password-env", "RTSP_TEST_PASSWORD"};
    for (const Mount &m : mounts) {
        QStringList options;
        if (!m.video.isEmpty())
            options << "video:" + m.video;
        if (!m.audio.isEmpty())
            options << "audio:" + m.audio;
        if (m.stallMs > 0)
            options << "stall:" + QString::number(m.stallMs);
        if (m.auth)
            options << QStringLiteral("auth:1");
        arguments << m.path + "=" + options.join(',');
    }
    process_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RTSP_TEST_PASSWORD"), password());
    process_->setProcessEnvironment(env);
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!process_->waitForStarted(10000)) {
        if (error)
            *error = QStringLiteral("cannot run /usr/bin/python3: %1").arg(process_->errorString());
        process_.reset();
        return false;
    }
    QByteArray line;
    while (!line.contains('\n') && process_->state() == QProcess::Running) {
        if (!process_->waitForReadyRead(20000))
            break;
        line += process_->readAllStandardOutput();
    }
    const QList<QByteArray> words = line.trimmed().split(' ');
    if (words.size() != 3 || words[0] != "READY") {
        if (error)
            *error = QStringLiteral("the RTSP server did not start (needs gir1.2-gst-rtsp-server-1.0, "
                                    "python3-gst-1.0, gstreamer1.0-plugins-good/bad): %1")
                         .arg(QString::fromLocal8Bit(line));
        stop();
        return false;
    }
    port_ = words[1].toInt();
    authPort_ = words[2].toInt();
    return port_ > 0 && authPort_ > 0;
}

void RtspTestServer::stop()
{
    if (!process_)
        return;
    // Closing its stdin ends the server's loop; kill it when it lingers.
    process_->closeWriteChannel();
    if (!process_->waitForFinished(5000)) {
        process_->kill();
        process_->waitForFinished(5000);
    }
    process_.reset();
    port_ = authPort_ = 0;
}

QString RtspTestServer::url(const QString &path) const
{
    return QStringLiteral("rtsp://127.0.0.1:") + QString::number(port_) + path;
}

QString RtspTestServer::authUrl(const QString &path, const QString &user, const QString &password) const
{
    // Concatenated: the credentials may hold "%" followed by digits.
    return QStringLiteral("rtsp://") + user + ':' + password + QStringLiteral("@127.0.0.1:") +
           QString::number(authPort_) + path;
}

} // namespace quillet::test
