/*
 * Plays a recorded time range from the device in a thread of its own. The run loop opens the
 * stream, reads frame by frame and passes each to handleFrame, which waits for a key frame before
 * it decodes; decodeImage delivers the finished picture. Pause, resume, seek and speed come from
 * another thread: the first two set a flag that the loop polls, and all four are forwarded to the
 * device. Methods that use the device copy its shared pointer first, which keeps it alive for the
 * length of the call.
 */
#include "merc_vod_thread.h"

#include <cstring>
#include <memory>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMetaObject>

#include "framesmith_log.h"
#include "media_codec.h"

namespace
{

constexpr uint32_t kKeyFrameType = 0;
constexpr uint32_t kLastVideoFrameType = 3;
constexpr int kNoFrameReadsForTimeout = 6;
constexpr qint64 kPositionStepMs = 1000;

QString result(KRetError code)
{
    return QString::number(static_cast<int>(code));
}

} // namespace

MERCVodThread::MERCVodThread(QObject *parent) : PvProtoVideoThread(parent)
{
    setObjectName(QStringLiteral("MERCVodThread"));
}

MERCVodThread::~MERCVodThread()
{
    // The run loop reads this object's members.
    stopped.store(true);
    wait();
}

// Asks every 100 ms until the device is connected: a connectTimeout of 3000 gives 30 tries, and
// 250 is cut to 2. A stop request ends the wait early, and the result is then false as for a
// time-out.
bool MERCVodThread::checkConnect()
{
    const QSharedPointer<KNetDevice> dev = device;
    if (!dev) {
        FS_LOG_ERROR(QStringLiteral("(mcvodthr) dev is null"));
        return false;
    }
    const int tries = connectTimeout / 100;
    KChannelStatus status = ChannelInit;
    for (int i = 0; i < tries && !stopped.load(); ++i) {
        status = dev->getConnectStatus();
        if (status == ChannelConnected)
            return true;
        QThread::msleep(100);
    }
    FS_LOG_INFO(QStringLiteral("(mcvodthr) %1 connect status %2").arg(dev->getAlias()).arg(static_cast<int>(status)));
    return false;
}

bool MERCVodThread::initInput()
{
    const QSharedPointer<KNetDevice> dev = device;
    if (!dev)
        return false;
    if (dev->getConnectStatus() != ChannelConnected)
        return true;
    const KRetError code = dev->vodStart(static_cast<unsigned>(channel), request);
    if (code == RetSuccess || code == RetNothingToDo)
        return true;
    FS_LOG_WARNING(QStringLiteral("(mcvodthr) vod start err ") + result(code));
    // The playback widget takes both blocking.
    if (code == RetRefused) {
        // The refusal is counted even during a release, but no signal is sent then: the emit would
        // wait for the GUI thread, which may be busy with that release.
        exceedMaxCount.fetch_add(1);
        if (!isReleasing())
            emit sig_connExceedMax();
    } else if (!isReleasing()) {
        emit sig_otherError();
    }
    return false;
}

int MERCVodThread::readFrame(KFrameHeader *buffer, std::size_t bufferSize, int timeoutMs)
{
    const QSharedPointer<KNetDevice> dev = device;
    if (!dev) {
        FS_LOG_ERROR(QStringLiteral("(mcvodthr) dev is null"));
        return ReadError;
    }
    // The buffer's size goes with the read: a larger frame is consumed by
    // the device (7) and never written past the buffer.
    const KRetError code = dev->vodReadFrame(static_cast<unsigned>(channel), buffer, bufferSize, timeoutMs);
    switch (code) {
    case RetSuccess:
        return ReadFrame;
    case RetTimeout:
        return ReadNoFrame;
    case RetEndOfStream:
        return ReadEnd;
    default:
        FS_LOG_ERROR(QStringLiteral("(mcvodthr) vod read frame err ") + result(code));
        return ReadError;
    }
}

void MERCVodThread::run()
{
    std::unique_ptr<uint8_t[]> storage(new uint8_t[kFrameBufferSize]);
    std::memset(storage.get(), 0, sizeof(KFrameHeader));
    auto *buffer = reinterpret_cast<KFrameHeader *>(storage.get());
    int readErrors = 0;
    noFrameCount = 0;
    lastVideoPts.store(0);

    while (!stopped.load()) {
        if (isPause.load()) {
            QThread::msleep(50);
            continue;
        }
        if (!isOk.load()) {
            closeVideo();
            // Set before the open, because closeVideo sends vodStop only when it is set; a start
            // that fails halfway can then still be stopped on the device.
            wasOpened.store(true);
            if (!openVideo())
                break;
            continue;
        }
        const int read = readFrame(buffer, kFrameBufferSize, readTimeout);
        if (read == ReadFrame) {
            readTimeoutFlag.store(false);
            noFrameCount = 0;
            readErrors = 0;
            handleFrame(buffer);
        } else if (read == ReadNoFrame) {
            // Six reads without a frame in between raise the flag, about 6 s with a readTimeout of
            // 1000. Playback goes on, and the next frame clears it.
            if (++noFrameCount >= kNoFrameReadsForTimeout)
                readTimeoutFlag.store(true);
        } else if (read == ReadEnd) {
            FS_LOG_INFO(QStringLiteral("(mcvodthr) end of file %1").arg(read));
            break;
        } else {
            FS_LOG_ERROR(QStringLiteral("(mcvodthr) read frame err %1").arg(read));
            // The fourth failure ends playback. Only a frame resets the count, so time-outs
            // between failures do not.
            if (++readErrors > kToleratedReadErrors)
                break;
        }
    }
    closeVideo();
    storage.reset();
    FS_LOG_DEBUG(QStringLiteral("(mcvodthr) exit vod thread"));
}

