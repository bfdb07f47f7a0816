/*
 * Keeps the local firmware store in step with the index on the firmware server. A timer on the
 * object's own thread fetches the index, removes stored images that no longer match it and
 * downloads those whose model DeviceRegistry lists; callers can also ask for the index or for
 * downloads directly. Both ways meet in fetchIndex and runDownloads, and images enter the store
 * only after a complete transfer. mutex_ guards the server override and the cached versions, while
 * running_ and abort_ carry the request to stop into a transfer.
 */
#include "firmware_online_upgrader.h"

#include "device_registry.h"

#include "Logger.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

LOG_CATEGORY("main")

namespace
{
const int kServiceIntervalMs = 30000;
// Longest single wait for network activity, and so roughly how long a cleared running_ can go
// unnoticed while nothing arrives.
const int kMultiWaitMs = 1000;
} // namespace

// One image of a multi-file download. Whatever it holds is given back by its
// destructor, so every return path of the download releases it.
struct FirmwareOnlineUpgrader::Transfer {
    FirmwareOnlineUpgrader *owner = nullptr;
    UrlFirmware firmware;
    QString path;
    bool progress = false;
    FILE *file = nullptr;
    CURL *easy = nullptr;
    CURLM *multi = nullptr; // set while the handle is in the multi handle
    bool finished = false;
    CURLcode result = CURLE_OK;

    // The order matters: the easy handle leaves the multi handle before it is cleaned up, and the
    // file is closed last because curl writes to it until then. Null members are skipped, so a
    // half-built transfer can be destroyed too.
    ~Transfer()
    {
        if (multi != nullptr) {
            curl_multi_remove_handle(multi, easy);
        }
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
        }
        if (file != nullptr) {
            std::fclose(file);
        }
    }
};

// Created at the first call under the lock, so threads that ask at the same moment get the same
// object.
FirmwareOnlineUpgrader *FirmwareOnlineUpgrader::Instance()
{
    static QMutex mutex;
    // Never destroyed: its service thread is stopped by the shutdown path,
    // and a static destructor would run after QCoreApplication has gone.
    static FirmwareOnlineUpgrader *instance = nullptr;
    QMutexLocker lock(&mutex);
    if (instance == nullptr) {
        instance = new FirmwareOnlineUpgrader(FirmwareStore::defaultBaseFolder());
    }
    return instance;
}

FirmwareOnlineUpgrader::FirmwareOnlineUpgrader(const QString &baseFolder, QObject *parent)
    : QObject(parent), store_(baseFolder)
{
    registerFirmwareMetaTypes();
    thread_.setObjectName(QStringLiteral("FirmwareOnline"));
    store_.ensureFolders();
}

// The thread uses the members, so it has to end before they are destroyed.
FirmwareOnlineUpgrader::~FirmwareOnlineUpgrader()
{
    if (thread_.isRunning()) {
        stop();
    }
}

void FirmwareOnlineUpgrader::setServerConfig(const FirmwareServerConfig &config)
{
    QMutexLocker lock(&mutex_);
    serverOverride_ = config;
}

// Returns a copy, so a download that has begun keeps its configuration when setServerConfig is
// called meanwhile. The lock is released before the settings are read.
FirmwareServerConfig FirmwareOnlineUpgrader::serverConfig() const
{
    {
        QMutexLocker lock(&mutex_);
        if (serverOverride_) {
            return *serverOverride_;
        }
    }
    return FirmwareServerConfig::fromSettings();
}

// A copy of what the last scanStore found, without touching the disk; empty before the first scan.
QHash<QString, QString> FirmwareOnlineUpgrader::localVersions() const
{
    QMutexLocker lock(&mutex_);
    return localVersions_;
}

void FirmwareOnlineUpgrader::start()
{
    if (thread_.isRunning()) {
        return;
    }
    abort_ = false;
    // Makes the slots below and the timer's slot run on the service thread. Qt refuses to move an
    // object that has a parent, so an instance to be started must have none.
    moveToThread(&thread_);
    connect(&thread_, &QThread::started, this, &FirmwareOnlineUpgrader::onStarted, Qt::UniqueConnection);
    connect(&thread_, &QThread::finished, this, &FirmwareOnlineUpgrader::onFinished, Qt::UniqueConnection);
    thread_.start();
}

