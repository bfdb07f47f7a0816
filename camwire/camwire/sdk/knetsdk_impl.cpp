/*
 * Starts and stops libmerc, the network monitor and tavolink, keeps the registry in which library
 * callbacks find their device, and merges LAN search replies into one cache. init brings the
 * libraries up in a fixed order and sets the inited flag last; release clears it before stopping
 * them. Replies from tavolink, merc_ldrp and ONVIF each become a record, which is merged into
 * searchCache and, unless dropped, emitted through the KNetSdk facade. The cache is guarded by
 * mutex and the device registry by registryMutex, and no method here takes both. Library calls go
 * through the replaceable table in calls.
 */
#include "knetsdk_impl.h"

#include <QMetaObject>

#include "camwire_log.h"
#include "device_abstract.h"
#include "kmessage_parse.h"
#include "knetsdk.h"
#include "knetsdk_callbacks.h"
#include "merc.h"
#include "onvifmanager.h"

namespace
{

constexpr int kSearchMaskLdrpSniffer = 0x4;
constexpr int kSearchMaskOnvif = 0x8000;

// The LDRP service is the one left out when raw Ethernet capture cannot be used; broadcast and
// multicast remain.
constexpr unsigned kLanServiceAll = TAV_LAN_SRV_BROADCAST | TAV_LAN_SRV_MULTICAST | TAV_LAN_SRV_LDRP;
constexpr unsigned kLanServiceUdp = TAV_LAN_SRV_BROADCAST | TAV_LAN_SRV_MULTICAST;

// Roll-back stages of start-up: how far it got before a library failed.
enum StartupStage {
    // Each stage names the step that failed, so only the steps before it need undoing. The numbers
    // must follow the start order, because rollbackStartup compares them with >=.
    StageMercInit = 1,
    StageMonitor = 2,
    StageTavoInit = 3,
    StageLanService = 4,
};

} // namespace

KNetSdkImpl *KNetSdkImpl::instance()
{
    static std::mutex instanceMutex;
    static KNetSdkImpl *self = nullptr;
    std::lock_guard<std::mutex> lock(instanceMutex);
    if (self == nullptr)
        self = new KNetSdkImpl();
    return self;
}

// Building this object creates the facade while instanceMutex is held. The KNetSdk constructor
// must therefore not call KNetSdkImpl::instance(), which would lock that mutex again on the same
// thread.
KNetSdkImpl::KNetSdkImpl() : calls(KNetSdkStartupCalls::defaults()), facade(KNetSdk::Instance()) {}

// The singleton lives until the process ends; its destruction does not
// release the libraries.
KNetSdkImpl::~KNetSdkImpl() = default;

void KNetSdkImpl::setStartupCalls(const KNetSdkStartupCalls &replacement)
{
    // A change is ignored while the SDK is up, so the libraries are released through the same
    // calls that started them.
    if (isInited())
        return;
    const KNetSdkStartupCalls real = KNetSdkStartupCalls::defaults();
    // The whole table is replaced first and the gaps are filled afterwards. A replacement that
    // sets only mercInit thus changes that call and leaves the others real, also when an earlier
    // replacement had set them.
    calls = replacement;
    // Calls left empty keep their real behaviour.
    if (!calls.mercInit)
        calls.mercInit = real.mercInit;
    if (!calls.mercRelease)
        calls.mercRelease = real.mercRelease;
    if (!calls.mercGetVersion)
        calls.mercGetVersion = real.mercGetVersion;
    if (!calls.monitorStart)
        calls.monitorStart = real.monitorStart;
    if (!calls.monitorStop)
        calls.monitorStop = real.monitorStop;
    if (!calls.tavoInit)
        calls.tavoInit = real.tavoInit;
    if (!calls.tavoStartLanService)
        calls.tavoStartLanService = real.tavoStartLanService;
    if (!calls.tavoRelease)
        calls.tavoRelease = real.tavoRelease;
    if (!calls.tavoLanSearchOnce)
        calls.tavoLanSearchOnce = real.tavoLanSearchOnce;
    if (!calls.ldrpSearch)
        calls.ldrpSearch = real.ldrpSearch;
    if (!calls.rawCaptureUsable)
        calls.rawCaptureUsable = real.rawCaptureUsable;
    if (!calls.onvifSearch)
        calls.onvifSearch = real.onvifSearch;
}

