#ifndef IPCQUILLET_DEVICE_LIBRARY_H
#define IPCQUILLET_DEVICE_LIBRARY_H
// The calls the NetSDK and search workers make on the device library as a
// whole, behind an interface so that tests can put a scripted search source
// in its place. sdk() forwards to KNetSdk. Called from the NetSDK worker's
// thread (start and release) and the search worker's thread (search passes);
// sig_deviceSrched is emitted on library threads: connect it queued.

#include <QObject>

#include "ksdk_types.h"

class DeviceLibrary : public QObject
{
    Q_OBJECT

  public:
    // The real device library (KNetSdk), created on first use.
    static DeviceLibrary *sdk();

    using QObject::QObject;

    virtual bool checkNpcap() = 0;
    virtual KRetError init(const char *name, int maxConnNum, int autoReconnect, int reconnectInterval,
                           int searchDedupMs, int syncTimeOnConnect, unsigned heartbeatA, unsigned heartbeatB,
                           int searchMask) = 0;
    virtual void release() = 0;
    virtual KRetError lanSearchOnce() = 0;
    virtual int getMERPVersion() = 0;

  signals:
    void sig_deviceSrched(const KDevSrchUserData &record);
};

#endif
