/*
 * Fetches the feed into memory and the package into a file through one shared routine, transfer.
 * The public functions check the URL, fill a Sink with the destination and byte limit, and pass it
 * on; libcurl then calls onWrite and onProgress with that Sink while curl_easy_perform blocks. The
 * callbacks leave their findings in the Sink, where transfer reads them to pick the reason for a
 * failure.
 */
#include "update_transfer.h"

#include "update_feed.h"

#include <curl/curl.h>

#include <QFile>

#include <memory>

namespace
{
// State of one transfer, on the caller's stack until transfer returns. Either memory or file must
// be set, and abort must be, since onProgress reads it without a check.
struct Sink {
    QByteArray *memory = nullptr;
    QFile *file = nullptr;
    qint64 limit = 0;
    qint64 received = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    const std::atomic<bool> *abort = nullptr;
    const std::function<void(qint64)> *progress = nullptr;
    // Starts at -1, which received never equals, so the first onProgress call reports even 0
    // bytes.
    qint64 reported = -1;
};

// Returning less than the block's size makes libcurl end the transfer; the flag set beforehand
// says why. With a limit of 65536 and 60000 received, a block of 16384 is refused whole, as 76384
// is too many.
size_t onWrite(char *data, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<Sink *>(user);
    const qint64 bytes = static_cast<qint64>(size * count);
    if (sink->received + bytes > sink->limit) {
        sink->tooLarge = true;
        return 0;
    }
    if (sink->memory) {
        sink->memory->append(data, static_cast<int>(bytes));
    } else if (sink->file->write(data, bytes) != bytes) {
        sink->writeFailed = true;
        return 0;
    }
    sink->received += bytes;
    return size * count;
}

// A non-zero return ends the transfer as CURLE_ABORTED_BY_CALLBACK. libcurl's own counters are
// ignored; progress reports the bytes onWrite has accepted, and only when that number has changed.
int onProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *sink = static_cast<Sink *>(user);
    if (sink->abort->load()) {
        return 1;
    }
    if (sink->progress && *sink->progress && sink->received != sink->reported) {
        sink->reported = sink->received;
        (*sink->progress)(sink->received);
    }
    return 0;
}

bool transfer(const QUrl &url, Sink *sink, long totalTimeoutSeconds, QString *error)
{
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
    if (!easy) {
        *error = QStringLiteral("no transfer handle");
        return false;
    }
    const QByteArray address = url.toEncoded();
    const bool https = url.scheme() == QLatin1String("https");
    CURL *handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_URL, address.constData());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, https ? "https" : "file");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, https ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // Turns HTTP statuses of 400 and above into failures; otherwise an error page would arrive as
    // the feed or package.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    // Keeps libcurl from using signals for timeouts, which is needed as this runs outside the main
    // thread.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Gives up after 30 seconds below 1 byte per second. For packages, which have no total
    // timeout, this is what ends a stalled download.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 30L);
    if (totalTimeoutSeconds > 0) {
        curl_easy_setopt(handle, CURLOPT_TIMEOUT, totalTimeoutSeconds);
    }
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &onWrite);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, sink);
    // Progress is off by default; without this line onProgress would not run and abort would have
    // no effect.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, sink);
    const CURLcode code = curl_easy_perform(handle);
    if (code == CURLE_OK) {
        return true;
    }
    // The flags come first because both cases reach code as the same general write error.
    if (sink->tooLarge) {
        *error = QStringLiteral("more bytes than expected");
    } else if (sink->writeFailed) {
        *error = QStringLiteral("cannot write the download");
    } else if (code == CURLE_ABORTED_BY_CALLBACK) {
        *error = QStringLiteral("stopped");
    } else {
        *error = QString::fromUtf8(curl_easy_strerror(code));
    }
    return false;
}
} // namespace

bool isAllowedUpdateUrl(const QUrl &url, QString *error)
{
    if (!url.isValid()) {
        *error = QStringLiteral("not a valid URL");
        return false;
    }
    if (url.scheme() == QLatin1String("https") && !url.host().isEmpty()) {
        return true;
    }
    if (url.scheme() == QLatin1String("file") && url.isLocalFile() && !url.toLocalFile().isEmpty()) {
        return true;
    }
    *error = QStringLiteral("only https and file URLs are allowed");
    return false;
}

QUrl resolveUpdatePackageUrl(const QUrl &feedUrl, const QString &package, QString *error)
{
    const QUrl resolved = feedUrl.resolved(QUrl(package));
    if (!isAllowedUpdateUrl(resolved, error)) {
        return {};
    }
    if (resolved.scheme() != feedUrl.scheme()) {
        *error = QStringLiteral("package URL leaves the feed's scheme");
        return {};
    }
    return resolved;
}

bool fetchUpdateFeed(const QUrl &url, QByteArray *body, const std::atomic<bool> &abort, QString *error)
{
    if (!isAllowedUpdateUrl(url, error)) {
        return false;
    }
    body->clear();
    Sink sink;
    sink.memory = body;
    sink.limit = kMaxUpdateFeedBytes;
    sink.abort = &abort;
    return transfer(url, &sink, 30, error);
}

// A failed download leaves its partial file at path, and the next one truncates it. Too few bytes
// are not detected here by count; verifyUpdatePackage compares the exact size.
bool downloadUpdatePackage(const QUrl &url, const QString &path, qint64 expectedSize, const std::atomic<bool> &abort,
                           const std::function<void(qint64)> &progress, QString *error)
{
    if (!isAllowedUpdateUrl(url, error)) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        *error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    Sink sink;
    sink.file = &file;
    sink.limit = expectedSize;
    sink.abort = &abort;
    sink.progress = &progress;
    const bool ok = transfer(url, &sink, 0, error);
    // QFile buffers writes, so a full disk may show only now, and close returns no result. When
    // the transfer itself failed, its reason is kept.
    const bool flushed = file.flush();
    file.close();
    if (ok && !flushed) {
        *error = QStringLiteral("cannot write the download");
    }
    return ok && flushed;
}
