#ifndef FRAMESMITH_LIVE_VIDEO_WIDGET_H
#define FRAMESMITH_LIVE_VIDEO_WIDGET_H
// The video widget for the live streams of one channel of one device. It
// owns no stream thread: it takes the device's shared stream-thread set from
// the set manager, starts the threads of the streams it selects, connects
// their signals to itself, shows one of them (playStart), and gives the set
// back when nobody uses it any more. Several widgets of one device share the
// same threads; a thread keeps running while another widget shows it or a
// recording runs on it.
//
// Threads: GUI thread only; stream threads reach it through the connections
// made here (blocking queued for play start/finish, decoder destruction and
// the planar frames).

#include <atomic>
#include <vector>

#include <QSharedPointer>
#include <QVector>

#include "abstract_video_widget.h"
#include "framesmith_global.h"
#include "knet_device.h"

class DevLiveThrSet;

class FRAMESMITH_EXPORT LiveVideoWidget : public AbstractVideoWidget
{
    Q_OBJECT

  public:
    struct StreamState {
        bool selected = false;
        bool threadStarted = false;
        bool playing = false;
        bool displayed = false;
    };

    explicit LiveVideoWidget(KTransportProtocol protocol = TransportTavo, QWidget *parent = nullptr);
    ~LiveVideoWidget() override;

    // A null device or a mask of 0 is refused; -1 selects every stream of the channel.
    bool init(const QSharedPointer<KNetDevice> &device, int channel, int streamMask);
    bool start();
    void stop(bool force = false);
    void playStart(int stream);
    void playStop(bool clear = true);
    void replay(int stream);

    bool isOpenStreamTimeout() const;
    bool isReadStreamTimeout() const;
    bool isStreamExceedMax() const;

    // For callers and tests.
    bool getIsInited() const { return isInited.load(); }
    bool getIsStarted() const { return isStarted.load(); }
    int getStreamMask() const { return streamMask; }
    int getChannel() const { return channel; }
    std::vector<StreamState> getStreamStates() const { return streamStates; }
    AbstractVideoThread *getVideoThread() const { return videoThread; }
    AbstractVideoThread *getRecordThread() const { return recordThread; }

    void startAudioThread() override;
    void stopAudioThread() override;

  public slots:
    void snap(const QString &path = QString(), bool preview = false) override;
    void talkStart() override;
    void talkStop() override;
    void started() override;
    void finished() override;
    void receivePlayStart(int time) override;
    void receivePlayFinsh(QObject *thread) override;

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    bool initVideoThrSet();
    void releaseVideoThrSet();
    void handleThrStarted(QObject *thread);
    void handleThrFinished(QObject *thread);
    int stream2Index(int stream) const;
    int indexOfThread(QObject *thread) const;
    void connectBaseSignalSlots(int index);
    void disconnectBaseSignalSlots(int index);
    void connectStreamSignalSlots(int index);
    void disconnectStreamSignalSlots(int index);
    bool checkIndex(int index) const;

    std::atomic<bool> isInited{false};
    std::atomic<bool> isStarted{false};
    KTransportProtocol transportProtocol;
    int streamMask = -1;
    QSharedPointer<KNetDevice> device;
    int channel = 0;
    QSharedPointer<DevLiveThrSet> threadSet;
    std::vector<StreamState> streamStates;
    QVector<QSharedPointer<AbstractVideoThread>> threads;
};

#endif
