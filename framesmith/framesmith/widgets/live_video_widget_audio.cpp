// Talk-back and the device-bound audio worker of the live widget.
#include "live_video_widget.h"

#include "dev_audio_thread.h"

// The device is bound before the worker starts, so its slots find it from the first queued call
// on.
void LiveVideoWidget::startAudioThread()
{
    if (!device)
        return;
    QSharedPointer<DevAudioThread> worker(new DevAudioThread);
    worker->bindDevice(device);
    audioThread = worker;
    connect(worker.data(), SIGNAL(sig_startTalkDeviceBusy(QString)), this, SIGNAL(sig_startTalkDeviceBusy(QString)),
            Qt::UniqueConnection);
    connect(worker.data(), SIGNAL(sig_startTalkError(QString)), this, SIGNAL(sig_startTalkError(QString)),
            Qt::UniqueConnection);
    worker->start();
}

void LiveVideoWidget::stopAudioThread()
{
    const QSharedPointer<DevAudioThread> worker = audioThread.dynamicCast<DevAudioThread>();
    if (!worker)
        return;
    // Stopped first, so the device is not released under a running slot.
    worker->stop();
    worker->releaseDevice();
}

void LiveVideoWidget::talkStart()
{
    // Queued, so the GUI thread does not wait for the device's answer; a refusal comes back
    // through the signals connected in startAudioThread.
    if (audioThread)
        QMetaObject::invokeMethod(audioThread.data(), "startTalk", Qt::QueuedConnection);
}

void LiveVideoWidget::talkStop()
{
    if (audioThread)
        QMetaObject::invokeMethod(audioThread.data(), "stopTalk", Qt::QueuedConnection);
}
