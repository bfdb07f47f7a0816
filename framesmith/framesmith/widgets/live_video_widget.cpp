/*
 * Shows live streams of one device channel, using a set of stream threads that
 * DevLiveThrSetManager keeps per device. init() stores device, channel and stream mask, start()
 * fetches the set and connects and starts the selected streams, and playStart() then attaches one
 * of them to the display. Notifications from the threads are gathered in streamStates, which has
 * the same indices as threads, and are passed to the base class once they hold for the widget as a
 * whole. stop() undoes start() and drops the pointers into the set.
 */
#include "live_video_widget.h"

#include <QCloseEvent>

#include "abstract_video_thread.h"
#include "dev_live_thr_set.h"
#include "dev_live_thr_set_manager.h"
#include "device_interface.h"
#include "framesmith_clock.h"
#include "framesmith_log.h"

#define LV_LOG(message) FS_LOG_ERROR(QStringLiteral("(lvvdwgt) ") + (message))

LiveVideoWidget::LiveVideoWidget(KTransportProtocol protocol, QWidget *parent)
    : AbstractVideoWidget(parent), transportProtocol(protocol)
{
}

LiveVideoWidget::~LiveVideoWidget() = default;

// A mask has one bit per stream of the channel; 0 would select nothing and is refused. With -1
// each stream is selected, up to the 32 bits of an int: two streams per channel give mask 3.
bool LiveVideoWidget::init(const QSharedPointer<KNetDevice> &dev, int channelNo, int mask)
{
    if (!dev || mask == 0) {
        LV_LOG(QString::asprintf("init invalid param (%p:%d)", static_cast<void *>(dev.data()), mask));
        return false;
    }
    device = dev;
    channel = channelNo;
    const int perChannel = device->getStreamCountPerChannel();
    if (mask == -1) {
        for (int i = 0; i < perChannel && i < 32; ++i)
            streamMask |= int(1u << i);
    } else {
        streamMask = mask;
    }
    isInited.store(true);
    return true;
}

int LiveVideoWidget::stream2Index(int stream) const
{
    if (!device)
        return 0;
    // The streams of a channel lie next to each other: with 2 streams per channel, stream 1 of
    // channel 3 has index 1 + 2 * 3 = 7.
    return stream + device->getStreamCountPerChannel() * channel;
}

// Compares addresses without dereferencing the argument. Null, such as sender() outside a signal,
// and threads that are not in the list give -1, which callers must check before they index.
int LiveVideoWidget::indexOfThread(QObject *thread) const
{
    if (!thread)
        return -1;
    for (int i = 0; i < threads.size(); ++i)
        if (threads.at(i).data() == thread)
            return i;
    return -1;
}

// A set that exists for the device is reused, so this widget's transport protocol counts only when
// it is the one to create the set.
bool LiveVideoWidget::initVideoThrSet()
{
    DevLiveThrSetManager *manager = DevLiveThrSetManager::Instance();
    threadSet = manager->getVideoThreadSet(device);
    if (!threadSet)
        threadSet = manager->newVideoThreadSet(device, transportProtocol);
    return !threadSet.isNull();
}

// Gives the set back only when nobody refers to it any longer; otherwise it stays with the manager
// for the others.
void LiveVideoWidget::releaseVideoThrSet()
{
    if (threadSet && threadSet->referenceCount() <= 0)
        DevLiveThrSetManager::Instance()->releaseVideoThreadSet(device);
}

