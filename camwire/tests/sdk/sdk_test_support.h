#ifndef CAMWIRE_TESTS_SDK_TEST_SUPPORT_H
#define CAMWIRE_TESTS_SDK_TEST_SUPPORT_H

// Library calls of the SDK replaced by recorders with named failures, and a
// collector of the SDK's search records.

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <QObject>

#include "knetsdk.h"
#include "knetsdk_impl.h"
#include "merc.h"

// Which library call fails, and with what result.
struct FailAt {
    std::string call; // "mercInit", "monitorStart", "tavoInit", "tavoStartLanService" or empty
    int result = 0;
};

class RecordedCalls
{
  public:
    // Every call made, in order, with its main argument where it has one.
    std::vector<std::string> log;
    int monitorMask = -1;
    unsigned lanAbility = 0;
    bool rawUsable = true;
    int tavoSearchResult = 100;
    int ldrpSearchResult = 100;
    FailAt fail;

    // The callbacks the SDK handed to the libraries, as a library keeps them.
    KTavoCallbacks tavo;
    TAVO_LAN_SEARCH_CALLBACK lanSearch = nullptr;
    merc_init_param_s merc{};
    MERC_LDRP_SEARCH_FUNC ldrpSearchCb = nullptr;
    MER_LOG_FUNC ldrpLog = nullptr;

    KNetSdkStartupCalls calls()
    {
        KNetSdkStartupCalls c;
        c.mercInit = [this](const merc_init_param_s *p) {
            log.push_back("mercInit");
            merc = *p;
            // The record's fixed part and the slot left empty.
            if (p->log_level != 5 || p->reserved_slot != nullptr || !p->connect_status || !p->sdk_inited || !p->log)
                log.push_back("mercInit:bad-record");
            return fail.call == "mercInit" ? fail.result : 100;
        };
        c.mercRelease = [this] {
            log.push_back("mercRelease");
            return 100;
        };
        c.mercGetVersion = [] { return 0x10001; };
        c.monitorStart = [this](int mask, MERC_LDRP_SEARCH_FUNC search, MER_LOG_FUNC logFn) {
            log.push_back("monitorStart");
            monitorMask = mask;
            ldrpSearchCb = search;
            ldrpLog = logFn;
            if (!search || !logFn)
                log.push_back("monitorStart:no-callbacks");
            return fail.call != "monitorStart";
        };
        c.monitorStop = [this] { log.push_back("monitorStop"); };
        c.tavoInit = [this](const char *, int maxConn, int, int, const KTavoCallbacks &cb) {
            log.push_back("tavoInit:" + std::to_string(maxConn));
            tavo = cb;
            if (!cb.connect || !cb.video || !cb.audio || !cb.encode || !cb.diskFormat)
                log.push_back("tavoInit:missing");
            return fail.call == "tavoInit" ? fail.result : 100;
        };
        c.tavoStartLanService = [this](unsigned ability, TAVO_LAN_SEARCH_CALLBACK cb) {
            log.push_back("tavoStartLanService");
            lanAbility = ability;
            lanSearch = cb;
            if (!cb)
                log.push_back("tavoStartLanService:no-callback");
            return fail.call == "tavoStartLanService" ? fail.result : 100;
        };
        c.tavoRelease = [this] { log.push_back("tavoRelease"); };
        c.tavoLanSearchOnce = [this] {
            log.push_back("tavoLanSearchOnce");
            return tavoSearchResult;
        };
        c.ldrpSearch = [this] {
            log.push_back("ldrpSearch");
            return ldrpSearchResult;
        };
        c.rawCaptureUsable = [this] {
            log.push_back("rawCaptureUsable");
            return rawUsable;
        };
        c.onvifSearch = [this] { log.push_back("onvifSearch"); };
        return c;
    }
};

// Starts the SDK on recorded calls for one test and releases it after.
class ScopedFakeSdk
{
  public:
    explicit ScopedFakeSdk(int searchMask = 5, int dedupMs = 10000)
    {
        KNetSdkImpl::instance()->release();
        KNetSdkImpl::instance()->clearSearchCache();
        KNetSdkImpl::instance()->setStartupCalls(recorded.calls());
        result = KNetSdk::Instance()->init(nullptr, 128, 1, 5, dedupMs, 0, 1, 3, searchMask);
    }
    ~ScopedFakeSdk()
    {
        KNetSdkImpl::instance()->release();
        KNetSdkImpl::instance()->resetStartupCalls();
        KNetSdkImpl::instance()->setTickSource({});
    }
    RecordedCalls recorded;
    KRetError result = RetFailed;
};

// Collects sig_deviceSrched, delivered directly on the emitting thread.
class RecordCollector
{
  public:
    RecordCollector()
    {
        connection =
            QObject::connect(KNetSdk::Instance(), &KNetSdk::sig_deviceSrched, [this](const KDevSrchUserData &r) {
                std::lock_guard<std::mutex> lock(mutex);
                records.push_back(r);
            });
    }
    ~RecordCollector() { QObject::disconnect(connection); }

    std::vector<KDevSrchUserData> all() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return records;
    }
    size_t count() const { return all().size(); }

  private:
    mutable std::mutex mutex;
    std::vector<KDevSrchUserData> records;
    QMetaObject::Connection connection;
};

// A TAVO search reply body as a camera sends it.
inline std::string searchReplyJson(const std::string &serial, const std::string &address, int netProtocolSet = 0x37)
{
    return "{\"DeviceType\":\"IPC\",\"SerialNo\":\"" + serial + "\",\"CloudID\":\"C" + serial +
           "\",\"DeviceModel\":\"QC-4MP\",\"DeviceName\":\"IPC\",\"DHCP\":0,\"Address\":\"" + address +
           "\",\"Submask\":\"255.255.255.0\",\"GateWay\":\"198.18.0.254\",\"DNS\":\"198.18.0.254\","
           "\"MAC\":\"02:00:00:00:00:01\",\"SoftwareVersion\":\"V1.12.55\",\"NetProtocolSet\":" +
           std::to_string(netProtocolSet) + "}";
}

#endif
