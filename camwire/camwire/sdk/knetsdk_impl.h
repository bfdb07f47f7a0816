#ifndef CAMWIRE_KNETSDK_IMPL_H
#define CAMWIRE_KNETSDK_IMPL_H

// The SDK behind KNetSdk: starts and stops the protocol libraries, runs the
// search passes, merges the replies into one record per camera and routes
// the libraries' callbacks to the device objects they belong to.
//
// Device registry: every device object has a unique 64-bit id from a
// process-wide counter (DeviceAbstract::deviceId). That id, cast to a
// pointer value, is the user context handed to tavolink sessions and libmerc
// connections; callbacks look the device up by it. Ids are never reused, so a
// callback for a device that is gone finds nothing, even when a new device
// happens to live at the old object's address.

#include <atomic>
#include <cstdint>
#include <mutex>

#include <QHash>
#include <QObject>
#include <QSharedPointer>

#include "camwire_global.h"
#include "knetsdk_search_cache.h"
#include "knetsdk_startup.h"
#include "ksdk_types.h"

class DeviceAbstract;
class KNetSdk;
struct OnvifDeviceInfo;

class CAMWIRE_EXPORT KNetSdkImpl : public QObject
{
    Q_OBJECT

  public:
    // The singleton, created on first use under a static mutex and kept until
    // the process ends; it belongs to the thread that first used it.
    static KNetSdkImpl *instance();

    KRetError init(const char *name, int maxConnNum, int autoReconnect, int reconnectInterval, int searchDedupMs,
                   int syncTimeOnConnect, unsigned heartbeatA, unsigned heartbeatB, int searchMask);
    KRetError lanSearchOnce();
    void release();
    bool checkNpcap();
    int getMERPVersion();

    bool isInited() const { return inited.load(std::memory_order_acquire); }
    bool isSyncTimeOnConnect() const { return syncTimeOnConnect; }
    unsigned int getHeartbeatInterval() const { return heartbeatInterval; }
    unsigned int getHeartbeatCount() const { return heartbeatCount; }
    bool isNpcapAvailable() const { return npcapAvailable.load(std::memory_order_acquire); }
    int getSearchMask() const { return searchMask; }

    // Device registry, keyed by DeviceAbstract::deviceId(). Each call takes
    // the registry lock only for the lookup or update itself.
    void registerDevice(quint64 key, QSharedPointer<DeviceAbstract> device);
    void unregisterDevice(quint64 key);
    QSharedPointer<DeviceAbstract> findDevice(quint64 key) const;
    int registeredDeviceCount() const;

    // The user context handed to the libraries for a device id, and back.
    static void *userContextFor(quint64 key) { return reinterpret_cast<void *>(static_cast<quintptr>(key)); }
    static quint64 keyFromUserContext(const void *context)
    {
        return static_cast<quint64>(reinterpret_cast<quintptr>(context));
    }

    // The library calls made by init, release and the search pass. Tests swap
    // them to inject failures at each stage; the default set calls the real
    // libraries. Only while not initialised.
    void setStartupCalls(const KNetSdkStartupCalls &calls);
    void resetStartupCalls();

    // Search cache access, mainly for tools and tests.
    QList<KDevSrchUserData> cachedRecords() const;
    void clearSearchCache();
    // The millisecond tick used for seenTick and the purge; tests inject one.
    void setTickSource(KSearchCache::TickSource tick);

    // Search replies, as the library callbacks hand them on (public so that
    // tests can feed replies without a network).
    void handleTAVOSerchCallback(int kind, const char *body, int length, const void *address, int recordSize);
    void handleMERCSearchCallback(const void *address, const char *body, unsigned length, const void *addressCopy);

  public slots:
    // One ONVIF discovery result; runs in this object's thread.
    void onOnvifDeviceSearched(const OnvifDeviceInfo &info);

  private:
    KNetSdkImpl();
    ~KNetSdkImpl() override;

    void rollbackStartup(int stage);
    void connectOnvifOnce();
    void emitRecord(const KDevSrchUserData &record);

    std::atomic<bool> inited{false};
    std::atomic<bool> npcapAvailable{true};
    bool syncTimeOnConnect = false;
    unsigned int heartbeatInterval = 1;
    unsigned int heartbeatCount = 3;
    int searchDedupMs = 5;
    int searchMask = 0;
    // Guards the search cache. Search records are emitted while it is held.
    // std::mutex rather than QMutex: the same lock, and visible to the
    // thread sanitizer.
    mutable std::mutex mutex;
    KSearchCache searchCache;
    // Guards the registry only, so that a receiver of sig_deviceSrched that is
    // connected directly may create and register devices.
    mutable std::mutex registryMutex;
    QHash<quint64, QSharedPointer<DeviceAbstract>> deviceRegistry;

    KNetSdkStartupCalls calls;
    // The object whose signal carries the search records.
    KNetSdk *const facade;
    bool onvifConnected = false;
};

#endif