bool LiveVideoWidget::start()
{
    if (!isInited.load()) {
        LV_LOG(QStringLiteral("start not inited"));
        return false;
    }
    if (isStarted.load())
        return true;

    initWidgetHandle();
    if (!initVideoThrSet()) {
        LV_LOG(QStringLiteral("init video thr set fail"));
        return false;
    }
    threads = threadSet->getChannelThreads();
    if (threads.isEmpty()) {
        LV_LOG(QStringLiteral("no thread "));
        releaseVideoThrSet();
        return false;
    }
    const int channelCount = device->getChannelCount();
    const int streamCount = device->getStreamCount();
    const int perChannel = device->getStreamCountPerChannel();
    // streamStates is sized by the device's stream count but indexed like threads, so the two
    // counts must agree.
    if (streamCount != threads.size()) {
        LV_LOG(QStringLiteral("param not match (%1:%2)").arg(threads.size()).arg(streamCount));
        releaseVideoThrSet();
        return false;
    }
    streamStates.assign(size_t(streamCount), StreamState());

    const bool channelValid = channel >= 0 && channel < channelCount;
    if (channelValid) {
        for (int i = 0; i < perChannel; ++i) {
            // Bit i of the mask selects stream i: mask 2 skips stream 0 and takes stream 1. i & 31
            // keeps the shift within the width of the integer.
            if (!((unsigned(streamMask) >> (i & 31)) & 1u))
                continue;
            const int index = i + perChannel * channel;
            if (index < 0 || index >= threads.size())
                continue;
            streamStates[size_t(index)].selected = true;
            const QSharedPointer<AbstractVideoThread> thread = threads.at(index);
            if (!thread)
                continue;
            // Connecting comes before the start, so the thread's first signals are not missed.
            connectBaseSignalSlots(index);
            thread->isOwned().store(true);
            thread->setVideoMode(widgetPara.videoMode);
            thread->setHardware(videoPara.hardware);
            // A running thread will not send its start signals again. The widget is therefore
            // brought up to date by direct calls: playback started if the stream is already good,
            // then size and duration, and last the thread's started state.
            if (thread->isRunning()) {
                streamStates[size_t(index)].threadStarted = true;
                if (thread->getIsOk()) {
                    QMetaObject::invokeMethod(this, "receivePlayStart", Qt::DirectConnection, Q_ARG(int, 0));
                    QMetaObject::invokeMethod(this, "sig_receivePlayStart", Qt::DirectConnection, Q_ARG(int, 0));
                    QMetaObject::invokeMethod(thread.data(), "receiveSizeChanged", Qt::DirectConnection);
                    QMetaObject::invokeMethod(thread.data(), "receiveDuration", Qt::DirectConnection,
                                              Q_ARG(qint64, thread->getDuration()));
                }
                handleThrStarted(thread.data());
            } else {
                // Timeouts and stream channel are set before the thread runs. A thread that was
                // already running keeps the values it has.
                thread->setReadTimeout(videoPara.readTimeout);
                thread->setConnectTimeout(videoPara.connectTimeout);
                // Not every stream thread need implement DeviceInterface; the cast gives null for
                // one that does not.
                if (auto *deviceThread = dynamic_cast<DeviceInterface *>(thread.data()))
                    deviceThread->setStreamChannel(channel, i);
                thread->start(QThread::InheritPriority);
            }
        }
    }

    startAudioThread();
    // Recording uses the channel's first stream, whichever stream is displayed. value() gives null
    // for an index outside the list.
    if (channelValid)
        recordThread = threads.value(perChannel * channel).data();
    isStarted.store(true);
    return true;
}

// Without force, a thread that still has references keeps running and is only reported as finished
// to this widget; one without references is stopped. With force, each thread in the list is
// stopped.
void LiveVideoWidget::stop(bool force)
{
    if (!isStarted.load())
        return;
    for (int i = 0; i < threads.size(); ++i) {
        // This copy shares ownership, so the thread object lives at least until the end of the
        // loop step.
        const QSharedPointer<AbstractVideoThread> thread = threads.at(i);
        if (size_t(i) < streamStates.size())
            streamStates[size_t(i)].displayed = false;
        if (thread) {
            thread->isOwned().store(false);
            if (force)
                thread->stop();
            else if (thread->referenceCount() > 0)
                handleThrFinished(thread.data());
            else
                thread->stop();
            // Called directly while threads is still filled, because receivePlayFinsh() looks the
            // thread up there. The list is cleared only after the loop.
            QMetaObject::invokeMethod(this, "receivePlayFinsh", Qt::DirectConnection, Q_ARG(QObject *, thread.data()));
        }
        disconnectBaseSignalSlots(i);
    }
    if (threadSet) {
        if (threadSet->referenceCount() < 1)
            DevLiveThrSetManager::Instance()->releaseVideoThreadSet(threadSet->getDevPtr());
        threadSet.reset();
    }
    stopAudioThread();
    threads.clear();
    // Both are plain pointers to objects owned through threads, so they must not outlive the list.
    videoThread = nullptr;
    recordThread = nullptr;
    isStarted.store(false);
}

// Needs a successful start() first. The stream number is relative to the channel, and an index
// outside the list is ignored.
void LiveVideoWidget::playStart(int stream)
{
    if (!isStarted.load()) {
        LV_LOG(QStringLiteral("play not started"));
        return;
    }
    const int index = stream2Index(stream);
    if (index < 0 || index >= threads.size())
        return;
    const QSharedPointer<AbstractVideoThread> thread = threads.at(index);
    if (!thread)
        return;
    videoThread = thread.data();
    StreamState &state = streamStates[size_t(index)];
    // displayed keeps a repeated call from connecting again and from counting this widget twice in
    // previewRef().
    if (!state.displayed) {
        connectStreamSignalSlots(index);
        thread->previewRef().fetch_add(1);
        state.displayed = true;
        // Called by hand with a null event, so resizeEvent() must not read its argument.
        resizeEvent(nullptr);
    }
}

