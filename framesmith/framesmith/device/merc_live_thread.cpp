/*
 * Runs a live stream that the device must be asked to transmit. checkConnect() polls for the
 * connection, initInput() requests the stream and keeps count of refusals, and closeVideo() ends
 * the transmission. Before a frame is recorded, its header is used to refresh the encoding record
 * kept by the device, which getLatestRecordCodec() reads back.
 */
#include "merc_live_thread.h"

#include "framesmith_log.h"

MERCLiveThread::MERCLiveThread(QObject *parent) : DeviceLiveThread(QStringLiteral("(mclvthr)"), parent)
{
    setObjectName(QStringLiteral("MERCLiveThread"));
}

MERCLiveThread::~MERCLiveThread() = default;

bool MERCLiveThread::checkConnect()
{
    const QSharedPointer<KNetDevice> dev = device;
    if (!dev) {
        FS_LOG_ERROR(QStringLiteral("(mclvthr) dev is null"));
        return false;
    }
    // Declared outside the lambda so that the last polled status can be logged; a connectTimeout
    // below 100 gives no poll at all, and ChannelInit is logged.
    KChannelStatus status = ChannelInit;
    if (pollConnection([&] { return (status = dev->getConnectStatus()) == ChannelConnected; }))
        return true;
    FS_LOG_INFO(QStringLiteral("(mclvthr) not connected (%1)").arg(static_cast<int>(status)));
    return false;
}

bool MERCLiveThread::initInput()
{
    const QSharedPointer<KNetDevice> dev = device;
    if (!dev)
        return false;
    // True does not prove that a stream was started: without a connection nothing is requested.
    if (dev->getConnectStatus() != ChannelConnected)
        return true;
    const KRetError result = dev->enableMediaTransmit(channel, stream, true);
    // A stream that already transmits counts as success too, and either result clears the refusals
    // that isStreamExceedMax() reports.
    if (result == RetSuccess || result == RetNothingToDo) {
        exceedMaxCount.store(0);
        return true;
    }
    FS_LOG_WARNING(QStringLiteral("(mclvthr) start media transmit fail (%1:%2:%3)")
                       .arg(channel)
                       .arg(stream)
                       .arg(static_cast<int>(result)));
    // Only a refusal counts towards the connection limit; other failures just return false.
    if (result == RetRefused) {
        exceedMaxCount.fetch_add(1);
        emit sig_connExceedMax();
    }
    return false;
}

void MERCLiveThread::closeVideo()
{
    // The device is told to stop before the base class closes its side, and only while connected.
    if (const QSharedPointer<KNetDevice> dev = device)
        if (dev->getConnectStatus() == ChannelConnected)
            dev->enableMediaTransmit(channel, stream, false);
    PvProtoVideoThread::closeVideo();
}

void MERCLiveThread::beforeSaveMP4(KFrameHeader *header)
{
    updateAVCodec(header);
}

void MERCLiveThread::updateAVCodec(const KFrameHeader *header)
{
    KVideoEncPara video;
    KAudioEncPara audio;
    // The stored record is the starting point, because a frame describes either video or audio and
    // the other half must be written back unchanged.
    if (getLatestRecordCodec(video, audio) != 0)
        return;
    // Header codec 0 is stored as 1 and 1 as 2; an unknown codec keeps the stored value, while
    // size, rate and bit rate are still replaced.
    if (header->frameType == 0) {
        if (header->codec == 0)
            video.codec = 1;
        else if (header->codec == 1)
            video.codec = 2;
        else
            FS_LOG_WARNING(QStringLiteral("(mclvthr) unknown code_id %1").arg(header->codec));
        video.width = static_cast<int32_t>(header->width);
        video.height = static_cast<int32_t>(header->height);
        video.frameRate = static_cast<int32_t>(header->frameRate);
        video.selfFilled = 1;
        video.bitRate = static_cast<int32_t>(header->extra);
    } else if (header->frameType == kAudioFrameType) {
        if (header->codec == 3)
            audio.codec = 33;
        else if (header->codec == 4)
            audio.codec = 34;
        else if (header->codec == 5)
            audio.codec = 35;
        // Audio frames reuse the picture fields: width 8000, height 16 and frameRate 1 mean 8000
        // Hz, 16 bits, one channel.
        audio.sampleRate = static_cast<int32_t>(header->width);
        audio.bitWidth = static_cast<int32_t>(header->height);
        audio.channelCount = static_cast<int32_t>(header->frameRate);
    } else {
        // Other frames carry no encoding; the record is written back as read.
    }
    updateDeviceAVCodec(video, audio);
}

void MERCLiveThread::updateDeviceAVCodec(const KVideoEncPara &video, const KAudioEncPara &audio)
{
    const QSharedPointer<KNetDevice> dev = device;
    if (!dev) {
        FS_LOG_ERROR(QStringLiteral("(mclvthr) dev is null"));
        return;
    }
    const KRetError result = dev->setCodecInfo(channel, stream, video, audio);
    if (result != RetSuccess)
        FS_LOG_ERROR(QStringLiteral("(mclvthr) set codec err %1").arg(static_cast<int>(result)));
}

// Replaces the base class's qCritical() output with a line in the library's own log.
void MERCLiveThread::reportMissingFile(const QString &message)
{
    FS_LOG_ERROR(QStringLiteral("(mclvthr) ") + message);
}