void KNetSdkImpl::resetStartupCalls()
{
    if (isInited())
        return;
    calls = KNetSdkStartupCalls::defaults();
}

KRetError KNetSdkImpl::init(const char *name, int maxConnNum, int autoReconnect, int reconnectInterval, int dedupMs,
                            int syncTime, unsigned heartbeatA, unsigned heartbeatB, int mask)
{
    // Both refusals come before any setting is stored, so a rejected call leaves a running SDK and
    // its settings as they were.
    if (isInited()) {
        CW_LOG_WARNING("(kntsdkipl)sdk has inited");
        return RetAlreadyInited;
    }
    if (maxConnNum < 1) {
        CW_LOG_ERROR("(kntsdkipl)max_conn_num %d", maxConnNum);
        return RetInvalidParam;
    }

    searchDedupMs = dedupMs;
    syncTimeOnConnect = syncTime != 0;
    heartbeatInterval = heartbeatA;
    heartbeatCount = heartbeatB;
    searchMask = mask;
    {
        // The cache has its own lock because search handlers on other threads use it; the plain
        // settings above are written without one.
        std::lock_guard<std::mutex> lock(mutex);
        searchCache.setDedupMs(dedupMs);
    }

    const merc_init_param_s mercParam = knetsdk_callbacks::mercInitParam();
    int rc = calls.mercInit(&mercParam);
    if (rc != MERC_RET_OK) {
        CW_LOG_ERROR("(kntsdkipl)mc net init err %d", rc);
        rollbackStartup(StageMercInit);
        return RetFailed;
    }

    connectOnvifOnce();

    // The answer is taken once, so the monitor and tavolink's LAN service agree on whether raw
    // Ethernet is used.
    const bool rawUsable = isNpcapAvailable();
    // Only the sniffer bit is removed, and searchMask itself keeps it. With mask 0x8004 and no raw
    // capture, the monitor gets 0x8000.
    const int monitorMask = rawUsable ? searchMask : (searchMask & ~kSearchMaskLdrpSniffer);
    if (!calls.monitorStart(monitorMask, &knetsdk_callbacks::merc_ldrp_search_callback,
                            &knetsdk_callbacks::mer_log_callback)) {
        CW_LOG_ERROR("(kntsdkipl)network monitor start failed");
        rollbackStartup(StageMonitor);
        return RetFailed;
    }

    rc = calls.tavoInit(name, maxConnNum, autoReconnect, reconnectInterval, knetsdk_callbacks::tavoCallbacks());
    if (rc != TAV_RET_OK) {
        CW_LOG_ERROR("(kntsdkipl)tv net init err %d", rc);
        rollbackStartup(StageTavoInit);
        return RetFailed;
    }

    rc = calls.tavoStartLanService(rawUsable ? kLanServiceAll : kLanServiceUdp,
                                   &knetsdk_callbacks::TAVO_LAN_SEARCH_CALLBACK);
    if (rc != TAV_RET_OK) {
        CW_LOG_ERROR("(kntsdkipl)tv start srv err %d", rc);
        rollbackStartup(StageLanService);
        return RetFailed;
    }

    // Set last, so callbacks that test the flag are turned away until every library runs. The
    // release order makes the settings stored above visible to a thread that reads the flag with
    // acquire order.
    inited.store(true, std::memory_order_release);
    return RetSuccess;
}

// Undoes start-up in reverse order and leaves out the step that failed. For StageTavoInit (3) the
// monitor is stopped and libmerc released, but tavolink is not, since 3 is below StageLanService
// (4). StageMercInit undoes nothing.
void KNetSdkImpl::rollbackStartup(int stage)
{
    if (stage >= StageLanService)
        calls.tavoRelease();
    if (stage >= StageTavoInit)
        calls.monitorStop();
    if (stage >= StageMonitor)
        calls.mercRelease();
}

