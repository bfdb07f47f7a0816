#ifndef CAMWIRE_KSDK_TYPES_H
#define CAMWIRE_KSDK_TYPES_H

// The search record of one camera and the small enumerations shared by the
// SDK, the device implementations and their callers.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include <QMetaType>

#include "camwire_global.h"

// Result of every SDK and device operation that returns one.
enum KRetError : int32_t {
    RetSuccess = 0,
    RetFailed = 1,
    RetInvalidParam = 2,
    RetNotConnected = 3,
    RetStreamNotConnected = 4,
    RetNotThisProtocol = 5,
    RetNoStreamBuffer = 6,
    RetFrameCorrupted = 7,
    RetTimeout = 8,
    RetBuildFailed = 9,
    RetParseFailed = 10,
    RetDeviceError = 11,
    RetAlreadyInited = 12,
    RetNotInited = 13,
    RetNothingToDo = 14,
    RetUnsupported = 15,
    RetTalkBusy = 16,
    RetRefused = 17,
    RetEndOfStream = 18,
};

// Connection state of a device's command connection or of one stream.
enum KChannelStatus : uint16_t {
    ChannelInit = 0, // never connected
    ChannelConnected = 1,
    ChannelNoService = 2,    // no channel service for the request
    ChannelLimitReached = 3, // the device's connection limit
    ChannelAuthFailedMerc = 4,
    ChannelAuthFailed = 5,
    ChannelConnectFailed = 6, // failed or timed out
    ChannelClosed = 7,        // closed on request
    ChannelClosedByDevice = 8,
    ChannelBroken = 9, // receive error, keepalive or media time-out
    ChannelNoResource = 10,
    ChannelUpgrading = 11,
    ChannelMercFailure12 = 12,
    ChannelMercFailure13 = 13,
    ChannelDisconnected = 14, // by the application
    ChannelNoProtocol = 15,   // protocol not offered, or an invalid index
    ChannelConnecting = 16,
    ChannelCannotStart = 17, // also any library state without a meaning of its own
};

// Command protocol of a device.
enum KLanP2PCmdProto : int32_t {
    CmdProtoTavo = 0,
    CmdProtoMerc = 1,
    CmdProtoOnvif = 2,
};

// Transport of a device's streams.
enum KTransportProtocol : int32_t {
    TransportTavo = 1,
    TransportRtsp = 2,
    TransportMerc = 4,
};

// Busy state of a device.
enum KDevStatus : int32_t {
    DevIdle = 0,
    DevUpgrading = 1,
    DevImporting = 2,
};

// Codec of a stream in the codec records (not the libraries' numbering).
enum KAVCodecID : int32_t {
    AVCodecNone = 0,
    AVCodecH264 = 1,
    AVCodecH265 = 2,
    AVCodecVideo3 = 3, // third video codec of the libraries
    AVCodecG711A = 33,
    AVCodecG711U = 34,
    AVCodecPCM = 35,
};

// PTZ command of KNetDevice::ptzControl.
enum KPtzCommand : int32_t {
    PtzStop = 0,
    PtzUp = 1,
    PtzDown = 2,
    PtzLeft = 3,
    PtzRight = 4,
    PtzFocusNear = 9,
    PtzFocusFar = 10,
    PtzZoomIn = 11,
    PtzZoomOut = 12,
    PtzLock = 14,
    PtzCentre = 15,
    PtzAddPreset = 16,
    PtzDeletePreset = 17,
    PtzCallPreset = 18,
    PtzTavoOnly = 19,
};

// Lamp selector of factoryTestLamp; passed to the libraries unchanged.
enum KLampType : int32_t {};

// State word of KStorageDisk: 0 no disk, 2 disk without capacity, otherwise
// the status the device reports for its first partition.
enum KStorageStatus : int32_t {
    StorageNoDisk = 0,
    StorageNoCapacity = 2,
};

// Bits of KDevSrchUserData::NetProtocolSet.
enum KNetProtocolBit : int32_t {
    NetProtoRtspStreams = 0x04,
    NetProtoTavoCommands = 0x10,
    NetProtoTavoStreams = 0x20,
    NetProtoMerc = 0x80,
};

