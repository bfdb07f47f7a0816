/*
 * Makes the search record, the enumerations and the parameter, result and frame records known to
 * Qt by name at run time, and checks at compile time that the libraries' address records fit the
 * byte field that keeps them. Q_DECLARE_METATYPE in the headers is enough for QVariant, but a
 * queued connection made with the SIGNAL and SLOT macros finds its argument types by name, so
 * registerSdkMetaTypes has to run before the first such connection.
 */
#include "ksdk_types.h"

#include <mutex>

#include "ksdk_records.h"
#include "tavolink_lan.h"

#ifdef CAMWIRE_HAVE_MERC_LDRP
#include "merc_ldrp.h"
// If the library's record outgrew the 128 bytes of peerAddress, a verbatim copy would run into
// peerAddressLength behind it; the build stops instead.
static_assert(sizeof(merc_ldrp_addr_s) <= sizeof(KDevSrchUserData::peerAddress),
              "the LDRP address record fits the search record");
#endif
static_assert(sizeof(tav_lan_addr_s) <= sizeof(KDevSrchUserData::peerAddress),
              "the TAVO address record fits the search record");

namespace camwire
{

void registerSdkMetaTypes()
{
    static std::once_flag once;
    // Callers that arrive while another thread runs the lambda wait until it has finished, so the
    // types are registered on return in every case. A type newly declared in the headers needs its
    // own line here too, with the string spelled as in the signal signatures.
    std::call_once(once, [] {
        qRegisterMetaType<KDevSrchUserData>("KDevSrchUserData");
        qRegisterMetaType<KRetError>("KRetError");
        qRegisterMetaType<KChannelStatus>("KChannelStatus");
        qRegisterMetaType<KLanP2PCmdProto>("KLanP2PCmdProto");
        qRegisterMetaType<KTransportProtocol>("KTransportProtocol");
        qRegisterMetaType<KDevStatus>("KDevStatus");
        qRegisterMetaType<KAVCodecID>("KAVCodecID");
        qRegisterMetaType<KPtzCommand>("KPtzCommand");
        qRegisterMetaType<KLampType>("KLampType");
        qRegisterMetaType<KStorageStatus>("KStorageStatus");
        qRegisterMetaType<KNetPara>("KNetPara");
        qRegisterMetaType<KQwtPara>("KQwtPara");
        qRegisterMetaType<KAudioPara>("KAudioPara");
        qRegisterMetaType<KVideoPara>("KVideoPara");
        qRegisterMetaType<KVideoQualityHigh>("KVideoQualityHigh");
        qRegisterMetaType<KOSDPara>("KOSDPara");
        qRegisterMetaType<KImagePara>("KImagePara");
        qRegisterMetaType<KLampPara>("KLampPara");
        qRegisterMetaType<KAccountPara>("KAccountPara");
        qRegisterMetaType<KSystemPara>("KSystemPara");
        qRegisterMetaType<KSystemMaintenance>("KSystemMaintenance");
        qRegisterMetaType<KGB28181Para>("KGB28181Para");
        qRegisterMetaType<VodQueryDay>("VodQueryDay");
        qRegisterMetaType<VodQueryMonth>("VodQueryMonth");
        qRegisterMetaType<VodStartPara>("VodStartPara");
        qRegisterMetaType<VodDownloadPara>("VodDownloadPara");
        qRegisterMetaType<KStorageDisk>("KStorageDisk");
        qRegisterMetaType<KWifiData>("KWifiData");
        qRegisterMetaType<K4GSignal>("K4GSignal");
        qRegisterMetaType<KVideoEncPara>("KVideoEncPara");
        qRegisterMetaType<KAudioEncPara>("KAudioEncPara");
        qRegisterMetaType<KIPCAlarm>("KIPCAlarm");
        qRegisterMetaType<VodFragment>("VodFragment");
        qRegisterMetaType<VodQueryDayResult>("VodQueryDayResult");
        qRegisterMetaType<VodQueryMonthResult>("VodQueryMonthResult");
        qRegisterMetaType<VodSdp>("VodSdp");
        qRegisterMetaType<KVideoFrame>("KVideoFrame");
        qRegisterMetaType<KAudioFrame>("KAudioFrame");
    });
}

} // namespace camwire
