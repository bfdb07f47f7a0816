// The audio controls of the video widget base. They reach the audio worker
// (the audio folder's AudioThread) only through queued calls by name, and
// start and stop it from the GUI thread. Where the library is built without
// the audio worker, the widget has no audio thread and these do nothing.
#include "abstract_video_widget.h"

#if __has_include("audio_thread.h")
#include "audio_thread.h"
#define FRAMESMITH_WIDGET_AUDIO 1
#endif

void AbstractVideoWidget::openAudioOutput(int sampleRate, int channelCount, int sampleSize)
{
#ifdef FRAMESMITH_WIDGET_AUDIO
    if (audioThread)
        QMetaObject::invokeMethod(audioThread.data(), "openAudioOutput", Qt::QueuedConnection, Q_ARG(int, sampleRate),
                                  Q_ARG(int, channelCount), Q_ARG(int, sampleSize));
#else
    Q_UNUSED(sampleRate)
    Q_UNUSED(channelCount)
    Q_UNUSED(sampleSize)
#endif
}

void AbstractVideoWidget::playAudio(const QByteArray &data)
{
#ifdef FRAMESMITH_WIDGET_AUDIO
    if (audioThread)
        QMetaObject::invokeMethod(audioThread.data(), "play", Qt::QueuedConnection, Q_ARG(QByteArray, data));
#else
    Q_UNUSED(data)
#endif
}

void AbstractVideoWidget::setVolume(int volume)
{
#ifdef FRAMESMITH_WIDGET_AUDIO
    if (audioThread)
        QMetaObject::invokeMethod(audioThread.data(), "receiveVolume", Qt::QueuedConnection, Q_ARG(int, volume));
#else
    Q_UNUSED(volume)
#endif
}

void AbstractVideoWidget::setMuted(bool muted)
{
#ifdef FRAMESMITH_WIDGET_AUDIO
    if (!audioThread)
        return;
    widgetPara.muted = muted;
    QMetaObject::invokeMethod(audioThread.data(), "receiveMuted", Qt::QueuedConnection, Q_ARG(bool, muted));
#else
    Q_UNUSED(muted)
#endif
}

void AbstractVideoWidget::setCalcLevel(bool calcLevel)
{
#ifdef FRAMESMITH_WIDGET_AUDIO
    if (audioThread)
        audioThread->setCalcLevel(calcLevel);
#else
    Q_UNUSED(calcLevel)
#endif
}

void AbstractVideoWidget::startAudioThread()
{
#ifdef FRAMESMITH_WIDGET_AUDIO
    audioThread.reset(new AudioThread);
    connect(audioThread.data(), SIGNAL(sig_startTalkDeviceBusy(QString)), this,
            SIGNAL(sig_startTalkDeviceBusy(QString)), Qt::UniqueConnection);
    connect(audioThread.data(), SIGNAL(sig_startTalkError(QString)), this, SIGNAL(sig_startTalkError(QString)),
            Qt::UniqueConnection);
    audioThread->start();
#endif
}

void AbstractVideoWidget::stopAudioThread()
{
#ifdef FRAMESMITH_WIDGET_AUDIO
    if (audioThread)
        audioThread->stop();
#endif
}
