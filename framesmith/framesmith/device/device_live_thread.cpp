/*
 * Reads frames and encoding data from the bound device and names the recordings made from them.
 * Device results are reduced to the few codes the base class works with, and each device access
 * first takes its own shared reference. A recording gets its start time as its name, and renaming
 * later appends the end time and channel.
 */
#include "device_live_thread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include "framesmith_clock.h"
#include "framesmith_log.h"
#include "media_codec.h"

DeviceLiveThread::DeviceLiveThread(const QString &logTag, QObject *parent) : PvProtoVideoThread(parent), tag(logTag) {}

int DeviceLiveThread::readFrame(KFrameHeader *buffer, std::size_t bufferSize, int timeoutMs)
{
    const QSharedPointer<KNetDevice> dev = device;
    if (!dev) {
        FS_LOG_ERROR(tag + QStringLiteral(" dev is null"));
        return ReadError;
    }
    const KRetError result = dev->readFrame(channel, stream, buffer, bufferSize, timeoutMs);
    if (result == RetSuccess)
        return ReadFrame;
    // A timeout is no error: it is reported as "no frame" and not logged.
    if (result == RetTimeout)
        return ReadNoFrame;
    // A frame larger than the buffer is consumed by the device and reported
    // as corrupted: it is skipped like any other bad frame.
    FS_LOG_ERROR(tag + QStringLiteral(" read frame err %1").arg(static_cast<int>(result)));
    return ReadError;
}

void DeviceLiveThread::handlePreviewClose()
{
    // Streams other than a channel's first keep their decoders when the preview closes.
    if (stream != 0)
        return;
    destroyVideoDecoder();
    destroyAudioDecoder();
}

int DeviceLiveThread::getLatestRecordCodec(KVideoEncPara &video, KAudioEncPara &audio)
{
    const QSharedPointer<KNetDevice> dev = device;
    if (!dev) {
        FS_LOG_ERROR(tag + QStringLiteral(" dev is null"));
        return -1;
    }
    const KRetError result = dev->getCodecInfo(channel, stream, video, audio);
    if (result != RetSuccess) {
        FS_LOG_ERROR(tag + QStringLiteral(" get codec err %1").arg(static_cast<int>(result)));
        return -1;
    }
    return 0;
}

void DeviceLiveThread::setMP4FileName(RecordType type)
{
    if (!isValidType(type))
        return;
    // One time value serves both the folder and the name, so a call at midnight cannot put a file
    // under the wrong day.
    const QDateTime now = framesmith::currentDateTime();
    // The multi-argument arg() fills all places in one pass, so a percent sign in the save path is
    // not taken for a placeholder.
    setFileName(type, QStringLiteral("%1/%2/live/%3.mp4")
                          .arg(savePath[type], now.toString(QStringLiteral("yyyy-MM-dd")),
                               now.toString(QStringLiteral("yyyyMMddTHHmmss"))));
}

void DeviceLiveThread::renameMP4File(RecordType type)
{
    if (!isValidType(type))
        return;
    const QString name = fileName[type];
    const QFileInfo info(name);
    if (!info.exists()) {
        reportMissingFile(QStringLiteral("%1 is not exists").arg(name));
        return;
    }
    // The file stays in its folder: a.mp4 on channel 2 becomes a_, the current time, then _2.mp4.
    const QString renamed =
        QStringLiteral("%1/%2_%3_%4.mp4")
            .arg(info.absolutePath(), info.completeBaseName(),
                 framesmith::currentDateTime().toString(QStringLiteral("yyyyMMddTHHmmss")), QString::number(channel));
    QFile::rename(name, renamed);
}

void DeviceLiveThread::reportMissingFile(const QString &message)
{
    qCritical("%s", qUtf8Printable(message));
}
