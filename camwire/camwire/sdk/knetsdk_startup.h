#ifndef CAMWIRE_KNETSDK_STARTUP_H
#define CAMWIRE_KNETSDK_STARTUP_H

// The library calls that SDK start-up, release and the search pass make, as
// one replaceable set. The default set calls tavolink, merc_ldrp, libmerc and
// the network monitor; tests replace single calls to fail a chosen stage and
// to count what start-up and its roll-back did.

#include <functional>

#include "camwire_global.h"
#include "merc_ldrp.h"
#include "tavolink.h"

struct merc_init_param_s;

// The callbacks that start-up hands to TAVO_Init, in its argument order.
struct KTavoCallbacks {
    TAVO_CONNECT_CALLBACK connect = nullptr;
    TAVO_LIVE_VIDEO_CALLBACK video = nullptr;
    TAVO_LIVE_AUDIO_CALLBACK audio = nullptr;
    TAVO_LIVE_ENCODE_CALLBACK encode = nullptr;
    TAVO_EVENT_DATA_CALLBACK eventData = nullptr;
    TAVO_DISK_FORMAT_CALLBACK diskFormat = nullptr;
    TAVO_EVENT_NOTIFY_CALLBACK eventNotify = nullptr;
};

struct CAMWIRE_EXPORT KNetSdkStartupCalls {
    std::function<int(const merc_init_param_s *)> mercInit;
    std::function<int()> mercRelease;
    std::function<int()> mercGetVersion;
    // Starts the network monitor, which initialises merc_ldrp and drives its
    // transports per network card; false when it cannot start.
    std::function<bool(int searchMask, MERC_LDRP_SEARCH_FUNC search, MER_LOG_FUNC log)> monitorStart;
    std::function<void()> monitorStop;
    std::function<int(const char *name, int maxConnNum, int autoReconnect, int reconnectInterval,
                      const KTavoCallbacks &callbacks)>
        tavoInit;
    std::function<int(unsigned ability, TAVO_LAN_SEARCH_CALLBACK callback)> tavoStartLanService;
    std::function<void()> tavoRelease;
    std::function<int()> tavoLanSearchOnce;
    std::function<int()> ldrpSearch;
    // Raw capture check behind checkNpcap: true when this process can open a
    // packet capture.
    std::function<bool()> rawCaptureUsable;
    // Asks the ONVIF manager for one probe pass.
    std::function<void()> onvifSearch;

    // The set that calls the real libraries.
    static KNetSdkStartupCalls defaults();
};

#endif
