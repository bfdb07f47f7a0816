#ifndef FRAMESMITH_AUDIO_PLAYER_H
#define FRAMESMITH_AUDIO_PLAYER_H
// Plays PCM on the system's default audio output and captures PCM from the
// default audio input (Qt Multimedia), with mute, volume and an optional
// peak level of what it plays. When the system has no such device the
// stream does not start: play does nothing and capture delivers nothing.
//
// Lives in an audio worker thread (AudioThread): made, used and deleted
// there; only setCalcLevel's flag may be written from another thread.

#include <atomic>

#include <QAudioFormat>
#include <QByteArray>
#include <QObject>

#include "framesmith_global.h"

class QAudioInput;
class QAudioOutput;
class QIODevice;

class FRAMESMITH_EXPORT AudioPlayer : public QObject
{
    Q_OBJECT

  public:
    explicit AudioPlayer(QObject *parent = nullptr);
    ~AudioPlayer() override;

    // The format of every stream the player opens.
    static QAudioFormat audioFormat(int sampleRate, int channelCount, int sampleSize);

    void setVolume(int percent);
    void setMuted(bool muted);
    void setCalcLevel(bool calcLevel);

    bool isMuted() const { return muted_; }
    bool hasOutputDevice() const { return outputDevice_ != nullptr; }
    bool hasInputDevice() const { return inputDevice_ != nullptr; }
    // The linear volume the output has (1.0 without output).
    double outputVolume() const;

  public slots:
    void openAudioInput(int sampleRate, int channelCount, int sampleSize);
    void closeAudioInput();
    void openAudioOutput(int sampleRate, int channelCount, int sampleSize);
    void closeAudioOutput();
    void play(const char *data, int len);

  signals:
    void receiveInputData(const QByteArray &data);
    void receiveOutputData(const char *data, int len);
    void receiveVolume(int volume);
    void receiveMuted(bool muted);
    void receiveLevel(double level);

  private slots:
    void readyRead();

  private:
    bool muted_ = false;
    std::atomic<bool> calcLevel_{false};
    QAudioInput *input_ = nullptr;
    QIODevice *inputDevice_ = nullptr;
    QAudioOutput *output_ = nullptr;
    QIODevice *outputDevice_ = nullptr;
};

#endif
