#pragma once
// The client of the firmware server: fetches the firmware index, keeps the
// local firmware store in step with it (one image per model), downloads
// several images at once with progress reports, and hands a stored image to
// the online upgrade.
//
// Threads: after start() the object lives in its own service thread; the
// invokable operations are meant to be called there (blocking queued calls
// from the setup worker), and the 30 s prefetch runs there. stop() is called
// from the thread that called start(). Without start() (tests) the operations
// run in the caller's thread.
#include "firmware_records.h"
#include "firmware_store.h"
#include "firmware_transfer.h"

#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <atomic>
#include <optional>

class FirmwareOnlineUpgrader : public QObject
{
    Q_OBJECT

  public:
    // The program's client; the store in the user's cache folder.
    static FirmwareOnlineUpgrader *Instance();

    // A client whose store lies under `baseFolder` (tests, tools).
    explicit FirmwareOnlineUpgrader(const QString &baseFolder, QObject *parent = nullptr);
    ~FirmwareOnlineUpgrader() override;

    // Server and account to use in place of the program's settings.
    void setServerConfig(const FirmwareServerConfig &config);
    FirmwareServerConfig serverConfig() const;
    const FirmwareStore &store() const { return store_; }

    void start();
    void stop();

    Q_INVOKABLE QVariant getLocalFirmwareVersions();
    Q_INVOKABLE bool getRealtimeFirmwareVersions(QVariant &urlFirms);
    Q_INVOKABLE bool downloadFirmwares(const QVariant &urlFirms, QVariant &results);
    Q_INVOKABLE bool readFirmware(const QString &model, QByteArray &ba);
    Q_INVOKABLE void removeFirmware(const QString &model);

    // Models with their stored version, as of the last scan.
    QHash<QString, QString> localVersions() const;

  signals:
    void sig_downloadFirmwaresProgress(QString model, double dltotal, double dlnow);

  public slots:
    void onStarted();
    void onFinished();
    void onSvcTimeout();

  private:
    struct Transfer;
    static int multiDownloadProgressCallback(void *clientp, curl_off_t dltotal, curl_off_t dlnow, curl_off_t,
                                             curl_off_t);

    bool fetchIndex(UrlFirmwareList *firmwares);
    LocalFirmwareList scanStore();
    bool runDownloads(const UrlFirmwareList &firmwares, bool withProgress, FirmwareResults *results);

    QSharedPointer<QTimer> svcTimer_;
    FirmwareStore store_;
    std::atomic<int> running_{0};
    std::atomic<bool> abort_{false};
    QThread thread_;
    mutable QMutex mutex_; // local versions and the server override
    QHash<QString, QString> localVersions_;
    std::optional<FirmwareServerConfig> serverOverride_;
};
