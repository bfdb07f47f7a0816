/*
 * Passes the public SDK calls on to the KNetSdkImpl singleton and keeps no SDK state of its own.
 * The object itself exists to carry sig_deviceSrched, which KNetSdkImpl emits through it.
 */
#include "knetsdk.h"

#include <QMutex>
#include <QMutexLocker>

#include "knetsdk_impl.h"

KNetSdk::KNetSdk()
{
    // A queued connection needs its argument types known to Qt's meta-type system, so this runs
    // before a caller can connect to the signal.
    camwire::registerSdkMetaTypes();
}

KNetSdk *KNetSdk::Instance()
{
    static QMutex mutex;
    static KNetSdk *self = nullptr;
    QMutexLocker lock(&mutex);
    if (self == nullptr)
        self = new KNetSdk();
    return self;
}

KRetError KNetSdk::init(const char *name, int maxConnNum, int autoReconnect, int reconnectInterval, int searchDedupMs,
                        int syncTimeOnConnect, unsigned heartbeatA, unsigned heartbeatB, int searchMask)
{
    return KNetSdkImpl::instance()->init(name, maxConnNum, autoReconnect, reconnectInterval, searchDedupMs,
                                         syncTimeOnConnect, heartbeatA, heartbeatB, searchMask);
}

KRetError KNetSdk::lanSearchOnce()
{
    return KNetSdkImpl::instance()->lanSearchOnce();
}

void KNetSdk::release()
{
    KNetSdkImpl::instance()->release();
}

bool KNetSdk::checkNpcap()
{
    return KNetSdkImpl::instance()->checkNpcap();
}

int KNetSdk::getMERPVersion()
{
    return KNetSdkImpl::instance()->getMERPVersion();
}
