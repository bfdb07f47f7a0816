/*
 * Runs a real vsftpd on loopback for a test, and offers a bare listener that leaves its clients
 * waiting. start() takes a lock file shared by test processes, prepares the folders, the login
 * account and new certificates, writes the configuration, launches the daemon and returns once the
 * port accepts a connection. stop() ends the daemon first and gives up the lock last, so that the
 * next holder finds the port free. Served files live in the object's temporary folder, so they can
 * be placed before start() and survive a restart of the same object.
 */
#include "ftps_test_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quillet::test
{
namespace
{
const char kVsftpd[] = "/usr/sbin/vsftpd";
// The name carries the number of kPort, because the lock guards that port. The file stays behind
// after use; only the lock on it is dropped.
const char kLockFile[] = "/tmp/quillet-ftps-test-1231.lock";

// Runs a helper program to its end and succeeds only on a normal exit with code 0. It allows 10
// seconds to start and 60 to finish, and on failure puts the program's standard error into the
// message. error must not be null.
bool run(const QString &program, const QStringList &arguments, QString *error, const QByteArray &input = {})
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        *error = program + QStringLiteral(" cannot be started");
        return false;
    }
    if (!input.isEmpty()) {
        process.write(input);
    }
    // Sends end of file once the input is written. A program that reads standard input to its end,
    // as chpasswd does, would otherwise wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    return true;
}

// Replaces any former content. A short write counts as failure, because write() returns the number
// of bytes taken, or -1.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Probes the port with a full connection that is closed at once. A loopback port without a
// listener refuses immediately, so the callers can poll it in short steps.
bool portAnswers(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}
} // namespace

// Checks in order and reports only the first obstacle; why is written only when the result is
// false.
bool FtpsTestServer::available(QString *why)
{
    if (::geteuid() != 0) {
        *why = QStringLiteral("needs root (test account and vsftpd)");
        return false;
    }
    if (!QFileInfo(QString::fromLatin1(kVsftpd)).isExecutable()) {
        *why = QStringLiteral("vsftpd is not installed");
        return false;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()) {
        *why = QStringLiteral("openssl is not installed");
        return false;
    }
    return true;
}

FtpsTestServer::FtpsTestServer() = default;

// The daemon must be gone before dir_ is destroyed, since its configuration, certificates and
// served root lie in that folder. Members are destroyed after this body, which gives that order.
FtpsTestServer::~FtpsTestServer()
{
    stop();
}

// The path is fixed, but the file exists only after start() has made the certificates, which it
// does for plain FTP too.
QString FtpsTestServer::caFile() const
{
    return dir_.filePath(QStringLiteral("ca.pem"));
}

// The path is relative to the served root, because the login is confined there. It is inserted as
// given, so characters that a URL must escape have to arrive escaped, and the account's name and
// password are not part of the result.
QString FtpsTestServer::url(const QString &relativePath)
{
    return QStringLiteral("ftp://127.0.0.1:%1/%2").arg(kPort).arg(relativePath);
}

bool FtpsTestServer::putFile(const QString &relativePath, const QByteArray &content)
{
    // Creates missing folders, including the root itself, so this also works before start().
    const QString path = QDir(dir_.filePath(QStringLiteral("root"))).filePath(relativePath);
    QDir().mkpath(QFileInfo(path).path());
    if (!writeFile(path, content)) {
        return false;
    }
    // The test runs as root while the daemon reads as the test account, so the file becomes 0644
    // and the folder that directly holds it 0755, whatever the umask was.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(QFileInfo(path).path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                      QFile::ExeOther);
    return true;
}

// Makes a throwaway CA, then a server key with a signing request, then the certificate the CA
// signs. Each step reads files of the one before, so the && chain stops at the first failure and
// leaves that step's message in error.
bool FtpsTestServer::makeCertificates(Certificate certificate, QString *error)
{
    const QString dir = dir_.path();
    auto path = [&dir](const char *name) { return QDir(dir).filePath(QLatin1String(name)); };
    // Both choices are signed by the same kind of CA and differ only in the names, so a client
    // that trusts caFile() can have its host name check tested alone.
    const bool localhost = certificate == Certificate::Localhost;
    const QString name = localhost ? QStringLiteral("localhost") : QStringLiteral("other.invalid");
    const QString altNames =
        localhost ? QStringLiteral("DNS:localhost,IP:127.0.0.1") : QStringLiteral("DNS:other.invalid");
    if (!writeFile(path("server.ext"), QStringLiteral("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
                                                      "subjectAltName=%1\n")
                                           .arg(altNames)
                                           .toLatin1())) {
        *error = QStringLiteral("cannot write server.ext");
        return false;
    }
    const QString openssl = QStringLiteral("openssl");
    return run(openssl,
               {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Quillet Test CA",
                "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
                "-keyout", path("ca.key"), "-out", path("ca.pem")},
               error) &&
           run(openssl,
               {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + name, "-keyout", path("key.pem"), "-out",
                path("server.csr")},
               error) &&
           run(openssl,
               {"x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"), "-CAkey", path("ca.key"),
                "-CAcreateserial", "-days", "2", "-extfile", path("server.ext"), "-out", path("cert.pem")},
               error);
}

