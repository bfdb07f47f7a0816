#pragma once
// Test helper: vsftpd with explicit TLS on 127.0.0.1:1231, serving a
// temporary folder to a local test account, with a test CA and a server
// certificate made at start. Needs root (the account and vsftpd's own
// privilege drop); available() says why not otherwise. Servers of several
// test processes take turns on the port through a lock file.
//
// Also a listener that accepts connections and never answers, for stalls.
// Used from a test's main thread.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace quillet::test
{

class FtpsTestServer
{
  public:
    enum class Certificate {
        Localhost, // names localhost and 127.0.0.1
        WrongName, // names another host only
    };
    struct Options {
        bool tls = true; // false: plain FTP, no TLS offered
        Certificate certificate = Certificate::Localhost;
    };

    static constexpr int kPort = 1231;
    static QString user() { return QStringLiteral("quilletota"); }
    static QString password() { return QStringLiteral("Ftps-Test-7q2"); }

    // False (and the reason) when the server cannot run here.
    static bool available(QString *why);

    FtpsTestServer();
    ~FtpsTestServer();
    FtpsTestServer(const FtpsTestServer &) = delete;
    FtpsTestServer &operator=(const FtpsTestServer &) = delete;

    bool start(const Options &options, QString *error);
    void stop();

    // The CA certificate that signed the server's certificate.
    QString caFile() const;
    // Writes a file under the served folder ("ipc/version.ini").
    bool putFile(const QString &relativePath, const QByteArray &content);
    // ftp://127.0.0.1:1231/<relativePath>
    static QString url(const QString &relativePath);

  private:
    bool makeCertificates(Certificate certificate, QString *error);
    bool ensureAccount(QString *error);

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    int lockFd_ = -1;
};

// A TCP listener on 127.0.0.1 (a free port) that never accepts: the kernel
// completes the connection, and the peer then waits for a greeting that
// never comes.
class StallingListener
{
  public:
    StallingListener();
    ~StallingListener();
    StallingListener(const StallingListener &) = delete;
    StallingListener &operator=(const StallingListener &) = delete;
    bool isListening() const { return fd_ >= 0; }
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

} // namespace quillet::test
