/*
 * Sets up and runs libcurl transfers from the firmware server over FTP with TLS. The set-up is
 * separate from the blocking single download, which adds its own time limits and abort callback to
 * the handle. The host check decides both whether a single download may start and whether the
 * account is given to a handle. A download counts as good only if the transfer, the server's reply
 * code and the closing of the file all succeed.
 */
#include "firmware_transfer.h"

#include "account_settings.h"

#include "Logger.h"

#include <QFile>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

LOG_CATEGORY("main")

namespace
{
// libcurl calls this during the transfer, and a non-zero result ends it with an error. Without a
// flag the transfer cannot be aborted this way.
int abortOnFlag(void *clientp, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *abort = static_cast<const std::atomic<bool> *>(clientp);
    return abort != nullptr && abort->load() ? 1 : 0;
}
} // namespace

FirmwareServerConfig FirmwareServerConfig::fromSettings()
{
    // Fields not set here keep the defaults of the struct.
    FirmwareServerConfig config;
    config.host = AccountSettings::firmwareServerHost();
    config.user = AccountSettings::firmwareServerUser();
    config.password = AccountSettings::firmwareServerPassword();
    return config;
}

QString FirmwareServerConfig::indexUrl() const
{
    // The account is left out of the address; it is set on the handle instead.
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(host);
    url.setPort(port);
    url.setPath(QStringLiteral("/ipc/version.ini"));
    return url.toString(QUrl::FullyEncoded);
}

bool isFirmwareServerUrl(const QString &url, const QString &host)
{
    const QUrl parsed(url, QUrl::StrictMode);
    // An empty configured host has to be refused here, or it would equal the empty host of a URL
    // that names none.
    if (!parsed.isValid() || host.isEmpty()) {
        return false;
    }
    const QString scheme = parsed.scheme().toLower();
    if (scheme != QLatin1String("ftp") && scheme != QLatin1String("ftps")) {
        return false;
    }
    // The whole host must match, ignoring case: "fw" accepts "FW" but not "fw.other". The port is
    // not compared.
    return parsed.host().compare(host, Qt::CaseInsensitive) == 0;
}

QString firmwareUrlForLog(const QString &url)
{
    QUrl parsed(url);
    if (!parsed.isValid()) {
        // In text that cannot be parsed, the account part cannot be found and cut out, so none of
        // it is logged.
        return QStringLiteral("<unreadable url>");
    }
    return parsed.toString(QUrl::RemoveUserInfo);
}

bool isTransferDoneCode(long code)
{
    return code == 200 || code == 206 || code == 226;
}

FILE *openDownloadFile(const QString &path)
{
    // The mode applies only when the file is created; an existing one is emptied and keeps its
    // permissions. O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return nullptr;
    }
    FILE *file = ::fdopen(fd, "wb");
    // A failed fdopen leaves the descriptor open, so it is closed here.
    if (file == nullptr) {
        ::close(fd);
    }
    return file;
}

void configureFirmwareTransfer(CURL *easy, const FirmwareServerConfig &config, const QString &url, FILE *file)
{
    // libcurl copies string options, so the temporary byte arrays here and below may go away after
    // each call.
    curl_easy_setopt(easy, CURLOPT_URL, url.toUtf8().constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "ftp,ftps");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    // Demands TLS for control and data connections even with a plain "ftp" address; the transfer
    // fails if the server does not offer it.
    curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(easy, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!config.caFile.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, QFile::encodeName(config.caFile).constData());
    }
    curl_easy_setopt(easy, CURLOPT_FTP_USE_EPSV, 1L);
    // Keeps libcurl from using signals for timeouts, which matters when transfers run outside the
    // main thread.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Together with the next option this ends a stalled transfer: less than 1 byte per second for
    // lowSpeedTimeSec seconds.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(config.lowSpeedTimeSec));
    // Progress callbacks run only with this at 0, and the abort check depends on them.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    // With no write function set, libcurl writes the data to this FILE itself, so it must stay
    // open until the transfer ends.
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, file);
    if (isFirmwareServerUrl(url, config.host)) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, config.user.toUtf8().constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, config.password.toUtf8().constData());
    }
}

bool downloadSingleFile(const FirmwareServerConfig &config, const QString &url, const QString &path,
                        long connectTimeoutSec, long totalTimeoutSec, const std::atomic<bool> *abort)
{
    // Limits below 1 are refused because libcurl reads 0 as its default connect limit and as no
    // total limit.
    if (url.isEmpty() || path.isEmpty() || connectTimeoutSec < 1 || totalTimeoutSec < 1) {
        LOG_ERROR("(fmolugd) download file [%s:%s:%ld:%ld] fail", qUtf8Printable(firmwareUrlForLog(url)),
                  qUtf8Printable(path), connectTimeoutSec, totalTimeoutSec);
        return false;
    }
    // Comes before the file is opened, so a refused URL does not empty an existing file at the
    // path.
    if (!isFirmwareServerUrl(url, config.host)) {
        LOG_ERROR("(fmolugd) %s is not on the firmware server, skipped", qUtf8Printable(firmwareUrlForLog(url)));
        return false;
    }
    FILE *file = openDownloadFile(path);
    if (file == nullptr) {
        LOG_ERROR("(fmolugd) open file [%s] err", qUtf8Printable(path));
        return false;
    }
    CURL *easy = curl_easy_init();
    if (easy == nullptr) {
        std::fclose(file);
        LOG_ERROR("(fmolugd) curl easy init err");
        return false;
    }
    configureFirmwareTransfer(easy, config, url, file);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, connectTimeoutSec);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, totalTimeoutSec);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &abortOnFlag);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool> *>(abort));

    bool ok = false;
    const CURLcode result = curl_easy_perform(easy);
    if (result != CURLE_OK) {
        LOG_ERROR("(fmolugd) curl easy perform err %s", curl_easy_strerror(result));
    } else {
        long code = 0;
        const CURLcode info = curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        ok = info == CURLE_OK && isTransferDoneCode(code);
        if (!ok) {
            LOG_ERROR("(fmolugd) curl easy getinfo err [%s:%ld]", curl_easy_strerror(result), code);
        }
    }
    curl_easy_cleanup(easy);
    // Closing flushes buffered data, so a full disk may show up only here. A failed download
    // leaves its file behind, and the caller must go by the result.
    if (std::fclose(file) != 0) {
        ok = false;
    }
    return ok;
}