// Clearing running_ ends the poll loop, abort_ ends the transfers, and quit() takes effect once
// the current slot has returned. Call it from another thread, as a thread cannot wait for itself.
void FirmwareOnlineUpgrader::stop()
{
    running_ = 0;
    // Ends a transfer at its next progress report; libcurl handles are
    // never touched from this thread.
    abort_ = true;
    thread_.quit();
    thread_.wait();
    // Reset only after the thread has ended; left set, it would abort each later transfer,
    // including those asked for directly.
    abort_ = false;
}

void FirmwareOnlineUpgrader::onStarted()
{
    // Created here and not in the constructor because a QTimer must be started on the thread it
    // belongs to. The first check comes one interval after the start, not at once.
    svcTimer_ = QSharedPointer<QTimer>::create();
    connect(svcTimer_.data(), &QTimer::timeout, this, &FirmwareOnlineUpgrader::onSvcTimeout);
    svcTimer_->start(kServiceIntervalMs);
}

void FirmwareOnlineUpgrader::onFinished()
{
    if (svcTimer_) {
        svcTimer_->stop();
        svcTimer_.reset();
    }
}

// Reads the store and replaces the cached versions with the result. The map is built first and the
// lock taken only for the assignment, so localVersions() does not wait for the disk.
LocalFirmwareList FirmwareOnlineUpgrader::scanStore()
{
    const LocalFirmwareList found = store_.scan();
    QHash<QString, QString> versions;
    for (const LocalFirmware &firmware : found) {
        versions.insert(firmware.model, firmware.version);
    }
    QMutexLocker lock(&mutex_);
    localVersions_ = versions;
    return found;
}

QVariant FirmwareOnlineUpgrader::getLocalFirmwareVersions()
{
    return QVariant::fromValue(scanStore());
}

bool FirmwareOnlineUpgrader::fetchIndex(UrlFirmwareList *firmwares)
{
    store_.ensureFolders();
    const FirmwareServerConfig config = serverConfig();
    // Fetched beside the store and renamed over the old index only when
    // complete, so a failed fetch leaves the last good index.
    const QString partial = QDir(store_.downloadFolder()).filePath(QStringLiteral("version.ini.part"));
    if (!downloadSingleFile(config, config.indexUrl(), partial, config.connectTimeoutSec, config.indexTotalTimeoutSec,
                            &abort_)) {
        QFile::remove(partial);
        LOG_ERROR("(fmolugd) download firm version ini fail!");
        return false;
    }
    // std::rename replaces an existing target, which QFile::rename refuses to do.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(store_.indexPath()).constData()) != 0) {
        QFile::remove(partial);
        LOG_ERROR("(fmolugd) download firm version ini fail!");
        return false;
    }
    return parseFirmwareIndex(store_.indexPath(), firmwares);
}

bool FirmwareOnlineUpgrader::getRealtimeFirmwareVersions(QVariant &urlFirms)
{
    UrlFirmwareList index;
    // Without an index nothing can be called outdated, so the store and urlFirms stay as they are.
    if (!fetchIndex(&index)) {
        return false;
    }
    QHash<QString, QString> indexVersions;
    for (const UrlFirmware &firmware : index) {
        indexVersions.insert(firmware.model, firmware.version);
    }
    for (const LocalFirmware &local : scanStore()) {
        const auto it = indexVersions.constFind(local.model);
        // An image stays if the index lists its model with a version that does not compare
        // greater. The timer's pass is stricter and wants equal versions.
        const bool keep = it != indexVersions.constEnd() && !(it.value() > local.version);
        if (!keep) {
            store_.remove(local.model);
        }
    }
    // Scans again so that the cached versions no longer name the images just removed.
    scanStore();
    urlFirms = QVariant::fromValue(index);
    return true;
}

// The return value tells whether the batch could run; how each model fared is in results. An empty
// list, or a variant of another type, gives empty results and true.
bool FirmwareOnlineUpgrader::downloadFirmwares(const QVariant &urlFirms, QVariant &results)
{
    UrlFirmwareList firmwares;
    if (urlFirms.canConvert<UrlFirmwareList>()) {
        firmwares = urlFirms.value<UrlFirmwareList>();
    }
    FirmwareResults done;
    if (firmwares.isEmpty()) {
        LOG_ERROR("(fmolugd) download url firms is empty");
        results = QVariant::fromValue(done);
        return true;
    }
    const bool ok = runDownloads(firmwares, true, &done);
    results = QVariant::fromValue(done);
    return ok;
}

bool FirmwareOnlineUpgrader::readFirmware(const QString &model, QByteArray &ba)
{
    return store_.read(model, &ba);
}

