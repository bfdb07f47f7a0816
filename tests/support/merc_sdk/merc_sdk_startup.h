#ifndef QUILLET_TEST_MERC_SDK_STARTUP_H
#define QUILLET_TEST_MERC_SDK_STARTUP_H
// The device SDK started for a test with the real MERC client library only:
// every other library call of its start-up (network monitor, tavolink, the
// searches) is replaced by a no-op, so nothing else starts and nothing leaves
// the loopback interface. Also the search record of a one-channel MERC camera
// on loopback, which a device needs before it can connect.
//
// Threads: the test's main thread, one SDK at a time per process.

#include <cstring>

#include "knetsdk.h"
#include "knetsdk_impl.h"
#include "ksdk_types.h"
#include "merc.h"

namespace quillet::test
{

// The SDK with libmerc only: monitor, tavolink and searches are no-ops.
inline KNetSdkStartupCalls mercOnlyCalls()
{
    KNetSdkStartupCalls c;
    c.monitorStart = [](int, MERC_LDRP_SEARCH_FUNC, MER_LOG_FUNC) { return true; };
    c.monitorStop = [] {};
    c.tavoInit = [](const char *, int, int, int, const KTavoCallbacks &) { return 100; };
    c.tavoStartLanService = [](unsigned, TAVO_LAN_SEARCH_CALLBACK) { return 100; };
    c.tavoRelease = [] {};
    c.tavoLanSearchOnce = [] { return 100; };
    c.ldrpSearch = [] { return 100; };
    c.rawCaptureUsable = [] { return true; };
    c.onvifSearch = [] {};
    return c;
}

// Starts the SDK with libmerc only and releases it again, start-up calls
// restored, when it goes. `result` tells whether the start succeeded.
struct ScopedMercSdk {
    explicit ScopedMercSdk(bool syncTime = false, unsigned heartbeatInterval = 2, unsigned heartbeatCount = 3)
    {
        KNetSdkImpl::instance()->release();
        KNetSdkImpl::instance()->setStartupCalls(mercOnlyCalls());
        result = KNetSdk::Instance()->init(nullptr, 128, 1, 5, 10000, syncTime ? 1 : 0, heartbeatInterval,
                                           heartbeatCount, 5);
    }
    ~ScopedMercSdk()
    {
        KNetSdkImpl::instance()->release();
        KNetSdkImpl::instance()->resetStartupCalls();
    }
    ScopedMercSdk(const ScopedMercSdk &) = delete;
    ScopedMercSdk &operator=(const ScopedMercSdk &) = delete;

    KRetError result = RetFailed;
};

// A search record of a MERC camera at 127.0.0.1 with one channel of two
// streams.
inline KDevSrchUserData mercRecord(const char *softwareVersion = "V1.12.55")
{
    KDevSrchUserData r;
    std::strcpy(r.SerialNo, "MC0001");
    std::strcpy(r.Address, "127.0.0.1");
    std::strcpy(r.SoftwareVersion, softwareVersion);
    r.NetProtocolSet = 0xB7;
    r.MERPVersion = MERC_PROTOCOL_VERSION;
    r.cmdProtocol = CmdProtoMerc;
    r.ChannelNum = 1;
    r.StreamNumPerChannel = 2;
    r.StreamCount = 2;
    return r;
}

} // namespace quillet::test

#endif