void KNetSdkImpl::connectOnvifOnce()
{
    // A repeated start-up (after a failed one or a release) must not connect
    // the result handler a second time, or every camera would be merged twice.
    if (onvifConnected)
        return;
    onvifConnected = true;
    // Qt::UniqueConnection leaves the connection type automatic: the handler runs directly when
    // the signal is emitted on this object's thread and is queued to that thread otherwise.
    QObject::connect(OnvifManager::Instance(), &OnvifManager::sig_deviceSearched, this,
                     &KNetSdkImpl::onOnvifDeviceSearched, Qt::UniqueConnection);
}

void KNetSdkImpl::release()
{
    // The exchange lets exactly one caller through for each successful init, so a second or
    // simultaneous release, or one before init, does nothing. The device registry and the search
    // cache are not emptied here.
    bool expected = true;
    if (!inited.compare_exchange_strong(expected, false, std::memory_order_acq_rel))
        return;
    calls.tavoRelease();
    calls.mercRelease();
    calls.monitorStop();
}

bool KNetSdkImpl::checkNpcap()
{
    if (calls.rawCaptureUsable())
        return true;
    // Only a failed check is recorded; a successful one leaves the stored value as it is.
    npcapAvailable.store(false, std::memory_order_release);
    CW_LOG_WARNING("(kntsdkipl)sniffer not running!");
    return false;
}

int KNetSdkImpl::getMERPVersion()
{
    return calls.mercGetVersion();
}

KRetError KNetSdkImpl::lanSearchOnce()
{
    if (!isInited())
        return RetNotInited;
    {
        // The cache is purged before the new requests go out. The lock ends with this block, since
        // the reply handlers need the same mutex and must not find it held during the library
        // calls.
        std::lock_guard<std::mutex> lock(mutex);
        searchCache.purge();
    }
    // A failing search is logged and the others still run, so the result is RetSuccess whenever
    // the SDK is up.
    int rc = calls.tavoLanSearchOnce();
    if (rc != TAV_RET_OK)
        CW_LOG_ERROR("(kntsdkipl)tv lan search err %d", rc);
    // Any bit besides the ONVIF one starts the LDRP search. Mask 0x8004 runs both searches below,
    // while 0x8000 runs only the ONVIF one.
    if (searchMask & ~kSearchMaskOnvif) {
        rc = calls.ldrpSearch();
        if (rc != MER_RET_OK)
            CW_LOG_ERROR("(kntsdkipl)mc search err %d", rc);
    }
    if (searchMask & kSearchMaskOnvif)
        calls.onvifSearch();
    return RetSuccess;
}

// ---- device registry ----

void KNetSdkImpl::registerDevice(quint64 key, QSharedPointer<DeviceAbstract> device)
{
    // Library callbacks find a device only once it is stored here; reports that come earlier are
    // dropped as "not exist".
    std::lock_guard<std::mutex> lock(registryMutex);
    deviceRegistry.insert(key, std::move(device));
}

void KNetSdkImpl::unregisterDevice(quint64 key)
{
    // Declared outside the locked block so that it outlives the lock. Otherwise a destructor that
    // used the registry would block on the mutex its own thread holds.
    QSharedPointer<DeviceAbstract> leaving;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        leaving = deviceRegistry.take(key);
    }
    // The last reference may go here; the device's destructor runs without
    // the registry lock.
}

QSharedPointer<DeviceAbstract> KNetSdkImpl::findDevice(quint64 key) const
{
    std::lock_guard<std::mutex> lock(registryMutex);
    // An unknown key yields a null pointer. The returned copy is a strong reference, so the device
    // stays alive for the caller even if it is unregistered meanwhile.
    return deviceRegistry.value(key);
}

int KNetSdkImpl::registeredDeviceCount() const
{
    std::lock_guard<std::mutex> lock(registryMutex);
    return deviceRegistry.size();
}

// ---- search cache ----

QList<KDevSrchUserData> KNetSdkImpl::cachedRecords() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return searchCache.records();
}

void KNetSdkImpl::clearSearchCache()
{
    std::lock_guard<std::mutex> lock(mutex);
    searchCache.clear();
}

void KNetSdkImpl::setTickSource(KSearchCache::TickSource tick)
{
    std::lock_guard<std::mutex> lock(mutex);
    searchCache.setTickSource(std::move(tick));
}