// With no viewer nothing is decoded, sound included. When a viewer returns, decoding waits for the
// next key frame, since the frames before it refer to pictures that were never decoded.
void MERCVodThread::handleFrame(KFrameHeader *buffer)
{
    if (previewRef().load() <= 0) {
        decoding.store(false);
        return;
    }
    if (!decoding.load())
        decoding.store(buffer->frameType == kKeyFrameType);
    if (!decoding.load())
        return;
    if (buffer->frameType <= kLastVideoFrameType) {
        const qint64 pts = static_cast<qint64>(buffer->timestamp);
        lastVideoPts.store(pts);
        decodeVideo(buffer);
        // Forward steps of more than a second, and any step back (a seek).
        const quint64 step = static_cast<quint64>(pts) - static_cast<quint64>(getPosition());
        if (step > static_cast<quint64>(kPositionStepMs))
            setPosition(pts);
    } else if (buffer->frameType == kAudioFrameType) {
        decodeAudio(buffer);
    }
}

// Stops the playback on the device before the base closes its side; without a connection only the
// base part is done.
void MERCVodThread::closeVideo()
{
    if (const QSharedPointer<KNetDevice> dev = device)
        if (wasOpened.load() && dev->getConnectStatus() == ChannelConnected)
            dev->vodStop(static_cast<unsigned>(channel));
    PvProtoVideoThread::closeVideo();
}

// The flag goes up before the device is asked, so the loop stops reading even if the device
// refuses. A read already under way still finishes and its frame is handled.
void MERCVodThread::pause()
{
    if (!isRunning())
        return;
    isPause.store(true);
    if (const QSharedPointer<KNetDevice> dev = device) {
        const KRetError code = dev->vodPause(static_cast<unsigned>(channel));
        if (code != RetSuccess)
            FS_LOG_ERROR(QStringLiteral("(mcvodthr) vod pause err ") + result(code));
    }
}

void MERCVodThread::next()
{
    if (!isRunning())
        return;
    isPause.store(false);
    if (const QSharedPointer<KNetDevice> dev = device) {
        const KRetError code = dev->vodResume(static_cast<unsigned>(channel));
        if (code != RetSuccess)
            FS_LOG_ERROR(QStringLiteral("(mcvodthr) vod resume err ") + result(code));
    }
}

void MERCVodThread::seekFile(QDateTime time)
{
    const QSharedPointer<KNetDevice> dev = device;
    if (!dev)
        return;
    const KRetError code = dev->vodSeek(static_cast<unsigned>(channel), time);
    if (code != RetSuccess)
        FS_LOG_ERROR(QStringLiteral("(mcvodthr) vod seek err ") + result(code));
}

void MERCVodThread::setSpeed(int speed)
{
    const QSharedPointer<KNetDevice> dev = device;
    if (!dev)
        return;
    const KRetError code = dev->vodSetSpeed(static_cast<unsigned>(channel), speed);
    if (code != RetSuccess)
        FS_LOG_ERROR(QStringLiteral("(mcvodthr) vod set speed err ") + result(code));
}

void MERCVodThread::decodeImage()
{
    if (!rgbFrame.data || rgbFrame.width <= 0 || rgbFrame.height <= 0)
        return;
    // This QImage only wraps the memory of rgbFrame, which is why the signal below gets a deep
    // copy.
    const QImage image(rgbFrame.data, rgbFrame.width, rgbFrame.height, rgbFrame.linesize, QImage::Format_RGB888);
    if (isSnap.load()) {
        // Of the requested name only the folder is kept. The file is named after the recorded time
        // of the last video frame, so a snapshot of old footage bears the time of the scene, not
        // of the click.
        const QString folder = QFileInfo(snapName).absolutePath();
        const QString stamp =
            QDateTime::fromMSecsSinceEpoch(lastVideoPts.load(), Qt::UTC).toString(QStringLiteral("yyyyMMddTHHmmss"));
        setSnapName(QStringLiteral("%1/%2_%3.jpg").arg(folder, stamp).arg(channel));
        isSnap.store(false);
        image.save(snapName, "jpg");
        QMetaObject::invokeMethod(this, "snapFinsh", Qt::AutoConnection);
    }
    if (getVideoMode() == VideoMode_Painter)
        emit receiveImage(image.copy(), 0);
}
