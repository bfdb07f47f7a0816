#pragma once
// ToolOTA: the program's update client. It reads a signed feed (https or a
// local file), reports the latest version, downloads the package and
// installs it beside the running program (update_installer.h).
//
// Threads: the client lives in a thread of its own (started by open, ended
// by close, both called from the GUI thread). Other threads call the
// invokable methods by name: queued, "install" blocking queued, and
// stopUpgrade also directly (it only sets a flag). Signals reach receivers in
// other threads queued. The setters are for start-up and tests, before open.
#include "update_feed.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>

class QThread;
class QTimer;

class ToolOTA : public QObject
{
    Q_OBJECT

  public:
    // The program's one client (never destroyed: it owns a thread).
    static ToolOTA *Instance();

    // Tests make clients of their own.
    explicit ToolOTA(QObject *parent = nullptr);
    ~ToolOTA() override;

    // Starts the thread and, with `autoCheck`, a check after `firstCheckMs`
    // and then one every `intervalMs`. The feed URL comes from setFeedUrl or,
    // when none was set, from the setting "Update/FeedUrl" in
    // config/update.ini of the application folder. False when the feed URL is
    // missing or not https/file (the client still answers, with failures).
    bool open(const QString &appName, const QString &arch, bool autoCheck, int firstCheckMs, int intervalMs);
    // Stops a download and the automatic checks and ends the thread.
    void close();

    void setFeedUrl(const QString &url);
    // The version the feed is compared with (default: appVersionText).
    void setCurrentVersion(const QString &version);
    // The folder the new version's folder is made in (default: the parent of
    // the application folder).
    void setInstallBase(const QString &folder);
    // Where packages are downloaded (default: the user's cache folder +
    // IPCQuillet/Update, owner-only).
    void setDownloadFolder(const QString &folder);

    // The folder of the last successful install (tests, log).
    QString installedFolder() const;
    bool isAutoCheckRunning() const;

    Q_INVOKABLE void queryLastestVersion();
    Q_INVOKABLE void startAutoCheck();
    Q_INVOKABLE void stopAutoCheck();
    Q_INVOKABLE void startUpgrade();
    Q_INVOKABLE void stopUpgrade();
    Q_INVOKABLE bool install();

  signals:
    // The latest version ("V" and four numbers), or empty when the check
    // failed; active for answers to queryLastestVersion.
    void sig_lastestVersionNotify(const QString &version, bool active);
    // Bytes expected and received; equal only once the package is complete.
    void sig_downloadProgress(double dltotal, double dlnow);
    // The download failed (not sent when stopUpgrade ended it).
    void sig_abortUpgrade();

  private slots:
    void onOpen();
    void onClose();
    void onAutoCheckTimeout();

  private:
    bool checkFeed(UpdateFeed *feed, QString *error);
    // The set version, or else appVersionText as it is now; mutex_ held.
    QString currentVersionLocked() const;
    QString downloadFolder() const;

    mutable QMutex mutex_; // guards the settings and results below
    QString appName_;
    QString arch_;
    QString feedUrl_;
    QString currentVersion_;
    QString installBase_;
    QString downloadFolder_;
    QString installedFolder_;
    bool autoCheck_ = false;
    int firstCheckMs_ = 120000;
    int intervalMs_ = 43200000;

    // Touched only in the client's thread.
    QThread *thread_ = nullptr;
    QTimer *autoCheckTimer_ = nullptr;
    bool packageReady_ = false;
    UpdateFeed packageFeed_;
    QString packagePath_;

    std::atomic<bool> abort_{false};
    std::atomic<bool> autoCheckRunning_{false};
};