void KNetSdkImpl::emitRecord(const KDevSrchUserData &record)
{
    // The signal leaves on the calling thread, and the tavolink and ONVIF handlers hold mutex at
    // that moment. A directly connected slot must not call cachedRecords or clearSearchCache,
    // which lock it again.
    emit facade->sig_deviceSrched(record);
}

void KNetSdkImpl::handleTAVOSerchCallback(int kind, const char *body, int length, const void *address, int recordSize)
{
    KDevSrchUserData record;
    // Records are emitted under the lock so that the order of the signals is
    // the order in which the cache changed.
    const auto mergeAndEmit = [&] {
        // The caller must hold mutex and have filled the record, either from the cache or by
        // parsing.
        const KSearchCache::Verdict verdict = searchCache.mergeTavo(record, kind, address, recordSize, body, length);
        if (verdict == KSearchCache::Verdict::Dropped)
            return;
        if (verdict == KSearchCache::Verdict::StoredAfterRaw)
            CW_LOG_WARNING("(kntsdkipl)[%s] (sniffer --> %d)", record.Address, kind);
        emitRecord(record);
    };
    if (body != nullptr && length > 0) {
        // The same camera's reply on another transport: no second parse.
        std::lock_guard<std::mutex> lock(mutex);
        if (searchCache.recallParsed(body, length, record)) {
            mergeAndEmit();
            return;
        }
    }
    // Parsing runs without the lock, so a long body does not hold up other search threads. The
    // order of the tests matters: the body is checked before it is parsed, and the serial number
    // is read only after a successful parse. A reply without a serial number is rejected.
    if (body == nullptr || length <= 0 || KMessageParse::parseLanSearchData(body, length, record) != 0 ||
        camwire::fieldTextLength(record.SerialNo) == 0) {
        CW_LOG_ERROR("(kntsdkipl)invalid tv searched msg");
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    mergeAndEmit();
}

void KNetSdkImpl::handleMERCSearchCallback(const void *address, const char *body, unsigned length,
                                           const void *addressCopy)
{
    KDevSrchUserData record;
    const void *peer = addressCopy ? addressCopy : address;
    // The length arrives unsigned but is passed on as int, so a value such as 0x80000000, which
    // does not fit, is refused before any cast.
    const bool usable = body != nullptr && length != 0 && length <= static_cast<unsigned>(INT32_MAX) && peer != nullptr;
    bool recalled = false;
    if (usable) {
        std::lock_guard<std::mutex> lock(mutex);
        recalled = searchCache.recallParsed(body, static_cast<int>(length), record);
    }
    // A recalled record skips the parse. An unusable reply has recalled still false and ends in
    // the error branch without its body being touched.
    if (!recalled && (!usable || KMessageParse::parseLanSearchData(body, static_cast<int>(length), record) != 0 ||
                      camwire::fieldTextLength(record.SerialNo) == 0)) {
        CW_LOG_ERROR("(kntsdkipl)invalid mc searched msg");
        return;
    }
    KSearchCache::Verdict verdict;
    {
        std::lock_guard<std::mutex> lock(mutex);
        verdict = searchCache.mergeLdrp(record, peer, body, static_cast<int>(length));
    }
    if (verdict != KSearchCache::Verdict::Dropped)
        emitRecord(record);
}

void KNetSdkImpl::onOnvifDeviceSearched(const OnvifDeviceInfo &info)
{
    KDevSrchUserData record;
    // Each temporary UTF-8 array lives until the end of its statement, so the pointer is valid
    // during the call but must not be kept.
    camwire::setFieldText(record.SerialNo, info.serialNumber.toUtf8().constData());
    camwire::setFieldText(record.Address, info.ip.toUtf8().constData());
    camwire::setFieldText(record.DeviceModel, info.model.toUtf8().constData());
    camwire::setFieldText(record.SoftwareVersion, info.firmwareVersion.toUtf8().constData());
    // A camera that reports no serial number is left out before the cache is locked, and without a
    // log line.
    if (camwire::fieldTextLength(record.SerialNo) == 0)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    if (searchCache.mergeOnvif(record) == KSearchCache::Verdict::Dropped)
        return;
    emitRecord(record);
}
