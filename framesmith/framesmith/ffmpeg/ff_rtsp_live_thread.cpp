/*
 * Plays a device's live stream from an address the device supplies, and names its recordings. The
 * address and the encoding are looked up by channel and stream number. A recording gets its start
 * time as a name when it begins, and renameMP4File adds the closing time and the channel
 * afterwards.
 */
#include "ff_rtsp_live_thread.h"

#include "ff_log.h"
#include "framesmith_clock.h"

#include <QFileInfo>

namespace
{

constexpr char kTag[] = "(ffrlthr)";

} // namespace

FFRtspLiveThread::FFRtspLiveThread(QObject *parent) : FFmpegVideoThread(parent)
{
    setObjectName(QStringLiteral("FFRtspLiveThread"));
}

FFRtspLiveThread::~FFRtspLiveThread()
{
    // The run loop reads the device: end it before the device goes.
    FFmpegVideoThread::stop();
    wait();
}

bool FFRtspLiveThread::parseVideoUrl()
{
    const QSharedPointer<KNetDevice> dev = device;
    if (!dev) {
        FF_LOG_ERROR(kTag, QStringLiteral("dev is null"));
        return false;
    }
    // The address list is flat, channel by channel. With 2 streams per channel, stream 1 of
    // channel 3 is entry 1 + 2 * 3 = 7.
    const int index = stream + dev->getStreamCountPerChannel() * channel;
    const QStringList urls = dev->getRtspUrls();
    // The list may be empty or shorter than the channel count suggests, so the index is checked
    // first.
    if (index < 0 || index >= urls.size()) {
        FF_LOG_ERROR(kTag, QStringLiteral("get urls (%1:%2)  fail").arg(urls.size()).arg(index));
        return false;
    }
    videoUrl = urls.at(index);
    return true;
}

int FFRtspLiveThread::getLatestRecordCodec(KVideoEncPara &video, KAudioEncPara &audio)
{
    const QSharedPointer<KNetDevice> dev = device;
    if (!dev) {
        FF_LOG_ERROR(kTag, QStringLiteral("dev is null"));
        return -1;
    }
    const int ret = dev->getCodecInfo(channel, stream, video, audio);
    if (ret == 0)
        return 0;
    FF_LOG_ERROR(kTag, QStringLiteral("get codec err %1").arg(ret));
    return -1;
}

void FFRtspLiveThread::setMP4FileName(RecordType type)
{
    if (!isValidType(type))
        return;
    const QDateTime now = framesmith::currentDateTime();
    setFileName(type, QStringLiteral("%1/%2/live/%3.mp4")
                          .arg(savePath[type], now.toString(QStringLiteral("yyyy-MM-dd")),
                               now.toString(QStringLiteral("yyyyMMddTHHmmss"))));
}

void FFRtspLiveThread::renameMP4File(RecordType type)
{
    if (!isValidType(type))
        return;
    const QString name = fileName[type];
    const QFileInfo info(name);
    if (!info.exists()) {
        FF_LOG_WARNING(kTag, QStringLiteral("%1 not exist").arg(name));
        return;
    }
    // completeBaseName drops only the last suffix. A file S.mp4 of channel 3, closed at time E,
    // becomes S_E_3.mp4 in the same directory.
    const QString renamed =
        QStringLiteral("%1/%2_%3_%4.mp4")
            .arg(info.absolutePath(), info.completeBaseName(),
                 framesmith::currentDateTime().toString(QStringLiteral("yyyyMMddTHHmmss")), QString::number(channel));
    QFile::rename(name, renamed);
}
