#pragma once
// Start-up calls of the device library with which only the TAVO client runs
// for real: MERC, the network monitor, the LAN searches, the raw capture and
// the ONVIF probe are stood in for, so nothing is sent off loopback. For
// tests and benchmarks of TAVO devices against a fake camera on loopback;
// called on the thread that starts the library.
#include "knetsdk_startup.h"

namespace quillet::test
{

inline KNetSdkStartupCalls tavoOnlyStartupCalls()
{
    KNetSdkStartupCalls calls = KNetSdkStartupCalls::defaults();
    calls.mercInit = [](const merc_init_param_s *) { return 100; };
    calls.mercRelease = [] { return 100; };
    calls.monitorStart = [](int, MERC_LDRP_SEARCH_FUNC, MER_LOG_FUNC) { return true; };
    calls.monitorStop = [] {};
    calls.tavoStartLanService = [](unsigned, TAVO_LAN_SEARCH_CALLBACK) { return 100; };
    calls.tavoLanSearchOnce = [] { return 100; };
    calls.ldrpSearch = [] { return 100; };
    calls.rawCaptureUsable = [] { return false; };
    calls.onvifSearch = [] {};
    return calls;
}

} // namespace quillet::test