void LiveVideoWidget::playStop(bool clearWidget)
{
    const int index = indexOfThread(videoThread);
    if (videoThread && index >= 0) {
        AbstractVideoThread *thread = videoThread;
        videoThread = nullptr;
        StreamState &state = streamStates[size_t(index)];
        if (state.displayed) {
            // Lowers the count by one but never below zero, even if another thread changes it
            // meanwhile: a failed exchange reloads ref, and the loop tests it again.
            int ref = thread->previewRef().load();
            while (ref > 0 && !thread->previewRef().compare_exchange_weak(ref, ref - 1)) {
            }
            state.displayed = false;
            disconnectStreamSignalSlots(index);
        }
    }
    // Zoom is switched off even when no stream was displayed, so the next stream starts with the
    // full picture.
    setDigitalZoom(false);
    if (clearWidget)
        clear();
}

// The old stream is released before the new one is attached, which gives back its preview count
// and its connections. The widget is not cleared in between.
void LiveVideoWidget::replay(int stream)
{
    playStop(false);
    playStart(stream);
    receiveSizeChanged();
}

// With no displayed stream this answers false, while isReadStreamTimeout() answers true.
bool LiveVideoWidget::isOpenStreamTimeout() const
{
    return videoThread ? videoThread->isOpenTimeout() : false;
}

bool LiveVideoWidget::isReadStreamTimeout() const
{
    return videoThread ? videoThread->isReadTimeout() : true;
}

bool LiveVideoWidget::isStreamExceedMax() const
{
    // A null videoThread also casts to null, so no separate check is needed.
    if (auto *deviceThread = dynamic_cast<DeviceInterface *>(videoThread))
        return deviceThread->isStreamExceedMax();
    return false;
}

void LiveVideoWidget::snap(const QString &path, bool preview)
{
    if (!videoThread)
        return;
    const QDateTime now = framesmith::currentDateTime();
    // The file goes to path/yyyy-MM-dd/live/, named by date, time to the second and channel
    // number, such as ..._2.jpg for channel 2.
    const QString name =
        QStringLiteral("%1/%2/live/%3_%4.jpg")
            .arg(path, now.toString(QStringLiteral("yyyy-MM-dd")), now.toString(QStringLiteral("yyyyMMdd'T'HHmmss")))
            .arg(channel);
    videoThread->snap(name);
    videoThread->setSnapPreview(preview);
}

// ---- thread notifications ----

void LiveVideoWidget::started()
{
    // The thread is known only through sender(). start() and stop() have no sender and so call the
    // handle methods directly with the thread.
    handleThrStarted(sender());
}

void LiveVideoWidget::finished()
{
    handleThrFinished(sender());
}

// The base class hears of the start only when each selected stream's thread is up. With streams 0
// and 1 selected, the first start just sets its flag and the second one passes it on.
void LiveVideoWidget::handleThrStarted(QObject *thread)
{
    const int index = indexOfThread(thread);
    if (index < 0 || size_t(index) >= streamStates.size())
        return;
    streamStates[size_t(index)].threadStarted = true;
    for (const StreamState &state : streamStates)
        if (state.selected && !state.threadStarted)
            return;
    AbstractVideoWidget::started();
}

// Unlike the start, the end of a single thread is passed on at once. That also holds for a thread
// no longer in the list, whose late finished() arrives after stop() has cleared it.
void LiveVideoWidget::handleThrFinished(QObject *thread)
{
    const int index = indexOfThread(thread);
    if (index >= 0 && size_t(index) < streamStates.size())
        streamStates[size_t(index)].threadStarted = false;
    AbstractVideoWidget::finished();
}

void LiveVideoWidget::receivePlayStart(int time)
{
    // Checked before the sender is marked below; otherwise the first stream would already count as
    // playing and the base class would not be told.
    bool anyPlaying = false;
    for (const StreamState &state : streamStates)
        anyPlaying = anyPlaying || (state.selected && state.playing);
    if (!anyPlaying)
        AbstractVideoWidget::receivePlayStart(time);

    const int index = indexOfThread(sender());
    if (index >= 0 && size_t(index) < streamStates.size()) {
        streamStates[size_t(index)].playing = true;
        streamStates[size_t(index)].threadStarted = true;
    }
    // The signal waits until each selected stream plays, whereas the base class was told at the
    // first.
    for (const StreamState &state : streamStates)
        if (state.selected && !state.playing)
            return;
    emit sig_receivePlayStart(0);
}

