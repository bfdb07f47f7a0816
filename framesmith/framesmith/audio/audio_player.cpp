/*
 * Moves PCM between the default audio devices and the application through Qt signals. Captured
 * bytes arrive by readyRead and are passed on as a signal, while play() hands its block to
 * listeners, writes it to the device and may report its level. Opening either side first closes
 * what was open, and a null device pointer means that side is not running.
 */
#include "audio_player.h"

#include <QAudio>
#include <QAudioDeviceInfo>
#include <QAudioInput>
#include <QAudioOutput>
#include <QIODevice>

#include "audio_level.h"

AudioPlayer::AudioPlayer(QObject *parent) : QObject(parent) {}

AudioPlayer::~AudioPlayer()
{
    // The output has no parent: what the worker left open goes with us.
    delete output_;
}

QAudioFormat AudioPlayer::audioFormat(int sampleRate, int channelCount, int sampleSize)
{
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channelCount);
    format.setSampleSize(sampleSize);
    format.setCodec(QStringLiteral("audio/pcm"));
    // Must agree with peakLevel, which reads 8-bit samples as unsigned and wider ones as signed.
    format.setSampleType(sampleSize == 8 ? QAudioFormat::UnSignedInt : QAudioFormat::SignedInt);
    format.setByteOrder(QAudioFormat::LittleEndian);
    return format;
}

void AudioPlayer::openAudioInput(int sampleRate, int channelCount, int sampleSize)
{
    closeAudioInput();
    input_ = new QAudioInput(QAudioDeviceInfo::defaultInputDevice(), audioFormat(sampleRate, channelCount, sampleSize),
                             this);
    inputDevice_ = input_->start();
    if (inputDevice_)
        connect(inputDevice_, &QIODevice::readyRead, this, &AudioPlayer::readyRead, Qt::UniqueConnection);
}

void AudioPlayer::closeAudioInput()
{
    if (!input_)
        return;
    if (inputDevice_)
        disconnect(inputDevice_, &QIODevice::readyRead, this, &AudioPlayer::readyRead);
    input_->stop();
    // Deferred deletion lets this be called from a slot that the device itself triggered.
    input_->deleteLater();
    input_ = nullptr;
    inputDevice_ = nullptr;
}

void AudioPlayer::openAudioOutput(int sampleRate, int channelCount, int sampleSize)
{
    closeAudioOutput();
    output_ =
        new QAudioOutput(QAudioDeviceInfo::defaultOutputDevice(), audioFormat(sampleRate, channelCount, sampleSize));
    outputDevice_ = output_->start();
}

void AudioPlayer::closeAudioOutput()
{
    if (output_) {
        output_->stop();
        output_->deleteLater();
    }
    output_ = nullptr;
    outputDevice_ = nullptr;
}

void AudioPlayer::play(const char *data, int len)
{
    if (!outputDevice_ || !output_)
        return;
    // Sent before the mute check, so listeners get the data even when nothing is heard.
    emit receiveOutputData(data, len);
    if (!muted_ && data && len > 0)
        outputDevice_->write(data, len);
    if (calcLevel_.load()) {
        const QAudioFormat format = output_->format();
        emit receiveLevel(framesmith::peakLevel(data, len, format.sampleSize(), format.channelCount()));
    }
}

void AudioPlayer::readyRead()
{
    if (!inputDevice_)
        return;
    // Read even when muted, so old sound does not pile up and come out after unmuting.
    const QByteArray bytes = inputDevice_->readAll();
    if (!muted_ && !bytes.isEmpty())
        emit receiveInputData(bytes);
}

void AudioPlayer::setVolume(int percent)
{
    // Sent even with no output open; the value is not stored, so a later output does not receive
    // it.
    emit receiveVolume(percent);
    if (output_)
        output_->setVolume(
            QAudio::convertVolume(percent / 100.0, QAudio::LogarithmicVolumeScale, QAudio::LinearVolumeScale));
}

void AudioPlayer::setMuted(bool muted)
{
    muted_ = muted;
    emit receiveMuted(muted);
}

void AudioPlayer::setCalcLevel(bool calcLevel)
{
    calcLevel_.store(calcLevel);
}

double AudioPlayer::outputVolume() const
{
    return output_ ? output_->volume() : 1.0;
}
