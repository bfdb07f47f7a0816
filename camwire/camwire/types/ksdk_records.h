#ifndef CAMWIRE_KSDK_RECORDS_H
#define CAMWIRE_KSDK_RECORDS_H

// Parameter and result records of the device operations, and the frame
// records handed to the stream queues. Bool fields of the parameter records
// are 32-bit integers, non-zero meaning true.

#include <cstdint>

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

#include "camwire_global.h"
#include "ksdk_types.h"

// ---- parameter records ----

struct KNetPara {
    int32_t mode = 0; // the caller's address plan; not sent
    int32_t dhcp = 0;
    uint32_t ip = 0; // IPv4 addresses in host order
    uint32_t netmask = 0;
    uint32_t gateway = 0;
    uint32_t dns = 0;
    int32_t lockDefault = 0;
};

struct KQwtPara {
    int32_t enable = 0;
    int32_t ipAdaptive = 0;
    int32_t lockDefault = 0;
};

struct KAudioPara {
    int32_t enable = 0;
    int32_t inputVolume = 0;
    int32_t outputVolume = 0;
    int32_t lockDefault = 0;
};

struct KVideoPara {
    int32_t mainResolution = 0;
    int32_t subResolution = 0;
    int32_t encoder = 0; // 0 H.264, other H.265
    int32_t lockDefault = 0;
};

struct KVideoQualityHigh {
    int32_t stream = 0; // 0 main, other sub
    int32_t noSave = 0;
    int32_t frameRate = 0;
    int32_t bitRate = 0;
};

struct KOSDPara {
    int32_t enable = 0;
    int32_t timeEnable = 0;
    int32_t timePosition = 0;
    int32_t dateFormat = 0;
    int32_t timeFormat = 0;
    int32_t showWeek = 0;
    int32_t textEnable = 0;
    int32_t textPosition = 0;
    char text[64] = {}; // UTF-8
    int32_t lockDefault = 0;
};

struct KImagePara {
    int32_t flip = 0;
    int32_t mirror = 0;
    int32_t ntsc = 0; // 0 PAL, other NTSC
    int32_t lockDefault = 0;
};

struct KLampPara {
    int32_t lampType = 0;
    int32_t dayNightSwitch = 0;
    int32_t lockDefault = 0;
};

struct KAccountPara {
    char name[32] = {};
    char password[40] = {};
    int32_t lockDefault = 0;
};

struct KSystemPara {
    int32_t language = 0;
    int32_t timeZone = 0;
    char deviceModel[32] = {}; // empty for no change
    int32_t lockDefault = 0;
};

struct KSystemMaintenance {
    int32_t autoReboot = 0;
    int32_t autoRebootDay = 0; // 0 Sunday .. 6 Saturday, 7 every day
    int32_t autoRebootHour = 0;
    int32_t autoRebootMin = 0;
    int32_t lockDefault = 0;
};

struct KGB28181Para {
    int32_t enable = 0;
    int32_t sipLocalPort = 0;
    QString sipServerId;
    QString sipServerDomain;
    QString sipServerAddr;
    int32_t sipServerPort = 0;
    QString sipUserName;
    QString sipUserId;
    QString sipUserPwd;
    int32_t transStream = 0;   // 0 main, other sub
    int32_t transProtocol = 0; // 0 TCP, other UDP
    int32_t registerExpires = 0;
    int32_t registerInterval = 0;
    int32_t heartbeatInterval = 0;
    int32_t heartbeatTimeout = 0;
    QString videoChn1Id;
    int32_t lockDefault = 0;
};

struct VodQueryDay {
    uint32_t requestId = 0;
    QDateTime beginTime;
    QDateTime endTime;
    int32_t pageSize = 0;
};

struct VodQueryMonth {
    uint32_t requestId = 0;
    int32_t year = 0;
    int32_t month = 0;
};

struct VodStartPara {
    QDateTime beginTime;
    QDateTime endTime;
    QDateTime seekTime;
};

struct VodDownloadPara {
    QDateTime beginTime;
    QDateTime endTime;
};

// ---- result records ----

struct KStorageDisk {
    int32_t status = StorageNoDisk; // KStorageStatus
    int32_t partitionNumber = 0;
    int32_t totalSpace = 0;
    int32_t freeSpace = 0;
};