// Values of KDevSrchUserData::source.
enum KSearchSource : int32_t {
    SourceTavoBroadcast = 1,
    SourceTavoMulticast = 2,
    SourceTavoRawEthernet = 4,
    SourceLdrp = 8,
    SourceOnvif = 16,
};

constexpr uint32_t kDeviceTypeIpc = 0xA0000001u;
constexpr uint32_t kDeviceTypeNvr = 0xA0000002u;

// One discovered camera. Plain bytes: copied by value through Qt variants
// and queued signals, no destructor. Text fields hold NUL-terminated 8-bit
// text; writers cut longer text to the field's width less one byte.
struct CAMWIRE_EXPORT KDevSrchUserData {
    uint32_t DeviceType = kDeviceTypeIpc;
    char DeviceModel[32] = {};
    char DeviceModel2[32] = {};
    char DeviceName[32] = {};
    char SoftwareVersion[24] = {};
    char MAC[20] = {};
    char CloudID[36] = {};
    char SerialNo[32] = {};
    int32_t devicePort = 0;
    int32_t DHCP = 0;
    char Address[16] = {};
    char Submask[16] = {};
    char GateWay[16] = {};
    char DNS[16] = {};
    int32_t QWTEnable = 0;
    int32_t IPAdaptive = 0;
    int32_t LampType = 0;
    int32_t DayNightSwitch = 0;
    int32_t P2PEnable = 0;
    char P2PPID[32] = {};
    char P2PQRCode[128] = {};
    uint64_t DeviceRunTime = 0;
    uint64_t seenTick = 0;
    int32_t EthSupport = 0;
    int32_t WifiSupport = 0;
    int32_t CellularSupport = 0;
    int32_t LensCount = 0;
    int32_t NetType = 0;
    int32_t RTSPPort = 554;
    int32_t HTTPPort = 80;
    int32_t P2PType = 0;
    int32_t ChannelNum = 1;
    int32_t StreamNumPerChannel = 2;
    int32_t StreamCount = 2;
    int32_t NetProtocolSet = 0x37;
    int32_t MERPVersion = 0x10001;
    int32_t factoryTestMode = 0;
    int32_t source = 0;
    int32_t subSource = 0;
    // The protocol library's address record of the reply, kept verbatim so
    // that LAN requests go back the same way (tavolink 32 bytes, LDRP 64).
    alignas(8) uint8_t peerAddress[128] = {};
    int32_t peerAddressLength = 0;
    int32_t cmdProtocol = CmdProtoTavo;
    int32_t upgrading = 0;
    // Explicit fill so that the record has no padding: every copy, also one
    // made member by member, is then an exact byte copy.
    int32_t reserved0 = 0;
};

static_assert(std::is_trivially_copyable<KDevSrchUserData>::value, "the search record travels as plain bytes");
static_assert(std::has_unique_object_representations<KDevSrchUserData>::value,
              "the search record has no padding bytes");
static_assert(std::is_trivially_destructible<KDevSrchUserData>::value, "the search record needs no destructor");

namespace camwire
{

// Copies text into a fixed-width field, cut to the width less one byte and
// always terminated. A null text empties the field.
template <std::size_t N> inline void setFieldText(char (&field)[N], const char *text)
{
    static_assert(N > 0, "field has no room");
    std::memset(field, 0, N);
    if (text == nullptr)
        return;
    std::size_t n = strnlen(text, N - 1);
    std::memcpy(field, text, n);
}

// Length of a fixed-width text field, never past its end even when the
// terminator is missing.
template <std::size_t N> inline std::size_t fieldTextLength(const char (&field)[N])
{
    return strnlen(field, N);
}

// Registers the SDK's types with Qt's meta-type system (idempotent).
CAMWIRE_EXPORT void registerSdkMetaTypes();

} // namespace camwire

Q_DECLARE_METATYPE(KDevSrchUserData)
Q_DECLARE_METATYPE(KRetError)
Q_DECLARE_METATYPE(KChannelStatus)
Q_DECLARE_METATYPE(KLanP2PCmdProto)
Q_DECLARE_METATYPE(KTransportProtocol)
Q_DECLARE_METATYPE(KDevStatus)
Q_DECLARE_METATYPE(KAVCodecID)
Q_DECLARE_METATYPE(KPtzCommand)
Q_DECLARE_METATYPE(KLampType)
Q_DECLARE_METATYPE(KStorageStatus)

#endif
