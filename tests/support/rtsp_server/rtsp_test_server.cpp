#include "rtsp_test_server.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcessEnvironment>

#include <functional>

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
    // The clips are the same for every test program of a build tree: made
    // once, by whichever test gets there first, they are shared (encoding
    // them takes longer than most of the tests that play them). The lock
    // keeps tests that start together from making them twice, and a clip
    // appears under its name only once it is whole. The names carry
    // everything the clips are made from, so a changed shape is a new clip.
    const QString dir = QStringLiteral(RTSP_TEST_CLIP_CACHE);
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("cannot make %1").arg(dir);
        return false;
    }
    QLockFile lock(dir + QStringLiteral("/making.lock"));
    // Making the clips may take minutes on a loaded machine: the lock is stale
    // only when its process is gone, never by age.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(300000)) {
        if (error)
            *error = QStringLiteral("cannot lock %1: %2").arg(dir).arg(lock.error());
        return false;
    }
    ClipShape shape;
    ClipShape first;
    first.seconds = 2;
    ClipShape second;
    second.width = 352;
    second.height = 288;
    auto name = [](const ClipShape &c) {
        return QStringLiteral("%1x%2-%3fps-%4s-gop%5")
            .arg(c.width)
            .arg(c.height)
            .arg(c.frameRate)
            .arg(c.seconds)
            .arg(c.gop);
    };
    const DefaultClips made{dir + "/clip-" + name(shape) + ".264", dir + "/clip-" + name(shape) + ".265",
                            dir + QStringLiteral("/clip-8000hz-%1s.alaw").arg(shape.seconds),
                            dir + "/change-" + name(first) + "-" + name(second) + ".264"};
    auto ready = [&](const QString &path, const std::function<bool(const QString &)> &make) {
        if (QFile::exists(path))
            return true;
        const QString part = path + QStringLiteral(".part");
        QFile::remove(part);
        if (!make(part))
            return false;
        if (!QFile::rename(part, path)) {
            if (error)
                *error = QStringLiteral("cannot rename %1").arg(part);
            return false;
        }
        return true;
    };
    // The elementary-stream formats are given on the command line, so the
    // ".part" names need no extension of their own.
    const bool ok =
        ready(made.h264, [&](const QString &p) { return makeH264Clip(p, shape, error); }) &&
        ready(made.h265, [&](const QString &p) { return makeH265Clip(p, shape, error); }) &&
        ready(made.alaw, [&](const QString &p) { return makeAlawClip(p, shape.seconds, error); }) &&
        ready(made.sizeChange, [&](const QString &p) { return makeH264SizeChangeClip(p, first, second, error); });
    if (ok)
        *clips = made;
    return ok;
}

bool RtspTestServer::start(const QList<Mount> &mounts, QString *error)
{
    stop();
    QStringList arguments{QStringLiteral(RTSP_SERVER_SCRIPT), "--user", user(), "--password-env", "RTSP_TEST_PASSWORD"};
    for (const Mount &m : mounts) {
        QStringList options;
        if (!m.video.isEmpty())
            options << "video:" + m.video << "rate:" + QString::number(m.frameRate);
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
    // Copying the clips comes first; a loaded machine may take its time.
    while (!line.contains('\n') && process_->state() == QProcess::Running) {
        if (!process_->waitForReadyRead(60000))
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
