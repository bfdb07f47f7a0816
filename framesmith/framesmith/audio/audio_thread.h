#ifndef FRAMESMITH_AUDIO_THREAD_H
#define FRAMESMITH_AUDIO_THREAD_H
// The audio worker of a video widget: an object that moves itself into a
// thread of its own and hosts an AudioPlayer there, which plays the stream's
// decoded sound; it also holds the G.711 u-law encoder that talk-back uses.
//
// Threads: the widget's GUI thread calls start, stop and setCalcLevel
// directly and reaches everything else by queued invocation of the slots
// ("openAudioOutput", "play", "receiveVolume", "receiveMuted", "startTalk",
// "stopTalk"); the slots and the player run in the worker thread. stop
// blocks until the worker has closed its streams and deleted the player.

#include <atomic>

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include "framesmith_global.h"

class AudioPlayer;
class MediaCodec;

class FRAMESMITH_EXPORT AudioThread : public QObject
{
    Q_OBJECT

  public:
    explicit AudioThread(QObject *parent = nullptr);
    ~AudioThread() override;

    void start();
    void stop();
    void setCalcLevel(bool calcLevel);
    bool isRunning() const { return thread_.isRunning(); }

  public slots:
    virtual void receiveInputData(QByteArray data);
    virtual void startTalk();
    virtual void stopTalk();

    void openAudioOutput(int sampleRate, int channelCount, int sampleSize);
    void openAudioInput(int sampleRate, int channelCount, int sampleSize);
    void closeAudioInput();
    void play(QByteArray data);
    void receiveVolume(int volume);
    void receiveMuted(bool muted);

  signals:
    void receiveLevel(double level);
    void sig_startTalkDeviceBusy(QString sn);
    void sig_startTalkError(QString sn);

  protected:
    // The player, in the worker thread only; null outside start..stop.
    AudioPlayer *player() const { return player_; }
    MediaCodec *codec() const { return codec_; }

  private slots:
    void onStarted();
    void onStoped();

  private:
    QThread thread_;
    MediaCodec *codec_ = nullptr;
    AudioPlayer *player_ = nullptr;
    std::atomic<bool> calcLevel_{false};
    QMetaObject::Connection inputConnection_;
};

#endif
