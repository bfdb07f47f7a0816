#pragma once
// libcurl transfers from the firmware server: FTP with TLS required on the
// control and the data connection, the peer's certificate and name verified,
// the server account attached only to FTP URLs on the configured host.
//
// Threads: the firmware-server client's service thread runs the transfers;
// the abort flag may be set from any thread.
#include <QByteArray>
#include <QString>

#include <curl/curl.h>

#include <atomic>
#include <cstdio>

struct FirmwareServerConfig {
    QString host; // no default: nothing is fetched without one
    QString user;
    QString password;
    QString caFile; // empty: the system's trust store
    int port = 1231;
    int connectTimeoutSec = 5; // connection phase, login included
    int lowSpeedTimeSec = 5;   // abort below 1 byte/s for this long
    int indexTotalTimeoutSec = 20;

    // Host and account from the program's account settings.
    static FirmwareServerConfig fromSettings();
    // ftp://host:port/ipc/version.ini
    QString indexUrl() const;
};

// True for an ftp:// or ftps:// URL whose host is the configured one; only
// such URLs are fetched and given the account.
bool isFirmwareServerUrl(const QString &url, const QString &host);
// The URL without user information, for logs.
QString firmwareUrlForLog(const QString &url);
// True for the response codes of a finished transfer: 200, 206, 226.
bool isTransferDoneCode(long code);

// Opens (truncating) a file for a download, owner-only. Null on failure.
FILE *openDownloadFile(const QString &path);

// Sets the options every transfer shares on a fresh easy handle: URL, TLS
// required and verified, FTP only (also after a redirection), extended
// passive mode, low-speed abort, the write target and, for URLs of the
// configured host, the account.
void configureFirmwareTransfer(CURL *easy, const FirmwareServerConfig &config, const QString &url, FILE *file);

// One blocking download into `path`. The abort flag, when set, ends the
// transfer at the next progress report. A failed transfer leaves the
// partial file.
bool downloadSingleFile(const FirmwareServerConfig &config, const QString &url, const QString &path,
                        long connectTimeoutSec, long totalTimeoutSec, const std::atomic<bool> *abort);
