/*
 * Sends WS-Discovery probes from one local address and turns the answers into device reports.
 * search binds the socket, sends the first template and starts the timer, whose ticks send the
 * remaining ones. Answers arrive through readyRead, pass from readData to checkData, and are
 * reported if their device address is new in this pass. The list of found devices and the template
 * number are reset by each new pass, while the socket stays bound for as long as the local address
 * is the same.
 */
#include "onvif_search.h"

#include <QNetworkInterface>
#include <QTimer>
#include <QUdpSocket>

#include "onvif_query.h"
#include "onvif_text.h"

namespace
{
const char *const kMulticastGroup = "239.255.255.250";
constexpr int kTemplateCount = 4;

QString templatePath(int number)
{
    return QStringLiteral("%1SearchDevice%2.xml").arg(QLatin1String(kOnvifTemplateDir)).arg(number);
}

// The interface that holds `address`, so that probes leave through it even
// when several adapters could route the group.
QNetworkInterface interfaceHolding(const QHostAddress &address)
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &candidate : interfaces) {
        const QList<QNetworkAddressEntry> entries = candidate.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.ip() == address)
                return candidate;
        }
    }
    return QNetworkInterface();
}
} // namespace

OnvifSearch::OnvifSearch() : sendTimer_(new QTimer(this)), socket_(new QUdpSocket(this))
{
    sendTimer_->setInterval(kProbeIntervalMs);
    // sendData names both this slot and a signal with an argument; the empty qOverload picks the
    // slot.
    connect(sendTimer_, &QTimer::timeout, this, qOverload<>(&OnvifSearch::sendData));
    connect(socket_, &QUdpSocket::readyRead, this, &OnvifSearch::readData);
}

OnvifSearch::~OnvifSearch() = default;

bool OnvifSearch::search(const QString &localIp)
{
    // Ends a pass that is still running, even when the new address is then refused.
    sendTimer_->stop();
    foundDevices_.clear();
    if (!isIPv4(localIp))
        return false;
    if (localIp != localIp_)
        bound_ = false;
    if (!bound_) {
        localIp_ = localIp;
        // Closes the socket so that it can be bound again, as it may still hold the previous
        // address.
        socket_->abort();
        const QHostAddress address(localIp);
        // Port 0 lets the system pick a free port; answers return to it. After a failure bound_
        // stays false, so the next search tries again.
        bound_ = socket_->bind(address, 0, QUdpSocket::ShareAddress);
        if (!bound_) {
            emit receiveError(QStringLiteral("绑定组播 -> 失败: %1").arg(socket_->errorString()));
            return false;
        }
        socket_->setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
        // Has to follow the bind, since Qt sets the multicast interface only on a bound socket.
        const QNetworkInterface holder = interfaceHolding(address);
        if (holder.isValid())
            socket_->setMulticastInterface(holder);
    }
    templateNumber_ = 1;
    writeData(QLatin1String(kMulticastGroup));
    templateNumber_ = 2;
    // Started once the first probe is out, so the next ones follow it by a
    // whole interval even when this thread was held up while sending it.
    sendTimer_->start();
    return true;
}

// search has already sent template 1 and set the number to 2, so the ticks send 2, 3 and 4, about
// 300, 600 and 900 ms after the start. The tick that sends 4 stops the timer.
void OnvifSearch::sendData()
{
    writeData(QLatin1String(kMulticastGroup));
    if (templateNumber_ >= kTemplateCount) {
        sendTimer_->stop();
        return;
    }
    ++templateNumber_;
}

void OnvifSearch::writeData(const QString &address)
{
    // An unreadable or empty template is skipped without an error, and the pass goes on to the
    // next number.
    const QByteArray probe = readTemplate(templatePath(templateNumber_));
    if (probe.isEmpty())
        return;
    QString text = QString::fromUtf8(probe);
    // The UUID is created once per probe, so every "%1" in a template gets the same one, while
    // each probe has its own.
    text.replace(QLatin1String("%1"), createUuid());
    const QByteArray bytes = text.toUtf8();
    socket_->writeDatagram(bytes, QHostAddress(address), kDiscoveryPort);
    emit sendData(bytes);
}

void OnvifSearch::readData()
{
    // Drains the socket completely, because Qt does not signal readyRead again while a datagram is
    // left unread.
    while (socket_->hasPendingDatagrams()) {
        const qint64 size = socket_->pendingDatagramSize();
        QByteArray datagram(static_cast<int>(qMax<qint64>(size, 0)), '\0');
        QHostAddress sender;
        const qint64 read = socket_->readDatagram(datagram.data(), datagram.size(), &sender);
        if (read < 0)
            continue;
        // Cuts the buffer to the bytes really read, so that no zero padding reaches the parser.
        datagram.resize(static_cast<int>(read));
        checkData(datagram, sender.toString());
        emit receiveData(datagram);
    }
}

void OnvifSearch::checkData(const QByteArray &datagram, const QString &sender)
{
    OnvifQuery query;
    if (!query.setData(datagram, QString()))
        return;
    OnvifDeviceInfo info;
    query.getProbeMatch(info, sender);
    // A camera may answer each of the four probes; the address comparison lets only the first
    // answer through.
    if (info.onvifAddr.isEmpty() || checkExist(info.onvifAddr))
        return;
    foundDevices_.append(info);
    emit receiveDevice(info);
    emit receiveInfo(QStringLiteral("发现设备 -> %1").arg(info.onvifAddr));
}

bool OnvifSearch::checkExist(const QString &onvifAddr) const
{
    for (const OnvifDeviceInfo &info : foundDevices_) {
        if (info.onvifAddr == onvifAddr)
            return true;
    }
    return false;
}