struct KWifiData {
    int32_t quality = 0;
    int32_t signal = 0;
    int32_t noise = 0;
};

struct K4GSignal {
    int32_t signal = 0; // dBm
    int32_t noise = 0;
};

struct KVideoEncPara {
    int32_t codec = AVCodecNone; // KAVCodecID
    int32_t width = 0;
    int32_t height = 0;
    int32_t frameRate = 0;
    int32_t selfFilled = 0; // set by a stream reader that filled the record itself
    int32_t bitRate = 0;
};

struct KAudioEncPara {
    int32_t codec = AVCodecNone; // KAVCodecID
    int32_t sampleRate = 0;
    int32_t bitWidth = 0;
    int32_t channelCount = 1;
};

struct KIPCAlarm {
    int32_t type = -1; // 0 motion, 1 alarm input, 2 human, 3 voice, -1 other
    int32_t status = 0;
};

struct VodFragment {
    int64_t begin = 0; // seconds since 1970-01-01 UTC
    int64_t end = 0;
};

struct VodQueryDayResult {
    int32_t sumNum = 0;
    QList<VodFragment> fragments;
};

struct VodQueryMonthResult {
    int32_t days = 0;
};

struct VodSdp {
    int32_t channel = 0;
    bool videoEnable = false;
    bool audioEnable = false;
    int32_t fileId = 0;
    KVideoEncPara video;
    KAudioEncPara audio;
};

// ---- frame records (libraries' codec numbering) ----

// Codec numbers of the libraries' frame records and the frame headers.
enum KLibraryCodec : uint32_t {
    LibCodecH264 = 0,
    LibCodecH265 = 1,
    LibCodecVideo3 = 2,
    LibCodecG711A = 3,
    LibCodecG711U = 4,
    LibCodecPCM = 5,
};

// One video frame; data belongs to the library and is valid only during the
// callback that delivered it.
struct KVideoFrame {
    const uint8_t *data = nullptr;
    uint32_t length = 0;
    uint32_t codec = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frameRate = 0;
    uint32_t extra = 0;
    uint32_t frameType = 0; // 0 key frame, 1..3 other video frames
    uint64_t timestamp = 0;
};

// One audio frame; bitWidth is a code: 1 means 16 bits, 2 means 32 bits,
// anything else 8 bits.
struct KAudioFrame {
    const uint8_t *data = nullptr;
    uint32_t length = 0;
    uint32_t codec = 0;
    uint32_t sampleRate = 0;
    uint32_t bitWidth = 0;
    uint32_t channelCount = 0;
    uint64_t timestamp = 0;
};

Q_DECLARE_METATYPE(KNetPara)
Q_DECLARE_METATYPE(KQwtPara)
Q_DECLARE_METATYPE(KAudioPara)
Q_DECLARE_METATYPE(KVideoPara)
Q_DECLARE_METATYPE(KVideoQualityHigh)
Q_DECLARE_METATYPE(KOSDPara)
Q_DECLARE_METATYPE(KImagePara)
Q_DECLARE_METATYPE(KLampPara)
Q_DECLARE_METATYPE(KAccountPara)
Q_DECLARE_METATYPE(KSystemPara)
Q_DECLARE_METATYPE(KSystemMaintenance)
Q_DECLARE_METATYPE(KGB28181Para)
Q_DECLARE_METATYPE(VodQueryDay)
Q_DECLARE_METATYPE(VodQueryMonth)
Q_DECLARE_METATYPE(VodStartPara)
Q_DECLARE_METATYPE(VodDownloadPara)
Q_DECLARE_METATYPE(KStorageDisk)
Q_DECLARE_METATYPE(KWifiData)
Q_DECLARE_METATYPE(K4GSignal)
Q_DECLARE_METATYPE(KVideoEncPara)
Q_DECLARE_METATYPE(KAudioEncPara)
Q_DECLARE_METATYPE(KIPCAlarm)
Q_DECLARE_METATYPE(VodFragment)
Q_DECLARE_METATYPE(VodQueryDayResult)
Q_DECLARE_METATYPE(VodQueryMonthResult)
Q_DECLARE_METATYPE(VodSdp)
Q_DECLARE_METATYPE(KVideoFrame)
Q_DECLARE_METATYPE(KAudioFrame)

#endif
