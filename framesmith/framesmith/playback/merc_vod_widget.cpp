/*
 * Gives the standard widget its playback threads: a start runs createVideoThread, which copies the
 * settings and the requested time range into the thread, and an end runs releaseVideoThread. A
 * time range set later takes effect at the next start.
 */
#include "merc_vod_widget.h"

#include "framesmith_clock.h"
#include "framesmith_log.h"
#include "merc_vod_thread.h"

MERCVodWidget::MERCVodWidget(QWidget *parent) : StandardVideoWidget(parent) {}

MERCVodWidget::~MERCVodWidget()
{
    // releaseVideoThread is this class's: the base's destructor cannot reach it.
    stop();
}

bool MERCVodWidget::init(const QSharedPointer<KNetDevice> &dev, int ch)
{
    if (!dev || ch < 0) {
        FS_LOG_ERROR(QString::asprintf("(mcvodwgt) init param err (%p:%d)", static_cast<void *>(dev.data()), ch));
        return false;
    }
    device = dev;
    channel = ch;
    return true;
}

bool MERCVodWidget::isReadStreamTimeout() const
{
    return videoThread ? videoThread->isReadTimeout() : true;
}

bool MERCVodWidget::createVideoThread()
{
    auto *thread = qobject_cast<MERCVodThread *>(videoThread);
    if (!thread) {
        thread = new MERCVodThread(this);
        videoThread = thread;
    }
    thread->bindDevice(device);
    thread->setVideoMode(widgetPara.videoMode);
    thread->setHardware(hardware);
    thread->setReadTimeout(videoPara.readTimeout);
    thread->setConnectTimeout(videoPara.connectTimeout);
    thread->setStreamChannel(channel, 0);
    thread->setVodStartPara(request);
    return true;
}

// Gives up the viewer count, so the thread stops decoding, and parks the thread until it has
// ended. It must not be deleted here because its run loop may still be going.
void MERCVodWidget::releaseVideoThread()
{
    AbstractVideoThread *thread = videoThread;
    if (!thread)
        return;
    if (thread->previewRef().load() > 0)
        thread->previewRef().fetch_sub(1);
    thread->stop();
    stoppingThreads.append(thread);
    videoThread = nullptr;
}

// The time in this name is the current one; the playback thread keeps the folder and puts the time
// of the picture in its place.
void MERCVodWidget::snap(const QString &path, bool preview)
{
    if (!videoThread)
        return;
    const QDateTime now = framesmith::currentDateTime();
    const QString name =
        QStringLiteral("%1/%2/vod/%3_%4.jpg")
            .arg(path, now.toString(QStringLiteral("yyyy-MM-dd")), now.toString(QStringLiteral("yyyyMMddTHHmmss")))
            .arg(channel);
    videoThread->snap(name);
    videoThread->setSnapPreview(preview);
}