bool FtpsTestServer::ensureAccount(QString *error)
{
    QString ignored;
    // The exit status of id tells whether the account exists. A missing account is expected here,
    // so its message is discarded.
    if (!run(QStringLiteral("id"), {"-u", user()}, &ignored)) {
        if (!run(QStringLiteral("useradd"), {"-M", "-d", "/", "-s", "/bin/bash", "-c", "IPCQuillet FTPS test", user()},
                 error)) {
            return false;
        }
    }
    // vsftpd enters the home folder before the served root.
    if (!run(QStringLiteral("usermod"), {"-d", "/", user()}, error)) {
        return false;
    }
    // Set on every start, so an account left by an earlier run gets the known password too.
    // chpasswd reads "user:password" lines from standard input.
    return run(QStringLiteral("chpasswd"), {}, error, (user() + ":" + password() + "\n").toLatin1());
}

bool FtpsTestServer::start(const Options &options, QString *error)
{
    // Also drops a lock this object still holds. flock() treats a second open of the file as a
    // rival even within one process, so a restart would otherwise wait for itself.
    stop();
    if (!dir_.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    // One server (and one change of the test account) at a time across
    // test processes.
    lockFd_ = ::open(kLockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Blocks without a time limit until the holder closes its descriptor. O_CLOEXEC keeps the
    // descriptor out of vsftpd, which would otherwise hold the lock on after stop() closes it
    // here.
    if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX) != 0) {
        *error = QStringLiteral("cannot take the port lock");
        stop();
        return false;
    }
    const QString root = dir_.filePath(QStringLiteral("root"));
    const QString empty = dir_.filePath(QStringLiteral("empty"));
    QDir().mkpath(root);
    QDir().mkpath(empty);
    // This is 0755. QTemporaryDir makes its folder for the owner only, so the test account could
    // not reach the served root inside it.
    const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QFile::setPermissions(dir_.path(), open);
    QFile::setPermissions(root, open);
    QFile::setPermissions(empty, open);
    if (!ensureAccount(error) || !makeCertificates(options.certificate, error)) {
        return false;
    }
    // Passive data ports lie above the kernel's ephemeral range (32768-60999), so
    // that no other loopback connection on the machine holds one.
    QString config = QStringLiteral("listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=%1\n"
                                    "background=NO\nanonymous_enable=NO\nlocal_enable=YES\nwrite_enable=NO\n"
                                    "local_root=%2\nchroot_local_user=YES\nallow_writeable_chroot=YES\n"
                                    "secure_chroot_dir=%3\npam_service_name=vsftpd\npasv_enable=YES\n"
                                    "pasv_address=127.0.0.1\npasv_min_port=61100\npasv_max_port=61199\n"
                                    "connect_from_port_20=NO\nseccomp_sandbox=NO\nisolate=NO\n"
                                    "isolate_network=NO\nuserlist_enable=NO\n")
                         .arg(kPort)
                         .arg(root, empty);
    if (options.tls) {
        config += QStringLiteral("ssl_enable=YES\nrsa_cert_file=%1\nrsa_private_key_file=%2\n"
                                 "force_local_logins_ssl=YES\nforce_local_data_ssl=YES\nssl_tlsv1=NO\n"
                                 "ssl_sslv2=NO\nssl_sslv3=NO\nssl_ciphers=HIGH\n")
                      .arg(dir_.filePath(QStringLiteral("cert.pem")), dir_.filePath(QStringLiteral("key.pem")));
    } else {
        config += QStringLiteral("ssl_enable=NO\n");
    }
    const QString configPath = dir_.filePath(QStringLiteral("vsftpd.conf"));
    if (!writeFile(configPath, config.toUtf8())) {
        *error = QStringLiteral("cannot write the server configuration");
        return false;
    }

    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(QString::fromLatin1(kVsftpd), {configPath});
    if (!process_->waitForStarted(10000)) {
        *error = QStringLiteral("vsftpd cannot be started");
        stop();
        return false;
    }
    // A started process is not yet a listening one, so poll every 20 ms, for about 10 seconds at
    // most, before a test may connect.
    QElapsedTimer timer;
    timer.start();
    while (!portAnswers(kPort)) {
        if (process_->state() != QProcess::Running || timer.elapsed() > 10000) {
            *error = QStringLiteral("vsftpd does not listen: ") + QString::fromLocal8Bit(process_->readAll());
            stop();
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

// Can be called at any time and repeatedly: a null process_ and a lockFd_ of -1 mean there is
// nothing to do. The daemon gets 5 seconds to end by itself before it is killed.
void FtpsTestServer::stop()
{
    if (process_) {
        process_->terminate();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
        process_.reset();
        // Wait until the port is free for the next server.
        QElapsedTimer timer;
        timer.start();
        while (portAnswers(kPort) && timer.elapsed() < 5000) {
            QThread::msleep(20);
        }
    }
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

// The port in the zeroed address is 0, so the kernel picks a free one and getsockname() reads it
// back. If any step fails, fd_ is -1 and port_ stays 0, which isListening() reports as false.
StallingListener::StallingListener()
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    port_ = ntohs(address.sin_port);
}

StallingListener::~StallingListener()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

} // namespace quillet::test
