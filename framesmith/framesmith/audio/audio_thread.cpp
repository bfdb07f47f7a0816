#include "audio_thread.h"

#include "audio_player.h"
#include "media_codec.h"

namespace
{

_tag_aenc_param_s talkEncoderParameters()
{
    _tag_aenc_param_s param{};
    param.codec = CODEC_TYPE_G711U;
    param.sample_rate = 8000;
    param.bits = 16;
    param.channels = 1;
    return param;
}

} // namespace

AudioThread::AudioThread(QObject *parent) : QObject(parent), codec_(new MediaCodec)
{
    codec_->destroyAudioEncoder();
    codec_->createAudioEncoder(talkEncoderParameters());
}

AudioThread::~AudioThread()
{
    // A worker still running would use what follows; the owner stops it
    // first, this is the last resort.
    stop();
    codec_->destroyAudioEncoder();
    delete codec_;
    delete player_;
}

void AudioThread::start()
{
    moveToThread(&thread_);
    connect(&thread_, &QThread::started, this, &AudioThread::onStarted, Qt::UniqueConnection);
    connect(&thread_, &QThread::finished, this, &AudioThread::onStoped,
            static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::UniqueConnection));
    thread_.start(QThread::InheritPriority);
}

void AudioThread::stop()
{
    if (!thread_.isRunning())
        return;
    thread_.quit();
    thread_.wait();
}

void AudioThread::setCalcLevel(bool calcLevel)
{
    // The player belongs to the worker: the flag is kept here and handed on
    // there, so the caller never touches a player that is being deleted.
    calcLevel_.store(calcLevel);
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (player_)
                player_->setCalcLevel(calcLevel_.load());
        },
        Qt::QueuedConnection);
}

void AudioThread::onStarted()
{
    delete player_;
    player_ = new AudioPlayer;
    player_->setCalcLevel(calcLevel_.load());
    inputConnection_ =
        connect(player_, &AudioPlayer::receiveInputData, this, &AudioThread::receiveInputData, Qt::UniqueConnection);
    // The level is handed on to whoever listens to the worker.
    connect(player_, &AudioPlayer::receiveLevel, this, &AudioThread::receiveLevel);
}

void AudioThread::onStoped()
{
    if (!player_)
        return;
    disconnect(inputConnection_);
    player_->closeAudioInput();
    player_->closeAudioOutput();
    delete player_;
    player_ = nullptr;
}

void AudioThread::receiveInputData(QByteArray) {}

void AudioThread::startTalk() {}

void AudioThread::stopTalk() {}

void AudioThread::openAudioOutput(int sampleRate, int channelCount, int sampleSize)
{
    if (player_)
        player_->openAudioOutput(sampleRate, channelCount, sampleSize);
}

void AudioThread::openAudioInput(int sampleRate, int channelCount, int sampleSize)
{
    if (player_)
        player_->openAudioInput(sampleRate, channelCount, sampleSize);
}

void AudioThread::closeAudioInput()
{
    if (player_)
        player_->closeAudioInput();
}

void AudioThread::play(QByteArray data)
{
    if (player_)
        player_->play(data.constData(), data.size());
}

void AudioThread::receiveVolume(int volume)
{
    if (player_)
        player_->setVolume(volume);
}

void AudioThread::receiveMuted(bool muted)
{
    if (player_)
        player_->setMuted(muted);
}