void FirmwareOnlineUpgrader::removeFirmware(const QString &model)
{
    store_.remove(model);
}

// Called by libcurl during a transfer; a non-zero return makes it abort that transfer. This is how
// abort_ reaches a download without another thread touching the handles.
int FirmwareOnlineUpgrader::multiDownloadProgressCallback(void *clientp, curl_off_t dltotal, curl_off_t dlnow,
                                                          curl_off_t, curl_off_t)
{
    auto *transfer = static_cast<Transfer *>(clientp);
    if (transfer == nullptr) {
        LOG_ERROR("(fmolugd) clientp is null");
        return 1;
    }
    if (transfer->owner->abort_.load()) {
        return 1;
    }
    // dltotal is 0 as long as the size is unknown, so no progress is reported until there is a
    // total to measure against.
    if (transfer->progress && dltotal > 0) {
        long code = 0;
        curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &code);
        // Code 0 means no response yet. With a status that does not count as done, the bytes
        // belong to an error reply and are not reported as firmware progress.
        if (code == 0 || isTransferDoneCode(code)) {
            emit transfer->owner->sig_downloadFirmwaresProgress(transfer->firmware.model, static_cast<double>(dltotal),
                                                                static_cast<double>(dlnow));
        }
    }
    return 0;
}

// Downloads all images in parallel on the calling thread and returns when they are through or
// running_ is cleared. False means the batch did not start; after that, failures of single images
// appear only in results and the return value is true.
bool FirmwareOnlineUpgrader::runDownloads(const UrlFirmwareList &firmwares, bool withProgress, FirmwareResults *results)
{
    // Transfers go before the multi handle; on an early return the images
    // opened so far (still empty) are deleted as well.
    struct Batch {
        CURLM *multi = nullptr;
        std::vector<std::unique_ptr<Transfer>> transfers;
        bool started = false;
        ~Batch()
        {
            for (auto &transfer : transfers) {
                // Copied because reset() destroys the transfer that holds it; the file is closed
                // by then and can be removed.
                const QString path = transfer->path;
                transfer.reset();
                if (!started) {
                    QFile::remove(path);
                }
            }
            if (multi != nullptr) {
                curl_multi_cleanup(multi);
            }
        }
    };

    running_ = 1;
    const FirmwareServerConfig config = serverConfig();
    Batch batch;
    if (!store_.ensureFolders() || (batch.multi = curl_multi_init()) == nullptr) {
        running_ = 0;
        LOG_ERROR("(fmolugd) firmware download cannot start");
        return false;
    }

    for (const UrlFirmware &firmware : firmwares) {
        const QString path = store_.downloadPath(firmware.model, firmware.version);
        // An entry without a usable path, or whose URL does not belong to the configured host, is
        // marked as failed and the others go on.
        if (path.isEmpty() || !isFirmwareServerUrl(firmware.url, config.host)) {
            LOG_ERROR("(fmolugd) firmware entry %s skipped", qUtf8Printable(firmwareUrlForLog(firmware.url)));
            results->insert(firmware.model, false);
            continue;
        }
        auto transfer = std::make_unique<Transfer>();
        transfer->owner = this;
        transfer->firmware = firmware;
        transfer->path = path;
        transfer->progress = withProgress;
        transfer->file = openDownloadFile(path);
        if (transfer->file == nullptr) {
            LOG_ERROR("(fmolugd) open %s err %s", qUtf8Printable(path), std::strerror(errno));
            running_ = 0;
            return false;
        }
        transfer->easy = curl_easy_init();
        if (transfer->easy == nullptr) {
            // Handed to the batch even though it failed, so that its destructor closes and deletes
            // the file opened just above.
            batch.transfers.push_back(std::move(transfer));
            running_ = 0;
            LOG_ERROR("(fmolugd) curl easy init err");
            return false;
        }
        configureFirmwareTransfer(transfer->easy, config, firmware.url, transfer->file);
        curl_easy_setopt(transfer->easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(config.connectTimeoutSec));
        curl_easy_setopt(transfer->easy, CURLOPT_XFERINFOFUNCTION, &multiDownloadProgressCallback);
        curl_easy_setopt(transfer->easy, CURLOPT_XFERINFODATA, transfer.get());
        curl_easy_setopt(transfer->easy, CURLOPT_PRIVATE, transfer.get());
        // The unique_ptr is about to move into the vector, but the Transfer itself stays where it
        // is. The pointers given to curl above depend on that when the vector grows.
        Transfer *added = transfer.get();
        batch.transfers.push_back(std::move(transfer));
        if (curl_multi_add_handle(batch.multi, added->easy) != CURLM_OK) {
            running_ = 0;
            LOG_ERROR("(fmolugd) curl multi add err");
            return false;
        }
        // Set only after the handle was added, so the destructor does not remove one that never
        // was in the multi handle.
        added->multi = batch.multi;
    }
    batch.started = true;

    int stillRunning = 0;
    CURLMcode code = CURLM_OK;
    do {
        code = curl_multi_perform(batch.multi, &stillRunning);
        // Waits only while something is running; after the last transfer the loop goes straight on
        // to its result.
        if (code == CURLM_OK && stillRunning > 0) {
            code = curl_multi_poll(batch.multi, nullptr, 0, kMultiWaitMs, nullptr);
        }
        int queued = 0;
        // Drained in each round before the loop condition is tested, so the results of the final
        // round are collected as well.
        while (CURLMsg *message = curl_multi_info_read(batch.multi, &queued)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            Transfer *transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            if (transfer != nullptr) {
                transfer->finished = true;
                transfer->result = message->data.result;
            }
        }
    } while (code == CURLM_OK && stillRunning > 0 && running_.load() != 0);
    running_ = 0;

    for (auto &transfer : batch.transfers) {
        // Closing writes out what is still buffered, so a full disk may show up only here; a
        // failed close therefore counts as a failed download. The pointer is cleared to keep the
        // destructor from closing it again.
        const bool closed = std::fclose(transfer->file) == 0;
        transfer->file = nullptr;
        long response = 0;
        curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &response);
        const QString &model = transfer->firmware.model;
        // finished is needed besides result, which starts as CURLE_OK: a transfer cut short
        // because running_ was cleared would otherwise look successful.
        const bool ok = closed && transfer->finished && transfer->result == CURLE_OK && isTransferDoneCode(response);
        results->insert(model, ok);
        if (ok) {
            LOG_INFO("(fmolugd) %s download success", qUtf8Printable(model));
        } else {
            LOG_ERROR("(fmolugd) %s download fail", qUtf8Printable(model));
            LOG_ERROR("(fmolugd) %s: %s, response %ld", qUtf8Printable(model),
                      transfer->finished ? curl_easy_strerror(transfer->result) : "not finished", response);
        }
    }
    for (auto &transfer : batch.transfers) {
        const UrlFirmware &firmware = transfer->firmware;
        if (!results->value(firmware.model) || !QFile::exists(transfer->path)) {
            continue;
        }
        LOG_INFO("(fmolugd) firm online up : move %s", qUtf8Printable(firmware.model));
        // A download that succeeded but could not be installed is turned into a failure, so true
        // in results means the image is in the store.
        if (!store_.install(firmware.model, firmware.version, transfer->path)) {
            results->insert(firmware.model, false);
        }
    }
    scanStore();
    return true;
}

