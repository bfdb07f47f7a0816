/*
 * Runs talk-back from microphone to device: startTalk opens the device's channel and then the
 * audio input, captured blocks arrive in receiveInputData, and stopTalk closes both ends.
 * bindDevice has to come first, because the talk slots return at once without a device. The
 * splitter carries leftover bytes from one captured block to the next.
 */
#include "dev_audio_thread.h"

#include <QMutexLocker>

#include "framesmith_log.h"
#include "knet_device.h"
#include "media_codec.h"

DevAudioThread::DevAudioThread(QObject *parent) : AudioThread(parent) {}

int DevAudioThread::bindDevice(const QSharedPointer<KNetDevice> &device)
{
    if (!device) {
        FS_LOG_ERROR(QStringLiteral("(dvadthr) audio thr dev is null"));
        return -1;
    }
    QMutexLocker lock(&deviceMutex_);
    device_ = device;
    return 0;
}

void DevAudioThread::releaseDevice()
{
    QMutexLocker lock(&deviceMutex_);
    device_.reset();
}

// Hands out a copy of the shared pointer, so a slot keeps its device alive after releaseDevice and
// calls it without holding the mutex.
QSharedPointer<KNetDevice> DevAudioThread::device() const
{
    QMutexLocker lock(&deviceMutex_);
    return device_;
}

void DevAudioThread::startTalk()
{
    const QSharedPointer<KNetDevice> dev = device();
    if (!dev)
        return;
    splitter_.reset();
    const KRetError result = dev->startTalk(0);
    // The microphone opens only after the device has accepted the talk, so a refused one captures
    // nothing.
    if (result == RetSuccess)
        openAudioInput(8000, 1, 16);
    else if (result == RetTalkBusy)
        emit sig_startTalkDeviceBusy(dev->serialNumber());
    else
        emit sig_startTalkError(dev->serialNumber());
}

void DevAudioThread::stopTalk()
{
    const QSharedPointer<KNetDevice> dev = device();
    if (!dev)
        return;
    dev->stopTalk(0);
    closeAudioInput();
    splitter_.reset();
}

void DevAudioThread::receiveInputData(QByteArray pcm)
{
    const QSharedPointer<KNetDevice> dev = device();
    if (!dev || !codec())
        return;
    // The encoder refuses more than one frame per call.
    for (QByteArray &frame : splitter_.push(pcm)) {
        _tag_audio_frame_s encoded{};
        if (!codec()->encodeAudioFrame(reinterpret_cast<uint8_t *>(frame.data()), static_cast<uint32_t>(frame.size()),
                                       0, &encoded))
            continue;
        const KRetError result =
            dev->sendTalkData(reinterpret_cast<char *>(encoded.data), static_cast<int>(encoded.size), 0);
        if (result != RetSuccess)
            FS_LOG_ERROR(QStringLiteral("(dvadthr) dev audio thr send talk data err %1").arg(static_cast<int>(result)));
    }
}
