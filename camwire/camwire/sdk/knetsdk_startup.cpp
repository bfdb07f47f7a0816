/*
 * Binds each replaceable start-up, release and search call to its real library function. Building
 * the set starts nothing: the lambdas capture no state and reach the singletons only when they are
 * called.
 */
#include "knetsdk_startup.h"

#include <QMetaObject>

#include "merc.h"
#include "networkmonitor/networkmonitorhandler.h"
#include "onvifmanager.h"
#include "raw_capture_check.h"

KNetSdkStartupCalls KNetSdkStartupCalls::defaults()
{
    KNetSdkStartupCalls c;
    c.mercInit = [](const merc_init_param_s *p) { return merc_init(p); };
    c.mercRelease = [] { return merc_release(); };
    c.mercGetVersion = [] { return merc_get_version(); };
    c.monitorStart = [](int mask, MERC_LDRP_SEARCH_FUNC search, MER_LOG_FUNC log) {
        return NetworkMonitorHandler::instance()->start(mask, search, log);
    };
    c.monitorStop = [] { NetworkMonitorHandler::instance()->stop(); };
    // The callback struct is unpacked here into TAVO_Init's positional arguments, so their order
    // must follow that function's parameter list.
    c.tavoInit = [](const char *name, int maxConnNum, int autoReconnect, int reconnectInterval,
                    const KTavoCallbacks &cb) {
        return TAVO_Init(name, maxConnNum, autoReconnect, reconnectInterval, cb.connect, cb.video, cb.audio, cb.encode,
                         cb.eventData, cb.diskFormat, cb.eventNotify);
    };
    c.tavoStartLanService = [](unsigned ability, TAVO_LAN_SEARCH_CALLBACK callback) {
        return TAVO_StartLanService(ability, callback);
    };
    c.tavoRelease = [] { TAVO_Release(); };
    c.tavoLanSearchOnce = [] { return TAVO_LanSearchOnce(); };
    c.ldrpSearch = [] { return static_cast<int>(merc_ldrp_search()); };
    c.rawCaptureUsable = [] { return camwire::rawCaptureUsable(); };
    // Queued, so the call returns before the search runs, which happens in the event loop of the
    // manager's thread. The slot is looked up by name at run time; renaming it would still compile
    // but no longer start a search.
    c.onvifSearch = [] { QMetaObject::invokeMethod(OnvifManager::Instance(), "doSearch", Qt::QueuedConnection); };
    return c;
}
