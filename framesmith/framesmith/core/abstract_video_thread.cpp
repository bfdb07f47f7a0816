/*
 * Holds the state a stream thread shares with its widgets and turns their requests into flags for
 * the run loop. play() clears the flags and starts the thread; stop(), pause(), next() and snap()
 * change flags and return without waiting for an effect. Pictures and sound leave through
 * setImage(), setYuv() and setPcm(), which stamp lastTime before emitting. finishOpenedPlay()
 * brings the state back to its start values, so the same object can play again.
 */
#include "abstract_video_thread.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutexLocker>
#include <QStringList>

#include "framesmith_clock.h"
#include "framesmith_log.h"
#include "recorder_factory.h"

namespace
{

// Splits a size text at "*" when it has one, else at "x".
QStringList splitSize(const QString &text)
{
    // Callers test for exactly two parts, so the empty list for a text without a separator counts
    // as no size.
    if (text.contains(QLatin1Char('*')))
        return text.split(QLatin1Char('*'));
    if (text.contains(QLatin1Char('x')))
        return text.split(QLatin1Char('x'));
    return {};
}

// One flag for all stream threads of the process; setYuv() and finishOpenedPlay() read it before
// they emit.
std::atomic<bool> g_releasing{false};

} // namespace

void AbstractVideoThread::setReleasing(bool releasing)
{
    g_releasing.store(releasing);
}

bool AbstractVideoThread::isReleasing()
{
    return g_releasing.load();
}

AbstractVideoThread::AbstractVideoThread(QObject *parent) : QThread(parent), lastTime(QDateTime::currentDateTime())
{
    // A queued connection stores copies of its arguments, which Qt can do only for registered
    // types.
    qRegisterMetaType<RecorderState>("RecorderState");
    // The picture pointers travel through blocking queued connections.
    qRegisterMetaType<quint8 *>("quint8*");
    // The atomic arrays have no initial values in the class, so they get them here before anything
    // can read them. The recorders made here belong to this object until its destructor.
    for (int i = 0; i < RECORD_TYPE_MAX; ++i) {
        saveInterval[i].store(-1);
        recording[i].store(false);
        saveAudio[i].store(true);
        recorders[i] = framesmith::createRecorder();
    }
}

// The subclass part is already gone when this runs, so run() must have ended before destruction
// begins.
AbstractVideoThread::~AbstractVideoThread()
{
    for (auto &recorder : recorders) {
        framesmith::destroyRecorder(recorder);
        recorder = nullptr;
    }
}

QString AbstractVideoThread::getHardware() const
{
    // The copy is made under the lock, so a widget replacing the name cannot disturb the stream
    // thread while it reads it.
    QMutexLocker locker(&hardwareMutex);
    return hardware;
}

void AbstractVideoThread::setHardware(const QString &name)
{
    QMutexLocker locker(&hardwareMutex);
    hardware = name;
}

void AbstractVideoThread::setVideoSize(const QString &size)
{
    videoSize = size;
    const QStringList parts = splitSize(size);
    // "1280*720" sets 1280 and 720. A part that is no number becomes 0, which checkVideoSize()
    // treats as an unknown size.
    if (parts.size() == 2) {
        videoWidth = parts.at(0).toInt();
        videoHeight = parts.at(1).toInt();
    }
}

void AbstractVideoThread::setSnapName(const QString &name)
{
    snapName = name;
    checkPath(name);
}

void AbstractVideoThread::setSnapPreview(bool preview)
{
    snapPreview.store(preview);
}

QString AbstractVideoThread::getFileName(RecordType type) const
{
    return isValidType(type) ? fileName[type] : QString();
}

void AbstractVideoThread::setFileName(RecordType type, const QString &name)
{
    if (!isValidType(type))
        return;
    fileName[type] = name;
    checkPath(name);
}

int AbstractVideoThread::getSaveInterval(RecordType type) const
{
    return isValidType(type) ? saveInterval[type].load() : -1;
}

void AbstractVideoThread::setSaveInterval(RecordType type, int seconds)
{
    if (isValidType(type))
        saveInterval[type].store(seconds);
}

void AbstractVideoThread::setSavePath(RecordType type, const QString &path)
{
    if (isValidType(type))
        savePath[type] = path;
}

void AbstractVideoThread::setSaveAudio(RecordType type, bool save)
{
    if (isValidType(type))
        saveAudio[type].store(save);
}

