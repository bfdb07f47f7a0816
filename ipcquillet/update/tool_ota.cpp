/*
 * Checks a signed update feed, downloads the package it names and installs it beside the running
 * program. Callers set the options, then open moves the object into a thread of its own, where the
 * checks, the download and the installation run one after another; close ends that thread. A
 * download keeps its verified feed and path for a later install. Settings shared with callers are
 * guarded by mutex_, while abort_ lets another thread interrupt a transfer. Results go out as
 * signals, an empty version meaning a failed check.
 */
#include "tool_ota.h"

#include "app_values.h"
#include "quihelper.h"
#include "settings_file_check.h"
#include "update_installer.h"
#include "update_transfer.h"
#include "update_trust.h"

#include "Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>

LOG_CATEGORY("ota")

namespace
{
// Gives an empty text when the file is missing, when it is refused or when it has no such key.
// open then refuses the empty URL.
QString feedUrlSetting()
{
    const QString path = QDir(QUIHelper::appPath()).filePath(QStringLiteral("config/update.ini"));
    if (!QFileInfo::exists(path)) {
        return {};
    }
    const QString refusal = settingsFileRefusal(path);
    if (!refusal.isEmpty()) {
        LOG_WARNING("update settings not read: %s", qUtf8Printable(refusal));
        return {};
    }
    QSettings settings(path, QSettings::IniFormat);
    return settings.value(QStringLiteral("Update/FeedUrl")).toString().trimmed();
}

// The URL without user information or query, for the log.
QString loggable(const QUrl &url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}
} // namespace

// Created at the first call and never deleted, so its destructor does not run at exit. The thread
// of this object ends only through an explicit close.
ToolOTA *ToolOTA::Instance()
{
    static ToolOTA *const instance = new ToolOTA;
    return instance;
}

ToolOTA::ToolOTA(QObject *parent) : QObject(parent) {}

ToolOTA::~ToolOTA()
{
    close();
}

void ToolOTA::setFeedUrl(const QString &url)
{
    QMutexLocker lock(&mutex_);
    feedUrl_ = url;
}

void ToolOTA::setCurrentVersion(const QString &version)
{
    QMutexLocker lock(&mutex_);
    currentVersion_ = version;
}

void ToolOTA::setInstallBase(const QString &folder)
{
    QMutexLocker lock(&mutex_);
    installBase_ = folder;
}

void ToolOTA::setDownloadFolder(const QString &folder)
{
    QMutexLocker lock(&mutex_);
    downloadFolder_ = folder;
}

// The caller must hold mutex_. A version set by setCurrentVersion wins over the program's own.
QString ToolOTA::currentVersionLocked() const
{
    // Read when it is needed, never copied at open: the program sets its
    // version text at start, and a copy taken before would stay empty.
    return currentVersion_.isEmpty() ? appVersionText : currentVersion_;
}

QString ToolOTA::installedFolder() const
{
    QMutexLocker lock(&mutex_);
    return installedFolder_;
}

bool ToolOTA::isAutoCheckRunning() const
{
    return autoCheckRunning_.load();
}

// Call this from the thread that owns the object. A second call while the thread runs only stores
// the new settings; it does not start or stop the automatic checks.
bool ToolOTA::open(const QString &appName, const QString &arch, bool autoCheck, int firstCheckMs, int intervalMs)
{
    QString url;
    {
        QMutexLocker lock(&mutex_);
        appName_ = appName;
        arch_ = arch;
        autoCheck_ = autoCheck;
        // Delays out of range are raised: a negative first delay becomes 0 and an interval below 1
        // becomes 1 ms.
        firstCheckMs_ = qMax(0, firstCheckMs);
        intervalMs_ = qMax(1, intervalMs);
        // The settings file is read only when no URL is set, and a URL found there is kept for
        // later calls.
        if (feedUrl_.isEmpty()) {
            feedUrl_ = feedUrlSetting();
        }
        url = feedUrl_;
    }
    if (!thread_) {
        thread_ = new QThread;
        thread_->setObjectName(QStringLiteral("ota"));
        moveToThread(thread_);
        thread_->start();
        // Waits until the timer exists in the new thread, so the automatic checks are already
        // running, if wanted, when open returns.
        QMetaObject::invokeMethod(this, "onOpen", Qt::BlockingQueuedConnection);
    }
    QString error;
    // Checked last, so the thread keeps running after a refusal. Later queries still get an
    // answer, and close is still needed.
    if (!isAllowedUpdateUrl(QUrl(url), &error)) {
        LOG_WARNING("update feed URL refused: %s", qUtf8Printable(error));
        return false;
    }
    return true;
}