// The picture is cleared each time a stream ends, but the base class is told only when no stream
// is playing any more.
void LiveVideoWidget::receivePlayFinsh(QObject *thread)
{
    const int index = indexOfThread(thread);
    if (index >= 0 && size_t(index) < streamStates.size())
        streamStates[size_t(index)].playing = false;
    clear();
    for (const StreamState &state : streamStates)
        if (state.playing)
            return;
    AbstractVideoWidget::receivePlayFinsh(thread);
}

void LiveVideoWidget::closeEvent(QCloseEvent *event)
{
    // Not forced, so threads with remaining references go on running after this widget closes.
    stop(false);
    AbstractVideoWidget::closeEvent(event);
}

// ---- connections ----

bool LiveVideoWidget::checkIndex(int index) const
{
    if (index < 0 || index >= threads.size()) {
        LV_LOG(QStringLiteral("invalid param (%1:%2)").arg(index).arg(threads.size()));
        return false;
    }
    if (!threads.at(index)) {
        LV_LOG(QStringLiteral("invalid param (%1)").arg(index));
        return false;
    }
    return true;
}

// The unique flag allows repeated calls without doubled slots. This matters for finished(), whose
// connection survives stop() and is met again at the next start().
void LiveVideoWidget::connectBaseSignalSlots(int index)
{
    if (!checkIndex(index))
        return;
    AbstractVideoThread *thread = threads.at(index).data();
    const auto unique = Qt::UniqueConnection;
    // The worker waits until the slot has returned in the GUI thread, so it goes on only after the
    // widget has reacted. Emitting one of these signals from the GUI thread would deadlock, since
    // that thread would wait for itself.
    const auto blocking = Qt::ConnectionType(Qt::BlockingQueuedConnection | Qt::UniqueConnection);
    connect(thread, &QThread::started, this, &LiveVideoWidget::started, unique);
    connect(thread, &QThread::finished, this, &LiveVideoWidget::finished, unique);
    connect(thread, &AbstractVideoThread::receivePlayStart, this, &LiveVideoWidget::receivePlayStart, blocking);
    connect(thread, &AbstractVideoThread::receivePlayFinsh, this, &LiveVideoWidget::receivePlayFinsh, blocking);
    connect(thread, &AbstractVideoThread::sig_decoderDestroyed, this, &AbstractVideoWidget::onDecoderDestroyed,
            blocking);
    connect(thread, &AbstractVideoThread::sig_connExceedMax, this, &AbstractVideoWidget::sig_connExceedMax, unique);
    connect(thread, &AbstractVideoThread::receiveAudioFormat, this, &AbstractVideoWidget::openAudioOutput, unique);
    connect(thread, &AbstractVideoThread::receiveAudio, this, &AbstractVideoWidget::playAudio, unique);
}

// Must mirror connectBaseSignalSlots(): a connection added there needs its counterpart here, or
// the widget keeps receiving from a shared thread after stop().
void LiveVideoWidget::disconnectBaseSignalSlots(int index)
{
    if (!checkIndex(index))
        return;
    AbstractVideoThread *thread = threads.at(index).data();
    // The finished() connection stays: a thread that ends later must still
    // be able to clear the running state of a widget that showed it.
    disconnect(thread, &QThread::started, this, &LiveVideoWidget::started);
    disconnect(thread, &AbstractVideoThread::receivePlayStart, this, &LiveVideoWidget::receivePlayStart);
    disconnect(thread, &AbstractVideoThread::receivePlayFinsh, this, &LiveVideoWidget::receivePlayFinsh);
    disconnect(thread, &AbstractVideoThread::sig_decoderDestroyed, this, &AbstractVideoWidget::onDecoderDestroyed);
    disconnect(thread, &AbstractVideoThread::sig_connExceedMax, this, &AbstractVideoWidget::sig_connExceedMax);
    disconnect(thread, &AbstractVideoThread::receiveAudioFormat, this, &AbstractVideoWidget::openAudioOutput);
    disconnect(thread, &AbstractVideoThread::receiveAudio, this, &AbstractVideoWidget::playAudio);
}

// Picture signals are connected apart from the base ones, from playStart() to playStop(), so a
// stream that merely runs sends no pictures to this widget.
void LiveVideoWidget::connectStreamSignalSlots(int index)
{
    if (checkIndex(index))
        connectPictureSignals(threads.at(index).data());
}

void LiveVideoWidget::disconnectStreamSignalSlots(int index)
{
    if (checkIndex(index))
        disconnectPictureSignals(threads.at(index).data());
}