void AbstractVideoThread::recordStart(RecordType type)
{
    if (isValidType(type))
        recording[type].store(true);
}

void AbstractVideoThread::recordStop(RecordType type)
{
    if (isValidType(type))
        recording[type].store(false);
}

bool AbstractVideoThread::isRecording(RecordType type) const
{
    return isValidType(type) && recording[type].load();
}

int AbstractVideoThread::referenceCount() const
{
    // Two viewers and a running manual recording give 3. The values are read one after another, so
    // a change made meanwhile may or may not be counted.
    int count = previewRef_.load();
    for (const auto &flag : recording)
        if (flag.load())
            ++count;
    return count;
}

void AbstractVideoThread::updateTime()
{
    lastTime = QDateTime::currentDateTime();
}

void AbstractVideoThread::checkPath(const QString &fileName)
{
    QString folder = QFileInfo(fileName).path();
    // "./snap/a.jpg" has the folder "./snap", which becomes the application's folder plus "/snap".
    // mkpath below creates missing parent folders as well.
    if (folder.startsWith(QLatin1String("./")))
        folder = QCoreApplication::applicationDirPath() + folder.mid(1);
    QDir dir(folder);
    if (!dir.exists())
        dir.mkpath(QStringLiteral("."));
}

void AbstractVideoThread::checkVideoSize(int width, int height)
{
    // While the stored size is 0 nothing is taken over, so the first size of a stream must be set
    // elsewhere.
    if (width <= 0 || height <= 0 || videoWidth <= 0 || videoHeight <= 0)
        return;
    if (width == videoWidth && height == videoHeight)
        return;
    videoWidth = width;
    videoHeight = height;
    // Called from the stream thread, this is queued and the signal is emitted in the thread the
    // object lives in.
    QMetaObject::invokeMethod(this, "receiveSizeChanged");
}

// "cam|1280*720|25" gives the name "cam", the size "1280x720" and the rate 25. Without a "|" the
// caller's size and rate stay; with an unreadable size the result is 640x480. The rate changes
// only if a third part is present.
void AbstractVideoThread::checkCameraUrl(const QString &url, QString &name, QString &size, int &frameRate)
{
    const QStringList parts = url.split(QLatin1Char('|'));
    name = parts.at(0);
    if (url.contains(QLatin1Char('|'))) {
        const QStringList sizes = parts.size() > 1 ? splitSize(parts.at(1)) : QStringList();
        if (sizes.size() == 2)
            size = QStringLiteral("%1x%2").arg(sizes.at(0).toInt()).arg(sizes.at(1).toInt());
        else
            size = QStringLiteral("0x0");
        if (parts.size() > 2)
            frameRate = parts.at(2).toInt();
    }
    if (size == QLatin1String("0x0"))
        size = QStringLiteral("640x480");
}

bool AbstractVideoThread::eventFilter(QObject *watched, QEvent *event)
{
    // Reacts to resizes of objects on which this thread was installed as event filter. The base
    // call returns false, so the event still reaches its target.
    if (event->type() == QEvent::Resize)
        setGeometry();
    return QObject::eventFilter(watched, event);
}

void AbstractVideoThread::setReadTimeout(int ms)
{
    readTimeout = ms;
}

void AbstractVideoThread::setGeometry() {}

void AbstractVideoThread::checkOpen()
{
    // The default of 3000 ms allows 30 sleeps, and 250 ms allows 2. stopped is checked after each
    // sleep, so stop() ends the wait within about 100 ms.
    const int waits = openSleepTime / 100;
    if (!stopped.load()) {
        for (int i = 0;; ++i) {
            if (isOk.load() || i == waits)
                break;
            QThread::msleep(100);
            if (stopped.load())
                break;
        }
    }
    wasOpened.store(isOk.load());
}

void AbstractVideoThread::setMP4FileName(RecordType) {}

void AbstractVideoThread::renameMP4File(RecordType) {}

void AbstractVideoThread::debug(const QString &head, const QString &msg)
{
    debug(head, msg, videoUrl);
}

void AbstractVideoThread::debug(const QString &, const QString &, const QString &) {}

void AbstractVideoThread::setImage(const QImage &image)
{
    updateTime();
    emit receiveImage(image, 0);
}

