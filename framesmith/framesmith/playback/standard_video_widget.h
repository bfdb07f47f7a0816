#ifndef FRAMESMITH_STANDARD_VIDEO_WIDGET_H
#define FRAMESMITH_STANDARD_VIDEO_WIDGET_H
// The base of the video widgets that play one recording or file through a
// stream thread of their own (the live widget shares a device's threads
// instead): start, stop, pause, resume, seek and speed, the wiring of the
// thread's signals to the widget, and the clean-up when playback ends. A
// subclass makes and releases the thread.
//
// Threads: every member runs in the GUI thread. The thread's start and end
// notifications, errors and frames arrive through blocking queued
// connections. Released threads stay in a stopping list until they have
// ended; the widget never frees a thread that still runs (its destructor
// waits for them).

#include <atomic>

#include <QDateTime>
#include <QList>

#include "abstract_video_widget.h"
#include "framesmith_global.h"

class QCloseEvent;

class FRAMESMITH_EXPORT StandardVideoWidget : public AbstractVideoWidget
{
    Q_OBJECT

  public:
    explicit StandardVideoWidget(QWidget *parent = nullptr);
    ~StandardVideoWidget() override;

    bool isPlaying() const { return running.load(); }
    AbstractVideoThread *getVideoThread() const { return videoThread; }
    int stoppingThreadCount() const { return stoppingThreads.size(); }

  public slots:
    virtual bool start();
    virtual void stop();
    virtual void pause();
    virtual void resume();
    virtual void seekFile(const QDateTime &time);
    virtual void setSpeed(int speed);

    void receivePlayStart(int time) override;
    void receivePlayFinsh(QObject *thread) override;

  signals:
    void receivePosition(qint64 position);

  protected:
    void closeEvent(QCloseEvent *event) override;

    // Sets videoThread to a configured thread; false when none can be made.
    virtual bool createVideoThread() = 0;
    // Lowers the thread's preview count, asks it to stop, moves it into
    // stoppingThreads and forgets it.
    virtual void releaseVideoThread() = 0;

    void removeStoppedVideoThreads();
    void connectBaseSignalSlots();
    void connectStreamSignalSlots();
    void disconnectBaseSignalSlots();
    void disconnectStreamSignalSlots();
    bool threadRuns() const;

    std::atomic<bool> running{false};
    QList<AbstractVideoThread *> stoppingThreads;
};

#endif
