#ifndef IPCQUILLET_DEVICE_REGISTRY_H
#define IPCQUILLET_DEVICE_REGISTRY_H
// The program's one store of discovered cameras, keyed by serial number, and
// the parking place of cameras that left the network until the daemon worker
// has closed them. Every operation is static, atomic under one mutex and may
// be called from any thread; no operation calls into a device while holding
// the mutex, because device calls may wait on the network.

#include <QHash>
#include <QSet>
#include <QSharedPointer>
#include <QString>

#include "knet_device.h"

using DevicePtr = QSharedPointer<KNetDevice>;

class DeviceRegistry
{
  public:
    // The registered device, or null.
    static DevicePtr find(const QString &sn);
    // An implicitly shared copy of the whole table.
    static QHash<QString, DevicePtr> all();
    // Registers the device, replacing any device of the same serial number.
    static void insert(const QString &sn, const DevicePtr &device);
    static void remove(const QString &sn);
    // The distinct non-empty DeviceModel2 texts of the registered devices.
    static QSet<QString> models();

    // Retired devices are keyed by object identity: two handles to one
    // KNetDevice are one entry, two objects of one serial number are two.
    static void addRetired(const DevicePtr &device);
    static DevicePtr findRetired(const QString &sn);
    static void removeRetired(const DevicePtr &device);

    // What the device table shows: 17 for a null device; for a connected
    // TAVO-stream device the first chosen stream of a channel that is not
    // connected; else the command connection's status. Takes no lock.
    static KChannelStatus deviceStatus(const DevicePtr &device);

    // Tests only: empties both collections.
    static void clearForTest();
};

// "v1.2.3" -> "V01.02.03": a form that compares correctly as a plain string
// while every number is below 100. Numbers not read count as 0; an empty
// text gives a null string.
QString normalizeFirmwareVersion(const QString &version);

#endif
