/*
 * Runs one stream thread at a time for the widget. start has the subclass make the thread, wires
 * its signals and launches it; stop and the thread's own end meet in receivePlayFinsh, which cuts
 * the wiring and releases the thread. A released thread may run on for a while, so it waits in
 * stoppingThreads until a later start or the destructor finds it ended.
 */
#include "standard_video_widget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

#include "abstract_video_thread.h"
#include "framesmith_log.h"

StandardVideoWidget::StandardVideoWidget(QWidget *parent) : AbstractVideoWidget(parent) {}

StandardVideoWidget::~StandardVideoWidget()
{
    if (running.load() && videoThread)
        receivePlayFinsh(videoThread);
    // A released thread may still be inside a blocking queued call to this
    // widget; dropping the call events posted here lets it go on, so every
    // thread ends before it is deleted with the widget.
    for (AbstractVideoThread *thread : qAsConst(stoppingThreads)) {
        thread->stop();
        // Waits in steps of 10 ms and clears the queue after each one, since the thread may post
        // another blocking call before it ends.
        while (!thread->wait(10))
            QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    }
    stoppingThreads.clear();
}

bool StandardVideoWidget::threadRuns() const
{
    return videoThread && videoThread->isRunning();
}

bool StandardVideoWidget::start()
{
    if (running.load())
        return true;
    removeStoppedVideoThreads();
    initWidgetHandle();
    if (!createVideoThread() || !videoThread) {
        FS_LOG_ERROR(QStringLiteral("(stdvwgt) create video thread fail"));
        return false;
    }
    // Wiring and viewer count come before the thread starts, so its first signals find their
    // receivers and the first key frame can be decoded.
    connectBaseSignalSlots();
    connectStreamSignalSlots();
    videoThread->previewRef().fetch_add(1);
    videoThread->start(QThread::InheritPriority);
    startAudioThread();
    running.store(true);
    return true;
}

void StandardVideoWidget::stop()
{
    if (!running.load() || !videoThread)
        return;
    // Runs at once in the caller, so the thread has been released when stop returns. The slot is
    // looked up by name at run time, so the spelling must match the declaration.
    QMetaObject::invokeMethod(this, "receivePlayFinsh", Qt::DirectConnection,
                              Q_ARG(QObject *, static_cast<QObject *>(videoThread)));
}

void StandardVideoWidget::pause()
{
    if (videoThread)
        videoThread->pause();
}

void StandardVideoWidget::resume()
{
    if (videoThread)
        videoThread->next();
}

void StandardVideoWidget::seekFile(const QDateTime &time)
{
    // Queued to the thread that owns the thread object, not to run, and found by name: a thread
    // class without this slot ignores the request with a warning.
    if (threadRuns())
        QMetaObject::invokeMethod(videoThread, "seekFile", Qt::QueuedConnection, Q_ARG(QDateTime, time));
}

void StandardVideoWidget::setSpeed(int speed)
{
    if (threadRuns())
        QMetaObject::invokeMethod(videoThread, "setSpeed", Qt::QueuedConnection, Q_ARG(int, speed));
}

void StandardVideoWidget::closeEvent(QCloseEvent *event)
{
    stop();
    AbstractVideoWidget::closeEvent(event);
}

void StandardVideoWidget::removeStoppedVideoThreads()
{
    // Goes backwards because removeAt shifts the later entries: with threads ended, running,
    // ended, it removes 2, keeps 1 and removes 0.
    for (int i = stoppingThreads.size() - 1; i >= 0; --i) {
        AbstractVideoThread *thread = stoppingThreads.at(i);
        if (thread->isRunning())
            continue;
        stoppingThreads.removeAt(i);
        // Ended: nothing reads it any more.
        thread->deleteLater();
    }
}

void StandardVideoWidget::receivePlayStart(int time)
{
    // A start a released thread posted before it was disconnected.
    if (sender() && sender() != videoThread)
        return;
    AbstractVideoWidget::receivePlayStart(time);
    emit sig_receivePlayStart(0);
}

