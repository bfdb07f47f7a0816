#ifndef CAMWIRE_NETWORKMONITOR_H
#define CAMWIRE_NETWORKMONITOR_H

// The host's network adapters and a watch of their changes. The adapter list
// and the change events follow the network namespace of the thread that
// creates the monitor.

#include <memory>

#include <QPair>
#include <QString>
#include <QVector>

// One network adapter.
struct NetAdapter {
    int kind = 0; // 0 Ethernet, 1 IEEE 802.11
    QString name; // interface name, also the name given to merc_ldrp
    QString description;
    unsigned int macLength = 0;
    unsigned char mac[8] = {};
    QVector<QPair<QString, QString>> addresses; // (IPv4 address, mask), in the system's order
    QVector<QPair<QString, QString>> gateways;  // (gateway, mask)
};

class NetworkMonitor
{
  public:
    // Called with immediately = false on the watch's thread after every
    // burst of adapter or address changes.
    using ChangeCallback = void (*)(bool immediately);

    explicit NetworkMonitor(ChangeCallback callback);
    ~NetworkMonitor();
    NetworkMonitor(const NetworkMonitor &) = delete;
    NetworkMonitor &operator=(const NetworkMonitor &) = delete;

    // The connected adapters (up, with a carrier), each with every IPv4
    // address it has, or with ("0.0.0.0", "0.0.0.0") when it has none: 0, or
    // -1 when the system refuses the query. The vector is cleared first.
    int getNetworkConnections(QVector<NetAdapter> &adapters);

    // False when change events could not be subscribed to; the monitor then
    // only answers getNetworkConnections.
    bool watching() const;

  private:
    struct Watch;
    std::unique_ptr<Watch> watch_;
};

#endif
