/*
 * Ties the stream loop to one media stream of a device. checkConnect must succeed before initInput
 * switches the transmission on, and closeVideo switches it off again. Each method works on its own
 * shared pointer to the device, which keeps the object alive until the method returns.
 */
#include "tavo_live_thread.h"

#include "framesmith_log.h"

TAVOLiveThread::TAVOLiveThread(QObject *parent) : DeviceLiveThread(QStringLiteral("(tvlvthr)"), parent)
{
    setObjectName(QStringLiteral("TAVOLiveThread"));
}

TAVOLiveThread::~TAVOLiveThread() = default;

bool TAVOLiveThread::checkConnect()
{
    const QSharedPointer<KNetDevice> dev = device;
    if (!dev) {
        FS_LOG_ERROR(QStringLiteral("(tvlvthr) dev is null"));
        return false;
    }
    KChannelStatus status = ChannelInit;
    // The lambda stores each answer in status, so the log line below can show the last state seen.
    if (pollConnection([&] { return (status = dev->getStreamStatus(channel, stream)) == ChannelConnected; }))
        return true;
    FS_LOG_INFO(QStringLiteral("(tvlvthr) stream not opened (%1:%2:%3)")
                    .arg(channel)
                    .arg(stream)
                    .arg(static_cast<int>(status)));
    return false;
}

bool TAVOLiveThread::initInput()
{
    const QSharedPointer<KNetDevice> dev = device;
    if (!dev) {
        FS_LOG_ERROR(QStringLiteral("(tvlvthr) dev is null"));
        return false;
    }
    const KRetError result = dev->enableMediaTransmit(channel, stream, true);
    if (result == RetSuccess) {
        // A refused key frame request is only logged: the media is already on, and decoding then
        // starts at the next key frame the device sends by itself.
        const KRetError request = dev->requestVideoIFrame(channel, stream);
        if (request != RetSuccess)
            FS_LOG_WARNING(QStringLiteral("(tvlvthr) req i fram fail (%1:%2:%3)")
                               .arg(channel)
                               .arg(stream)
                               .arg(static_cast<int>(request)));
        return true;
    }
    // Counts as success because the read loop calls initInput again after an empty read.
    if (result == RetNothingToDo)
        return true;
    FS_LOG_WARNING(QStringLiteral("(tvlvthr) start media transmit fail (%1:%2:%3)")
                       .arg(channel)
                       .arg(stream)
                       .arg(static_cast<int>(result)));
    return false;
}

void TAVOLiveThread::closeVideo()
{
    if (const QSharedPointer<KNetDevice> dev = device)
        dev->enableMediaTransmit(channel, stream, false);
    PvProtoVideoThread::closeVideo();
}