// For example, the index lists A 2 and B 5 and the store holds A 2, B 4 and C 1. A is kept and
// needs no download, B 4 is removed and B 5 stays wanted, and C is removed. After a failed fetch
// the store is left alone until the next tick.
void FirmwareOnlineUpgrader::onSvcTimeout()
{
    UrlFirmwareList index;
    if (!fetchIndex(&index)) {
        return;
    }
    UrlFirmwareList wanted = index;
    for (const LocalFirmware &local : scanStore()) {
        bool keep = false;
        for (int i = 0; i < wanted.size(); ++i) {
            if (wanted.at(i).model == local.model) {
                if (wanted.at(i).version == local.version) {
                    keep = true;
                    // Changing the list inside the loop is harmless because the break below ends
                    // it at once.
                    wanted.removeAt(i);
                }
                break;
            }
        }
        if (!keep) {
            store_.remove(local.model);
        }
    }
    // Only models in the registry are fetched; other wanted entries are passed over and looked at
    // again on the next tick.
    const QSet<QString> models = DeviceRegistry::models();
    UrlFirmwareList fetch;
    for (const UrlFirmware &firmware : wanted) {
        if (models.contains(firmware.model)) {
            fetch.append(firmware);
        }
    }
    if (!fetch.isEmpty()) {
        FirmwareResults results;
        // Blocks the service thread until the batch ends, so timer ticks cannot overlap. Progress
        // is not reported, and failed images are still missing at the next tick and so are tried
        // again.
        runDownloads(fetch, false, &results);
    }
    // Needed even when nothing was fetched, since the removals above changed the store.
    scanStore();
}
