// Talk-back and the device-bound audio worker of the live widget. Where the
// library is built without the audio worker these do nothing.
#include "live_video_widget.h"

#if __has_include("dev_audio_thread.h")
#include "dev_audio_thread.h"
#define FRAMESMITH_LIVE_AUDIO 1
#endif

void LiveVideoWidget::startAudioThread()
{
#ifdef FRAMESMITH_LIVE_AUDIO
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
#endif
}

void LiveVideoWidget::stopAudioThread()
{
#ifdef FRAMESMITH_LIVE_AUDIO
    const QSharedPointer<DevAudioThread> worker = audioThread.dynamicCast<DevAudioThread>();
    if (!worker)
        return;
    worker->stop();
    worker->releaseDevice();
#endif
}

void LiveVideoWidget::talkStart()
{
#ifdef FRAMESMITH_LIVE_AUDIO
    if (audioThread)
        QMetaObject::invokeMethod(audioThread.data(), "startTalk", Qt::QueuedConnection);
#endif
}

void LiveVideoWidget::talkStop()
{
#ifdef FRAMESMITH_LIVE_AUDIO
    if (audioThread)
        QMetaObject::invokeMethod(audioThread.data(), "stopTalk", Qt::QueuedConnection);
#endif
}
