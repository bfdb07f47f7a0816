#ifndef CAMWIRE_ONVIF_SEARCH_H
#define CAMWIRE_ONVIF_SEARCH_H
// WS-Discovery from one local IPv4 address: a probe pass multicasts the four
// Probe templates 300 ms apart to 239.255.255.250:3702 and reads the
// ProbeMatch answers that come back to the bound socket, reporting each
// camera once per pass.
//
// Thread: lives in the ONVIF manager's thread (created there, without
// parent); its socket, timer and slots all run in that thread.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include "camwire_global.h"
#include "onvif_device_info.h"

class QTimer;
class QUdpSocket;

class CAMWIRE_EXPORT OnvifSearch : public QObject
{
    Q_OBJECT

  public:
    static constexpr int kProbeIntervalMs = 300;
    static constexpr quint16 kDiscoveryPort = 3702;

    OnvifSearch();
    ~OnvifSearch() override;

    // Starts a probe pass from `localIp`; false when it is no IPv4 address or
    // the socket cannot be bound to it.
    bool search(const QString &localIp);

  public slots:
    // Send timer tick: sends the current template and moves to the next.
    void sendData();
    // Sends the current template to `address`, port 3702.
    void writeData(const QString &address);
    // Handles every pending datagram as it arrives.
    void readData();
    // Reads one answer and reports a camera not yet reported in this pass.
    void checkData(const QByteArray &datagram, const QString &sender);
    bool checkExist(const QString &onvifAddr) const;

  signals:
    void receiveDevice(const OnvifDeviceInfo &info);
    void receiveInfo(const QString &text);
    void receiveError(const QString &text);
    void receiveData(const QByteArray &datagram);
    void sendData(const QByteArray &datagram);

  private:
    bool bound_ = false;
    QString localIp_ = QStringLiteral("127.0.0.1");
    int templateNumber_ = 1;
    QTimer *sendTimer_;
    QUdpSocket *socket_;
    QList<OnvifDeviceInfo> foundDevices_;
};

#endif