void StandardVideoWidget::receivePlayFinsh(QObject *thread)
{
    // Only the current thread's end counts: an end a released thread posted
    // before it was disconnected must not release its successor.
    if (!running.load() || !thread || thread != videoThread)
        return;
    // Both disconnects read videoThread and so must precede releaseVideoThread, which clears it.
    // When the call comes from the thread's own signal, that thread is blocked until this returns,
    // so waiting here for it to end would deadlock.
    disconnectStreamSignalSlots();
    disconnectBaseSignalSlots();
    releaseVideoThread();
    running.store(false);
    clear();
    AbstractVideoWidget::receivePlayFinsh(thread);
    stopAudioThread();
    setDigitalZoom(false);
}

// ---- wiring ----

void StandardVideoWidget::connectBaseSignalSlots()
{
    AbstractVideoThread *thread = videoThread;
    if (!thread)
        return;
    const auto unique = Qt::UniqueConnection;
    // A blocking connection holds the stream thread until the GUI thread has run the slot;
    // emitting such a signal from the GUI thread itself would deadlock. The unique flag keeps a
    // second call from doubling the slots.
    const auto blocking = Qt::ConnectionType(Qt::BlockingQueuedConnection | Qt::UniqueConnection);
    connect(thread, &QThread::started, this, &AbstractVideoWidget::started, unique);
    connect(thread, &QThread::finished, this, &AbstractVideoWidget::finished, unique);
    connect(thread, &AbstractVideoThread::receivePlayStart, this, &StandardVideoWidget::receivePlayStart, blocking);
    connect(thread, &AbstractVideoThread::receivePlayFinsh, this, &StandardVideoWidget::receivePlayFinsh, blocking);
    connect(thread, &AbstractVideoThread::sig_decoderDestroyed, this, &AbstractVideoWidget::onDecoderDestroyed,
            blocking);
    connect(thread, &AbstractVideoThread::sig_connExceedMax, this, &AbstractVideoWidget::sig_connExceedMax, blocking);
    connect(thread, &AbstractVideoThread::sig_otherError, this, &AbstractVideoWidget::sig_otherError, blocking);
    connect(thread, &AbstractVideoThread::receivePosition, this, &StandardVideoWidget::receivePosition, unique);
    connect(thread, &AbstractVideoThread::receiveAudioFormat, this, &AbstractVideoWidget::openAudioOutput, unique);
    connect(thread, &AbstractVideoThread::receiveAudio, this, &AbstractVideoWidget::playAudio, unique);
}

void StandardVideoWidget::disconnectBaseSignalSlots()
{
    AbstractVideoThread *thread = videoThread;
    if (!thread)
        return;
    // finished, the errors and the position stay connected.
    disconnect(thread, &QThread::started, this, &AbstractVideoWidget::started);
    // The thread may run on after this. With these links cut, its later start, end and decoder
    // signals no longer wait for the GUI thread.
    disconnect(thread, &AbstractVideoThread::receivePlayStart, this, &StandardVideoWidget::receivePlayStart);
    disconnect(thread, &AbstractVideoThread::receivePlayFinsh, this, &StandardVideoWidget::receivePlayFinsh);
    disconnect(thread, &AbstractVideoThread::sig_decoderDestroyed, this, &AbstractVideoWidget::onDecoderDestroyed);
    disconnect(thread, &AbstractVideoThread::receiveAudioFormat, this, &AbstractVideoWidget::openAudioOutput);
    disconnect(thread, &AbstractVideoThread::receiveAudio, this, &AbstractVideoWidget::playAudio);
}

void StandardVideoWidget::connectStreamSignalSlots()
{
    if (videoThread)
        connectPictureSignals(videoThread);
}

void StandardVideoWidget::disconnectStreamSignalSlots()
{
    if (videoThread)
        disconnectPictureSignals(videoThread);
}
