/*
 * Runs the start and release of two libraries on one dedicated thread, so the thread that calls
 * start does not wait for them. start moves the object into thread_, whose started signal then
 * runs startService there. stop ends the event loop and blocks, and the finished signal runs
 * stopService in the ending thread, so both releases are over when stop returns.
 */
#include "netsdk_worker.h"

#include <QTimer>

#include "Logger.h"
#include "app_signals.h"
#include "device_library.h"
#include "worker_settings.h"

LOG_CATEGORY("main")

NetSDKWorker *NetSDKWorker::Instance()
{
    // Lives until exit; its thread has ended (stop) before then.
    static NetSDKWorker *const instance = new NetSDKWorker(DeviceLibrary::sdk(), MediaLibrary{});
    return instance;
}

NetSDKWorker::NetSDKWorker(DeviceLibrary *library, const MediaLibrary &media, int npcapWarningDelayMs)
    : library_(library), media_(media), npcapWarningDelayMs_(npcapWarningDelayMs)
{
    thread_.setObjectName(QStringLiteral("netsdk"));
}

NetSDKWorker::~NetSDKWorker()
{
    // A QThread must not be destroyed while it runs, so the thread is ended before the members go.
    stop();
}

void NetSDKWorker::setMediaLibrary(const MediaLibrary &media)
{
    media_ = media;
}

void NetSDKWorker::start()
{
    if (thread_.isRunning())
        return;
    moveToThread(&thread_);
    connect(&thread_, &QThread::started, this, &NetSDKWorker::startService, Qt::UniqueConnection);
    // The event loop is over when finished is raised, so a queued call would not be delivered; the
    // direct connection runs the release in the ending thread.
    connect(&thread_, &QThread::finished, this, &NetSDKWorker::stopService,
            Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection));
    thread_.start(QThread::InheritPriority);
}

void NetSDKWorker::stop()
{
    if (!thread_.isRunning())
        return;
    thread_.quit();
    thread_.wait();
}

void NetSDKWorker::startService()
{
    if (!library_->checkNpcap()) {
        QTimer::singleShot(npcapWarningDelayMs_, this, [this] {
            emit sig_npcapMissing();
            AppSignals::npcapStartupException();
        });
    }
    // With broadcast search on the mask is 0x1 | 0x4 = 5, otherwise 4.
    const int mask = WorkerSettings::enableBCSearch() ? (kSearchBroadcast | kSearchRawEthernet) : kSearchRawEthernet;
    const KRetError ret =
        library_->init(nullptr, WorkerSettings::maxConnNum(), 1, WorkerSettings::reconnectIntervalSec(), kSearchDedupMs,
                       WorkerSettings::syncSystemTime() ? 1 : 0, kHeartbeatA, kHeartbeatB, mask);
    if (ret != RetSuccess) {
        LOG_ERROR("(nsdkwk)  sdk init err %d", int(ret));
        return;
    }
    if (media_.init && !media_.init())
        LOG_ERROR("(nsdkwk) frame smith init fail");
}

void NetSDKWorker::stopService()
{
    // Both release calls run even after a failed start: each library undoes
    // whatever part of it did start.
    if (media_.release)
        media_.release();
    library_->release();
}
