// The audio controls of the video widget base. They reach the audio worker
// (AudioThread) only through queued calls by name, and start and stop it
// from the GUI thread; without an audio thread they do nothing.
#include "abstract_video_widget.h"

#include "audio_thread.h"

void AbstractVideoWidget::openAudioOutput(int sampleRate, int channelCount, int sampleSize)
{
    if (audioThread)
        QMetaObject::invokeMethod(audioThread.data(), "openAudioOutput", Qt::QueuedConnection, Q_ARG(int, sampleRate),
                                  Q_ARG(int, channelCount), Q_ARG(int, sampleSize));
}

void AbstractVideoWidget::playAudio(const QByteArray &data)
{
    if (audioThread)
        QMetaObject::invokeMethod(audioThread.data(), "play", Qt::QueuedConnection, Q_ARG(QByteArray, data));
}

void AbstractVideoWidget::setVolume(int volume)
{
    if (audioThread)
        QMetaObject::invokeMethod(audioThread.data(), "receiveVolume", Qt::QueuedConnection, Q_ARG(int, volume));
}

void AbstractVideoWidget::setMuted(bool muted)
{
    if (!audioThread)
        return;
    widgetPara.muted = muted;
    QMetaObject::invokeMethod(audioThread.data(), "receiveMuted", Qt::QueuedConnection, Q_ARG(bool, muted));
}

void AbstractVideoWidget::setCalcLevel(bool calcLevel)
{
    if (audioThread)
        audioThread->setCalcLevel(calcLevel);
}

void AbstractVideoWidget::startAudioThread()
{
    audioThread.reset(new AudioThread);
    connect(audioThread.data(), SIGNAL(sig_startTalkDeviceBusy(QString)), this,
            SIGNAL(sig_startTalkDeviceBusy(QString)), Qt::UniqueConnection);
    connect(audioThread.data(), SIGNAL(sig_startTalkError(QString)), this, SIGNAL(sig_startTalkError(QString)),
            Qt::UniqueConnection);
    audioThread->start();
}

void AbstractVideoWidget::stopAudioThread()
{
    if (audioThread)
        audioThread->stop();
}
