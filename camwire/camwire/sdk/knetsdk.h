#ifndef CAMWIRE_KNETSDK_H
#define CAMWIRE_KNETSDK_H

// camwire's entry point for the library as a whole: start-up and release of
// the device SDK, LAN search passes, and the discovered cameras through
// sig_deviceSrched. Every call forwards to KNetSdkImpl.
//
// The SDK's network monitor runs a Qt event loop in its own thread, so a
// QCoreApplication must exist before init.

#include <QObject>

#include "camwire_global.h"
#include "ksdk_types.h"

class CAMWIRE_EXPORT KNetSdk : public QObject
{
    Q_OBJECT

  public:
    // The singleton, created on first call and kept until the process ends.
    static KNetSdk *Instance();

    // Starts libmerc, the network monitor with merc_ldrp, and tavolink with
    // its LAN service. 0 on success, 12 when already started, 2 for a
    // maxConnNum below 1, 1 when a library fails to start (what was started
    // is stopped again).
    KRetError init(const char *name, int maxConnNum, int autoReconnect, int reconnectInterval, int searchDedupMs,
                   int syncTimeOnConnect, unsigned heartbeatA, unsigned heartbeatB, int searchMask);
    // One search pass; replies arrive later through sig_deviceSrched. 13 before init.
    KRetError lanSearchOnce();
    void release();
    // Whether raw Ethernet capture can be used; when not, the next init starts
    // the LAN services without their raw-Ethernet transports.
    bool checkNpcap();
    // The MERC protocol version libmerc speaks; usable before init.
    int getMERPVersion();

  signals:
    // A new or changed search record. Emitted on library threads: connect
    // with a queued connection.
    void sig_deviceSrched(const KDevSrchUserData &record);

  private:
    KNetSdk();
};

#endif