void ToolOTA::close()
{
    // Set before the blocking call below: a transfer occupies the client's thread, and onClose
    // cannot run until it has ended. Do not call close from that thread, as it would wait for
    // itself.
    abort_ = true;
    if (!thread_) {
        return;
    }
    QMetaObject::invokeMethod(this, "onClose", Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
}

void ToolOTA::onOpen()
{
    // Made here because a QTimer has to be started and stopped in the thread it lives in. It fires
    // once each time, so the next check is timed only after the last one has ended.
    autoCheckTimer_ = new QTimer(this);
    autoCheckTimer_->setSingleShot(true);
    connect(autoCheckTimer_, &QTimer::timeout, this, &ToolOTA::onAutoCheckTimeout);
    bool autoCheck;
    {
        QMutexLocker lock(&mutex_);
        autoCheck = autoCheck_;
    }
    if (autoCheck) {
        startAutoCheck();
    }
}

void ToolOTA::onClose()
{
    stopAutoCheck();
    // Deleted while this thread still runs and before the object moves away, since a timer must
    // not be stopped from another thread.
    delete autoCheckTimer_;
    autoCheckTimer_ = nullptr;
    // Back to the thread that ends this one, so the object outlives it.
    moveToThread(QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr);
}

void ToolOTA::startAutoCheck()
{
    // There is no timer before onOpen or after onClose, and a call then does nothing.
    if (!autoCheckTimer_) {
        return;
    }
    int first;
    {
        QMutexLocker lock(&mutex_);
        first = firstCheckMs_;
    }
    autoCheckTimer_->start(first);
    autoCheckRunning_ = true;
}

void ToolOTA::stopAutoCheck()
{
    if (autoCheckTimer_) {
        autoCheckTimer_->stop();
    }
    autoCheckRunning_ = false;
}

void ToolOTA::onAutoCheckTimeout()
{
    UpdateFeed feed;
    QString error;
    const bool ok = checkFeed(&feed, &error);
    // A slot of this check may have stopped the automatic checks already.
    if (autoCheckRunning_.load() && autoCheckTimer_) {
        // The interval counts from the end of a check, so a slow transfer delays the next one and
        // checks never pile up.
        QMutexLocker lock(&mutex_);
        autoCheckTimer_->start(intervalMs_);
    }
    emit sig_lastestVersionNotify(ok ? feed.version : QString(), false);
}

void ToolOTA::queryLastestVersion()
{
    UpdateFeed feed;
    QString error;
    const bool ok = checkFeed(&feed, &error);
    emit sig_lastestVersionNotify(ok ? feed.version : QString(), true);
}

bool ToolOTA::checkFeed(UpdateFeed *feed, QString *error)
{
    QUrl url;
    QString appName;
    QString arch;
    {
        QMutexLocker lock(&mutex_);
        url = QUrl(feedUrl_);
        appName = appName_;
        arch = arch_;
    }
    // Clears a stop left from an earlier transfer, which would otherwise end this one at once.
    abort_ = false;
    QByteArray body;
    bool ok = fetchUpdateFeed(url, &body, abort_, error) && parseUpdateFeed(body, feed, error);
    // A feed for another program or architecture is refused even if its signature holds.
    if (ok && (feed->app != appName || feed->arch != arch)) {
        *error = QStringLiteral("feed is for %1 %2").arg(feed->app, feed->arch);
        ok = false;
    }
    if (ok && !UpdateTrust::verifyFeed(*feed)) {
        *error = QStringLiteral("feed signature does not hold");
        ok = false;
    }
    if (ok) {
        LOG_INFO("latest version %s from %s", qUtf8Printable(feed->version), qUtf8Printable(loggable(url)));
    } else {
        LOG_ERROR("update check of %s failed: %s", qUtf8Printable(loggable(url)), qUtf8Printable(*error));
    }
    return ok;
}

QString ToolOTA::downloadFolder() const
{
    QMutexLocker lock(&mutex_);
    if (!downloadFolder_.isEmpty()) {
        return downloadFolder_;
    }
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(QStringLiteral("IPCQuillet/Update"));
}

void ToolOTA::startUpgrade()
{
    // From here on the package of an earlier download can no longer be installed.
    packageReady_ = false;
    UpdateFeed feed;
    QString error;
    QString current;
    QUrl feedUrl;
    {
        QMutexLocker lock(&mutex_);
        current = currentVersionLocked();
        feedUrl = QUrl(feedUrl_);
    }
    // Ends a download that did not succeed. The file is removed in either case, but
    // sig_abortUpgrade is sent only for a real failure, not after a stop. The error is captured by
    // reference, so the text set just before the call is the one logged.
    const auto fail = [this, &error](const QString &path) {
        if (!path.isEmpty()) {
            QFile::remove(path);
        }
        if (abort_.load()) {
            LOG_INFO("update download stopped");
            return;
        }
        LOG_ERROR("update download failed: %s", qUtf8Printable(error));
        emit sig_abortUpgrade();
    };
    if (!checkFeed(&feed, &error)) {
        fail({});
        return;
    }
    // The same version is refused as well, and so is one that cannot be read.
    if (!isAppVersionNewer(feed.version, current)) {
        error = QStringLiteral("%1 is not newer than %2").arg(feed.version, current);
        fail({});
        return;
    }
    const QUrl packageUrl = resolveUpdatePackageUrl(feedUrl, feed.package, &error);
    if (!packageUrl.isValid()) {
        fail({});
        return;
    }
    const QString folder = downloadFolder();
    // Only the owner may enter the folder, so other users cannot reach the package while it waits
    // there.
    if (!QDir().mkpath(folder) ||
        !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        error = QStringLiteral("cannot make %1").arg(folder);
        fail({});
        return;
    }
    const QString path = QDir(folder).filePath(updateFolderName(feed) + QStringLiteral(".package"));
    // Whole numbers up to 2^53 are exact in a double, so comparing the amounts for equality is
    // reliable for file sizes.
    const double total = static_cast<double>(feed.size);
    const auto progress = [this, total](qint64 received) {
        // Equal amounts mean "complete"; that is sent only after the checks.
        if (static_cast<double>(received) < total) {
            emit sig_downloadProgress(total, static_cast<double>(received));
        }
    };
    LOG_INFO("update download of %s from %s", qUtf8Printable(feed.version), qUtf8Printable(loggable(packageUrl)));
    if (!downloadUpdatePackage(packageUrl, path, feed.size, abort_, progress, &error)) {
        fail(path);
        return;
    }
    if (!verifyUpdatePackage(path, feed, &error)) {
        fail(path);
        return;
    }
    // Stored before the signal, because a receiver may ask for install as soon as it sees equal
    // amounts. install uses this feed and does not fetch a new one.
    packageFeed_ = feed;
    packagePath_ = path;
    packageReady_ = true;
    emit sig_downloadProgress(total, total);
}

void ToolOTA::stopUpgrade()
{
    // Only sets the flag. The running transfer notices it, and startUpgrade then removes the
    // partial file.
    abort_ = true;
}

bool ToolOTA::install()
{
    if (!packageReady_) {
        LOG_ERROR("update install refused: no complete download");
        return false;
    }
    QString base;
    QString current;
    {
        QMutexLocker lock(&mutex_);
        current = currentVersionLocked();
        // Without a set base this is the parent of the program's folder: for /opt/ipcquillet it is
        // /opt, so the new version lands beside the running one.
        base = installBase_.isEmpty() ? QFileInfo(QUIHelper::appPath()).absolutePath() : installBase_;
    }
    QString error;
    QString folder;
    // Checked again here: the file lay on disk since the download.
    const bool ok = isAppVersionNewer(packageFeed_.version, current) &&
                    installUpdatePackage(packagePath_, packageFeed_, base, &folder, &error);
    // The package is used up whatever the result, so another attempt needs a new download.
    QFile::remove(packagePath_);
    packageReady_ = false;
    if (!ok) {
        // An empty error means the version comparison failed first, so installUpdatePackage was
        // not called and left no text.
        LOG_ERROR("update install of %s refused: %s", qUtf8Printable(packageFeed_.version),
                  qUtf8Printable(error.isEmpty() ? QStringLiteral("not newer") : error));
        return false;
    }
    {
        // Locked because installedFolder may be called from another thread.
        QMutexLocker lock(&mutex_);
        installedFolder_ = folder;
    }
    LOG_INFO("update %s installed into %s", qUtf8Printable(packageFeed_.version), qUtf8Printable(folder));
    return true;
}
