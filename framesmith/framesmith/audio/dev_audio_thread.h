#ifndef FRAMESMITH_DEV_AUDIO_THREAD_H
#define FRAMESMITH_DEV_AUDIO_THREAD_H
// The live widget's audio worker: an AudioThread bound to a device, which
// also talks back: it opens the device's talk channel, captures the
// microphone at 8000 Hz mono 16 bit, cuts the capture into encoder frames,
// encodes each to G.711 u-law and sends it to the device.
//
// Threads: bindDevice and releaseDevice from the widget's GUI thread; the
// talk slots and the capture run in the worker thread. The device reference
// is guarded by a mutex because the two sides meet on it.

#include <QMutex>
#include <QSharedPointer>

#include "audio_thread.h"
#include "talk_block_splitter.h"

class KNetDevice;

class FRAMESMITH_EXPORT DevAudioThread : public AudioThread
{
    Q_OBJECT

  public:
    // PCM bytes of one encoder frame: 320 samples of 16 bits at 8000 Hz mono.
    static constexpr int kTalkFrameBytes = 8000 * 2 / 50 * 2;

    explicit DevAudioThread(QObject *parent = nullptr);

    int bindDevice(const QSharedPointer<KNetDevice> &device);
    void releaseDevice();

  public slots:
    void startTalk() override;
    void stopTalk() override;
    void receiveInputData(QByteArray pcm) override;

  private:
    QSharedPointer<KNetDevice> device() const;

    mutable QMutex deviceMutex_;
    QSharedPointer<KNetDevice> device_;
    TalkBlockSplitter splitter_{kTalkFrameBytes};
};

#endif
