// IPv4 text, the host's addresses, field checks and small blocking requests
// run on a local event loop.
#include "quihelper.h"

#include <QEventLoop>
#include <QFile>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QRegExp>
#include <QSaveFile>
#include <QTcpSocket>
#include <QTimer>

namespace
{

// An octet is 200 to 249, 250 to 255, or one or two digits after an optional 0 or 1, so 001 passes
// and 256 does not.
const QString &exactAddressPattern()
{
    static const QString pattern =
        QStringLiteral("((2[0-4]\\d|25[0-5]|[01]?\\d\\d?)\\.){3}(2[0-4]\\d|25[0-5]|[01]?\\d\\d?)");
    return pattern;
}

const QString &searchAddressPattern()
{
    static const QString pattern =
        QStringLiteral("((?:(?:25[0-5]|2[0-4]\\d|[01]?\\d?\\d)\\.){3}(?:25[0-5]|2[0-4]\\d|[01]?\\d?\\d))");
    return pattern;
}

// The reference is writable, so hold localAddressLock while touching the list.
QStringList &localAddressCache()
{
    static QStringList cache;
    return cache;
}

QMutex &localAddressLock()
{
    static QMutex lock;
    return lock;
}

} // namespace

bool QUIHelper::isIP(const QString &ip)
{
    // QRegExp keeps match state: one per call, so any thread may ask.
    QRegExp exact(exactAddressPattern());
    return exact.exactMatch(ip);
}

quint32 QUIHelper::ipv4StringToInt(const QString &ip)
{
    if (!isIP(ip)) {
        return 0;
    }
    const QStringList parts = ip.split(QLatin1Char('.'));
    quint32 value = 0;
    for (const QString &part : parts) {
        value = (value << 8) | (part.toUInt() & 0xFF);
    }
    return value;
}

QString QUIHelper::ipv4IntToString(quint32 ip)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg((ip >> 24) & 0xFF)
        .arg((ip >> 16) & 0xFF)
        .arg((ip >> 8) & 0xFF)
        .arg(ip & 0xFF);
}

// Cuts out the first stretch that looks like an IPv4 address and drops what surrounds it, such as
// scheme, port and path. Without a match the input comes back unchanged, so the result need not be
// an address.
QString QUIHelper::urlToIp(const QString &url)
{
    QRegExp search(searchAddressPattern());
    const int at = search.indexIn(url);
    return at < 0 ? url : url.mid(at, search.matchedLength());
}

QString QUIHelper::getIP(const QString &text)
{
    return urlToIp(text);
}

QStringList QUIHelper::getLocalIPs()
{
    // Held through the whole scan, so a second thread waits and then finds the cache filled; the
    // returned list is copied before the lock goes.
    QMutexLocker lock(&localAddressLock());
    QStringList &cache = localAddressCache();
    // A non-empty list is kept for the rest of the process. An empty one is not, so a call made
    // before the network is up scans again next time.
    if (!cache.isEmpty()) {
        return cache;
    }
    const QNetworkInterface::InterfaceFlags wanted = QNetworkInterface::IsUp | QNetworkInterface::IsRunning |
                                                     QNetworkInterface::CanBroadcast | QNetworkInterface::CanMulticast;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &netInterface : interfaces) {
        const QString name = netInterface.humanReadableName().toLower();
        if (name.startsWith(QLatin1String("vmware network adapter")) ||
            name.startsWith(QLatin1String("npcap loopback adapter"))) {
            continue;
        }
        // Exact comparison: an extra flag, such as loopback or point-to-point, rules an interface
        // out just as a missing one does.
        if (netInterface.flags() != wanted) {
            continue;
        }
        const QList<QNetworkAddressEntry> entries = netInterface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            const QHostAddress address = entry.ip();
            if (address.protocol() != QAbstractSocket::IPv4Protocol) {
                continue;
            }
            const QString text = address.toString();
            if (text != QLatin1String("127.0.0.1")) {
                cache << text;
            }
        }
    }
    return cache;
}

QString QUIHelper::getLocalIP()
{
    const QStringList addresses = getLocalIPs();
    for (const QString &address : addresses) {
        if (address.startsWith(QLatin1String("192"))) {
            return address;
        }
    }
    return QStringLiteral("127.0.0.1");
}

// The first space-separated piece holding value= decides, and its text between the first two
// double quotes is the result: value="abc"> splits into value=, abc and >, giving abc. Without a
// quote in that piece the result is empty, and later pieces are not tried.
QString QUIHelper::getNetIP(const QString &html)
{
    const QStringList pieces = html.split(QLatin1Char(' '));
    for (const QString &piece : pieces) {
        if (piece.contains(QLatin1String("value="))) {
            const QStringList quoted = piece.split(QLatin1Char('"'));
            return quoted.size() > 1 ? quoted.at(1) : QString();
        }
    }
    return QString();
}

QByteArray QUIHelper::getHtml(const QString &url, int timeout)
{
    QNetworkAccessManager manager;
    // The transfer timeout aborts a stalled request, which also emits finished, so the loop below
    // ends.
    manager.setTransferTimeout(timeout);
    QEventLoop loop;
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(url)));
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that had already finished would never quit the loop. While the loop runs, other
    // events of this thread are delivered too, so callers can be re-entered.
    if (!reply->isFinished()) {
        loop.exec();
    }
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

bool QUIHelper::download(const QString &url, const QString &fileName, int timeout)
{
    const QByteArray body = getHtml(url, timeout);
    if (body.isEmpty()) {
        return false;
    }
    // Written whole or not at all: a failed write leaves any earlier file
    // in place instead of half a download.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    if (file.write(body) != body.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Waits for whichever comes first, the connection or the timer, then lets the socket state decide.
// A refused connection does not quit the loop, so it takes the full timeout before the answer is
// false.
bool QUIHelper::ipLive(const QString &ip, int port, int timeout)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeout);

    QTcpSocket socket;
    QObject::connect(&socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    socket.connectToHost(ip, static_cast<quint16>(port));
    loop.exec();
    return socket.state() == QAbstractSocket::ConnectedState;
}

// Six pairs of upper-case hex digits joined by hyphens, as in 00-1A-2B-3C-4D-5E; lower case and
// colons do not match.
bool QUIHelper::isMac(const QString &mac)
{
    QRegExp pattern(QStringLiteral("^[A-F0-9]{2}(-[A-F0-9]{2}){5}$"));
    return pattern.exactMatch(mac);
}

bool QUIHelper::isEmail(const QString &email)
{
    return email.contains(QLatin1Char('@')) && email.contains(QLatin1String(".com"));
}

bool QUIHelper::isTel(const QString &tel)
{
    if (tel.length() != 11) {
        return false;
    }
    return tel.startsWith(QLatin1String("13")) || tel.startsWith(QLatin1String("14")) ||
           tel.startsWith(QLatin1String("15")) || tel.startsWith(QLatin1String("18"));
}
