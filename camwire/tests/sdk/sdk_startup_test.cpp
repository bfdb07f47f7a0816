// Start-up, roll-back, release and the search pass of the SDK, on library
// calls replaced by recorders.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "../log_capture.h"
#include "onvifmanager.h"
#include "sdk_test_support.h"

namespace
{

using Calls = std::vector<std::string>;

TEST(SdkStartup, InitStartsLibrariesInOrder)
{
    ScopedFakeSdk sdk;
    ASSERT_EQ(sdk.result, RetSuccess);
    EXPECT_TRUE(KNetSdkImpl::instance()->isInited());
    // Compares the full log, so an extra call fails as well. The recorder also adds entries such
    // as "mercInit:bad-record" when it is handed incomplete arguments, and those would show up
    // here.
    EXPECT_EQ(sdk.recorded.log, (Calls{"mercInit", "monitorStart", "tavoInit:128", "tavoStartLanService"}));
    EXPECT_EQ(sdk.recorded.monitorMask, 5);
    EXPECT_EQ(sdk.recorded.lanAbility, 7u);
    EXPECT_EQ(KNetSdkImpl::instance()->getHeartbeatInterval(), 1u);
    EXPECT_EQ(KNetSdkImpl::instance()->getHeartbeatCount(), 3u);
    EXPECT_FALSE(KNetSdkImpl::instance()->isSyncTimeOnConnect());
}

TEST(SdkStartup, SecondInitReturns12AndConnectsNothingTwice)
{
    // Declared outside the blocks so that it stays connected through every start below and would
    // catch a result handled twice.
    RecordCollector records;
    {
        ScopedFakeSdk sdk;
        ASSERT_EQ(sdk.result, RetSuccess);
        LogCapture logs;
        EXPECT_EQ(KNetSdk::Instance()->init(nullptr, 128, 1, 5, 10000, 0, 1, 3, 5), RetAlreadyInited);
        EXPECT_TRUE(logs.contains("(kntsdkipl)sdk has inited"));
        EXPECT_EQ(sdk.recorded.log.size(), 4u) << "the second init started nothing";
    }
    // Start again after a release and after a failed start: the ONVIF result
    // handler still runs once per result.
    {
        RecordedCalls rec;
        // Makes this start fail after mercInit and monitorStart have succeeded, so the SDK goes
        // through a roll-back before the final start.
        rec.fail = {"tavoInit", 101};
        KNetSdkImpl::instance()->setStartupCalls(rec.calls());
        EXPECT_EQ(KNetSdk::Instance()->init(nullptr, 128, 1, 5, 10000, 0, 1, 3, 5), RetFailed);
        KNetSdkImpl::instance()->resetStartupCalls();
    }
    ScopedFakeSdk sdk;
    ASSERT_EQ(sdk.result, RetSuccess);
    OnvifDeviceInfo info;
    info.onvifAddr = info.serialNumber = "http://198.18.0.7/onvif/device_service";
    info.ip = "198.18.0.7";
    emit OnvifManager::Instance()->sig_deviceSearched(info);
    // One ONVIF result must give one record. If each start connected the handler again, there
    // would be more.
    EXPECT_EQ(records.count(), 1u);
}

TEST(SdkStartup, MaxConnBelowOneStartsNothing)
{
    RecordedCalls rec;
    KNetSdkImpl::instance()->setStartupCalls(rec.calls());
    LogCapture logs;
    EXPECT_EQ(KNetSdk::Instance()->init(nullptr, 0, 1, 5, 10000, 0, 1, 3, 5), RetInvalidParam);
    EXPECT_TRUE(logs.contains("(kntsdkipl)max_conn_num 0"));
    // The empty log shows that the limit is checked before the first library is touched, so there
    // is nothing to roll back.
    EXPECT_TRUE(rec.log.empty());
    EXPECT_FALSE(KNetSdkImpl::instance()->isInited());
    // The installed calls capture the address of rec, so they have to be replaced before it goes
    // out of scope.
    KNetSdkImpl::instance()->resetStartupCalls();
}

// One start-up step that fails. The expected list holds the whole call sequence: the steps up to
// and including the failing one, then the calls that undo the earlier ones.
struct RollbackCase {
    const char *name;
    FailAt fail;
    const char *logLine;
    Calls expected;
};

// Undoing runs in reverse order and leaves out the step that failed: a failed tavoInit gets no
// tavoRelease, while a failed LAN service does, because tavoInit had succeeded by then. The 0 for
// monitorStart is not used, since that recorder returns only true or false.
const RollbackCase kRollbacks[] = {
    {"merc_init", {"mercInit", 101}, "(kntsdkipl)mc net init err 101", {"mercInit"}},
    {"network_monitor",
     {"monitorStart", 0},
     "(kntsdkipl)network monitor start failed",
     {"mercInit", "monitorStart", "mercRelease"}},
    {"tavo_init",
     {"tavoInit", 102},
     "(kntsdkipl)tv net init err 102",
     {"mercInit", "monitorStart", "tavoInit:128", "monitorStop", "mercRelease"}},
    {"lan_service",
     {"tavoStartLanService", 106},
     "(kntsdkipl)tv start srv err 106",
     {"mercInit", "monitorStart", "tavoInit:128", "tavoStartLanService", "tavoRelease", "monitorStop", "mercRelease"}},
};

class SdkRollback : public ::testing::TestWithParam<RollbackCase>
{
};

TEST_P(SdkRollback, UndoesWhatStartedAndAllowsANewStart)
{
    const RollbackCase &c = GetParam();
    RecordedCalls rec;
    rec.fail = c.fail;
    KNetSdkImpl::instance()->setStartupCalls(rec.calls());
    LogCapture logs;
    EXPECT_EQ(KNetSdk::Instance()->init(nullptr, 128, 1, 5, 10000, 0, 1, 3, 5), RetFailed);
    EXPECT_TRUE(logs.contains(c.logLine)) << logs.joined().toStdString();
    EXPECT_EQ(rec.log, c.expected);
    EXPECT_FALSE(KNetSdkImpl::instance()->isInited());
    EXPECT_EQ(KNetSdk::Instance()->lanSearchOnce(), RetNotInited);
    KNetSdkImpl::instance()->resetStartupCalls();

    // Starts again on a fresh recorder, which works only if the roll-back left no state that makes
    // init refuse.
    ScopedFakeSdk again;
    EXPECT_EQ(again.result, RetSuccess);
}

INSTANTIATE_TEST_SUITE_P(Stages, SdkRollback, ::testing::ValuesIn(kRollbacks),
                         [](const ::testing::TestParamInfo<RollbackCase> &i) { return std::string(i.param.name); });

TEST(SdkStartup, ReleaseStopsLibrariesOnce)
{
    ScopedFakeSdk sdk;
    ASSERT_EQ(sdk.result, RetSuccess);
    // Drops the start-up calls so that the comparison below sees only what release does.
    sdk.recorded.log.clear();
    KNetSdk::Instance()->release();
    // The second call must add nothing to the log. The destructor of ScopedFakeSdk relies on the
    // same rule when it releases once more.
    KNetSdk::Instance()->release();
    EXPECT_EQ(sdk.recorded.log, (Calls{"tavoRelease", "mercRelease", "monitorStop"}));
    EXPECT_FALSE(KNetSdkImpl::instance()->isInited());
}

// One search mask with the results the two libraries return, the transports that must be called,
// and the log line a failure leaves.
struct SearchCase {
    const char *name;
    int mask;
    int tavoResult;
    int ldrpResult;
    Calls expected;
    const char *logLine; // may be empty
};

// The TAVO search runs whatever the mask. Masks 4 and 5 add the LDRP search, 0x8000 adds ONVIF,
// and 0x8005 adds both. In the two failing rows the call list stays the same, so one transport's
// error does not stop the next.
const SearchCase kSearches[] = {
    {"ldrp_broadcast_and_sniffer", 5, 100, 100, {"tavoLanSearchOnce", "ldrpSearch"}, ""},
    {"sniffer_only", 4, 100, 100, {"tavoLanSearchOnce", "ldrpSearch"}, ""},
    {"no_ldrp_transport", 0, 100, 100, {"tavoLanSearchOnce"}, ""},
    {"onvif_only_with_its_bit", 0x8000, 100, 100, {"tavoLanSearchOnce", "onvifSearch"}, ""},
    {"onvif_and_ldrp", 0x8005, 100, 100, {"tavoLanSearchOnce", "ldrpSearch", "onvifSearch"}, ""},
    {"tavo_search_fails", 5, 104, 100, {"tavoLanSearchOnce", "ldrpSearch"}, "(kntsdkipl)tv lan search err 104"},
    {"ldrp_search_fails", 5, 100, 103, {"tavoLanSearchOnce", "ldrpSearch"}, "(kntsdkipl)mc search err 103"},
};

class SdkSearchPass : public ::testing::TestWithParam<SearchCase>
{
};

TEST_P(SdkSearchPass, CallsTheTransportsOfTheMask)
{
    const SearchCase &c = GetParam();
    ScopedFakeSdk sdk(c.mask);
    ASSERT_EQ(sdk.result, RetSuccess);
    sdk.recorded.log.clear();
    sdk.recorded.tavoSearchResult = c.tavoResult;
    sdk.recorded.ldrpSearchResult = c.ldrpResult;
    LogCapture logs;
    // Success is expected in the failing rows too: a transport error is logged but not returned to
    // the caller.
    EXPECT_EQ(KNetSdk::Instance()->lanSearchOnce(), RetSuccess);
    EXPECT_EQ(sdk.recorded.log, c.expected);
    if (*c.logLine) {
        EXPECT_TRUE(logs.contains(c.logLine)) << logs.joined().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Masks, SdkSearchPass, ::testing::ValuesIn(kSearches),
                         [](const ::testing::TestParamInfo<SearchCase> &i) { return std::string(i.param.name); });

TEST(SdkStartup, SearchBeforeInitSendsNothing)
{
    RecordedCalls rec;
    // The SDK is a singleton shared by all tests, so it is brought to a stopped state first. This
    // happens before rec is installed, which keeps any release calls out of its log.
    KNetSdkImpl::instance()->release();
    KNetSdkImpl::instance()->setStartupCalls(rec.calls());
    EXPECT_EQ(KNetSdk::Instance()->lanSearchOnce(), RetNotInited);
    EXPECT_TRUE(rec.log.empty());
    KNetSdkImpl::instance()->resetStartupCalls();
}

TEST(SdkStartup, SearchPassPurgesOldEntries)
{
    ScopedFakeSdk sdk;
    ASSERT_EQ(sdk.result, RetSuccess);
    uint64_t now = 5000000;
    KNetSdkImpl::instance()->setTickSource([&now] { return now; });
    const std::string old = searchReplyJson("QCOLD", "198.18.0.3");
    const std::string fresh = searchReplyJson("QCFRESH", "198.18.0.4");
    tav_lan_addr_s addr{};
    addr.kind = 1;
    sdk.recorded.lanSearch(TAV_LAN_SRV_BROADCAST, const_cast<char *>(old.c_str()), int(old.size()), &addr, 32);
    now += 1;
    sdk.recorded.lanSearch(TAV_LAN_SRV_BROADCAST, const_cast<char *>(fresh.c_str()), int(fresh.size()), &addr, 32);
    now += 120000; // QCOLD is 120001 ms old, QCFRESH 120000
    // The search pass does the purging. An entry aged exactly 120000 ms is kept and one a single
    // millisecond older is dropped, so the limit itself still counts as fresh.
    ASSERT_EQ(KNetSdk::Instance()->lanSearchOnce(), RetSuccess);
    const QList<KDevSrchUserData> left = KNetSdkImpl::instance()->cachedRecords();
    ASSERT_EQ(left.size(), 1);
    EXPECT_STREQ(left.first().SerialNo, "QCFRESH");
}

TEST(SdkStartup, MercVersionIsAskedDirectly)
{
    RecordedCalls rec;
    KNetSdkImpl::instance()->setStartupCalls(rec.calls());
    // No init has been made on these calls; the value is simply what the recorder's mercGetVersion
    // returns.
    EXPECT_EQ(KNetSdk::Instance()->getMERPVersion(), 0x10001);
    KNetSdkImpl::instance()->resetStartupCalls();
    // The real library answers before any init, too.
    EXPECT_EQ(KNetSdk::Instance()->getMERPVersion(), MERC_PROTOCOL_VERSION);
}

// Near the end of this file: a failed check stays for the life of the process.
TEST(SdkStartup, WithoutRawCaptureStartsNoRawTransports)
{
    RecordedCalls rec;
    rec.rawUsable = false;
    KNetSdkImpl::instance()->setStartupCalls(rec.calls());
    LogCapture logs;
    EXPECT_FALSE(KNetSdk::Instance()->checkNpcap());
    EXPECT_TRUE(logs.contains("(kntsdkipl)sniffer not running!"));
    ASSERT_EQ(KNetSdk::Instance()->init(nullptr, 128, 1, 5, 10000, 0, 1, 3, 5), RetSuccess);
    // Compared with a normal start, both values lose the bit worth 4: the monitor mask goes from 5
    // to 1 and the LAN ability from 7 to 3. Init still succeeds on what is left.
    EXPECT_EQ(rec.monitorMask, 1);
    EXPECT_EQ(rec.lanAbility, 3u);
    // There is no ScopedFakeSdk here to clean up, so the test releases by hand, and does so before
    // the reset so that the release still runs on the recorded calls.
    KNetSdk::Instance()->release();
    KNetSdkImpl::instance()->resetStartupCalls();
}

TEST(SdkStartup, RawCaptureCheckRunsNoCommand)
{
    // As root the capture can be opened.
    const bool usable = KNetSdkImpl::instance()->checkNpcap();
    EXPECT_EQ(usable, geteuid() == 0);
}

} // namespace
