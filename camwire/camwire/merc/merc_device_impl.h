#ifndef CAMWIRE_MERC_DEVICE_IMPL_H
#define CAMWIRE_MERC_DEVICE_IMPL_H
// Device implementation of the MERC protocol. Its session, playback and
// download operations answer 15 (unsupported) until the protocol's
// connection and operations join; the LAN operations come from
// LanDeviceAbstract.

#include <cstddef>
#include <functional>

#include <QDateTime>
#include <QList>

#include "device_operations_unsupported.h"
#include "lan_device_abstract.h"

class MERCDeviceImpl : public DeviceOperationsUnsupported<LanDeviceAbstract>
{
  public:
    MERCDeviceImpl(int channelCount, int streamCount);
    ~MERCDeviceImpl() override;

    // Operations of MERC devices only.
    KRetError getSystemInfo(int channel, KDevSrchUserData &info);
    KRetError registerAlarmCallback(unsigned channel, const std::function<void(const KIPCAlarm &)> &callback);
    KRetError vodQueryDay(unsigned channel, const VodQueryDay &query, QList<VodFragment> &fragments, int timeoutMs);
    KRetError vodQueryMonth(unsigned channel, const VodQueryMonth &query, int &days, int timeoutMs);
    KRetError vodStart(unsigned channel, const VodStartPara &para);
    KRetError vodDownloadStart(unsigned channel, const VodDownloadPara &para);
    KRetError vodStop(unsigned channel);
    KRetError vodPause(unsigned channel);
    KRetError vodResume(unsigned channel);
    KRetError vodDownloadStop(unsigned channel);
    KRetError vodSeek(unsigned channel, const QDateTime &time);
    KRetError vodSetSpeed(unsigned channel, int speed);
    // Playback and download frames into a buffer of `bufferSize` bytes.
    KRetError vodReadFrame(unsigned channel, KFrameHeader *frame, std::size_t bufferSize, int timeoutMs);
    KRetError vodReadDLFrame(unsigned channel, KFrameHeader *frame, std::size_t bufferSize, int timeoutMs);
    KRetError vodGetDownloadSdp(unsigned channel, VodSdp &sdp);
};

#endif