void AbstractVideoThread::setYuv(quint8 *dataY, quint8 *dataU, quint8 *dataV, int width, int height)
{
    updateTime();
    const quint32 lumaStride = static_cast<quint32>(width);
    // The strides assume rows without padding and chroma of half width: 1920 gives 1920, 960 and
    // 960.
    if (!isReleasing())
        emit receiveFrame(width, height, dataY, dataU, dataV, lumaStride, lumaStride / 2, lumaStride / 2);
}

void AbstractVideoThread::setPcm(const char *data, int len)
{
    updateTime();
    // QByteArray copies the bytes, so the caller may reuse its buffer while receivers still hold
    // the data.
    emit receiveAudio(QByteArray(data, len));
}

void AbstractVideoThread::readMediaInfo() {}

qint64 AbstractVideoThread::getDuration()
{
    return duration;
}

qint64 AbstractVideoThread::getPosition()
{
    return position;
}

void AbstractVideoThread::setPosition(qint64 value)
{
    // Stores and announces the value; no seek happens here.
    position = value;
    emit receivePosition(position);
}

double AbstractVideoThread::getSpeed()
{
    return 1.0;
}

void AbstractVideoThread::setSpeed(double) {}

void AbstractVideoThread::stop2()
{
    // With a read time-out set and the stream open, clearing isOk is all that happens and the
    // widget is left alone. Otherwise the nearest VideoWidget among the parents is told to stop,
    // by name, so its header isn't needed here. Without such a parent nothing happens.
    if (readTimeout > 0 && isOk.load() && isRunning()) {
        isOk.store(false);
        return;
    }
    for (QObject *ancestor = parent(); ancestor; ancestor = ancestor->parent()) {
        if (ancestor->inherits("VideoWidget")) {
            QMetaObject::invokeMethod(ancestor, "stop");
            return;
        }
    }
}

void AbstractVideoThread::play()
{
    // A thread still winding down after stop() counts as running, so a restart needs a wait() in
    // between.
    if (isRunning())
        return;
    // The flags must be cleared before start(), or the new run could see the stop request of the
    // last one.
    stopped.store(false);
    isPause.store(false);
    isSnap.store(false);
    start(QThread::InheritPriority);
}

void AbstractVideoThread::stop()
{
    if (!isRunning())
        return;
    // Only requests the end; a caller that needs the thread finished has to wait() for it.
    stopped.store(true);
    isPause.store(false);
    isSnap.store(false);
}

void AbstractVideoThread::pause()
{
    if (isRunning())
        isPause.store(true);
}

void AbstractVideoThread::next()
{
    if (isRunning())
        isPause.store(false);
}

void AbstractVideoThread::snap(const QString &name)
{
    if (previewRef_.load() <= 0 || !isRunning())
        return;
    // Name and folder come before the flag, because the run loop may act on the snapshot as soon
    // as isSnap is set.
    snapName = name;
    checkPath(name);
    isSnap.store(true);
}

void AbstractVideoThread::snapFinsh()
{
    // The picture is loaded before a ".png" file is removed, then saved again as JPEG: "a.png" is
    // replaced by "a.jpg", and snapName follows so that snapImage() reports the file that remains.
    QImage image(snapName);
    if (snapName.endsWith(QLatin1String(".png"))) {
        QFile::remove(snapName);
        snapName.replace(QLatin1String(".png"), QLatin1String(".jpg"));
        image.save(snapName, "jpg");
    }
    isSnap.store(false);
    if (snapPreview.load())
        emit snapImage(image, snapName);
}

qint64 AbstractVideoThread::recordElapsed(RecordType type) const
{
    // A file not yet begun counts as 0 ms old. Both ends of the span come from framesmith's clock,
    // so recordBegin must not be set from another one.
    if (!isValidType(type) || !recordBegin[type].isValid())
        return 0;
    return recordBegin[type].msecsTo(framesmith::currentDateTime());
}

void AbstractVideoThread::restartRecordTimer(RecordType type)
{
    if (isValidType(type))
        recordBegin[type] = framesmith::currentDateTime();
}

void AbstractVideoThread::finishOpenedPlay()
{
    // Cleared first, so a caller checking wasOpened does not announce the same pass twice.
    wasOpened.store(false);
    duration = 0;
    position = 0;
    videoWidth = 0;
    videoHeight = 0;
    rotate = 0;
    errorCount = 0;
    snapName.clear();
    stopped.store(false);
    isOk.store(false);
    isPause.store(false);
    isSnap.store(false);
    // Emitted last, so receivers find the state already reset.
    if (!isReleasing())
        emit receivePlayFinsh(this);
}
