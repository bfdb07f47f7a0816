#ifndef CAMWIRE_PROTOCOL_OPERATIONS_H
#define CAMWIRE_PROTOCOL_OPERATIONS_H
// The operations that only one protocol's devices offer, as interfaces of
// their own: KNetDevice reaches them by asking its implementation for the
// interface, so any implementation that offers them (the protocol classes,
// or a scripted device that a test puts behind a KNetDevice) serves them.
// Same threads as the device operations of DeviceAbstract.

#include <cstddef>
#include <functional>

#include <QDateTime>
#include <QList>

#include "camwire_global.h"
#include "kframe_header.h"
#include "ksdk_records.h"
#include "ksdk_types.h"

// Stream sessions and connection parameters of TAVO devices.
class CAMWIRE_EXPORT TavoStreamOperations
{
  public:
    virtual ~TavoStreamOperations();
    virtual KRetError openStream(int channel, int stream, int timeoutMs) = 0;
    virtual void closeStream(int channel, int stream) = 0;
    virtual KChannelStatus getStreamStatus(int channel, int stream) = 0;
    virtual bool isStreamOpenable(int channel, int stream) = 0;
    virtual KRetError resetConnectParam() = 0;
    virtual KRetError resetStreamParam(int channel, int stream) = 0;
    virtual KRetError setMediaDataTimeout(int channel, int stream, int ms) = 0;
};

// System information, alarms, record search, playback and download of MERC
// devices.
class CAMWIRE_EXPORT MercDeviceOperations
{
  public:
    virtual ~MercDeviceOperations();
    virtual KRetError getSystemInfo(int channel, KDevSrchUserData &info) = 0;
    virtual KRetError registerAlarmCallback(unsigned channel,
                                            const std::function<void(const KIPCAlarm &)> &callback) = 0;
    virtual KRetError vodQueryDay(unsigned channel, const VodQueryDay &query, QList<VodFragment> &fragments,
                                  int timeoutMs) = 0;
    virtual KRetError vodQueryMonth(unsigned channel, const VodQueryMonth &query, int &days, int timeoutMs) = 0;
    virtual KRetError vodStart(unsigned channel, const VodStartPara &para) = 0;
    virtual KRetError vodDownloadStart(unsigned channel, const VodDownloadPara &para) = 0;
    virtual KRetError vodStop(unsigned channel) = 0;
    virtual KRetError vodPause(unsigned channel) = 0;
    virtual KRetError vodResume(unsigned channel) = 0;
    virtual KRetError vodDownloadStop(unsigned channel) = 0;
    virtual KRetError vodSeek(unsigned channel, const QDateTime &time) = 0;
    virtual KRetError vodSetSpeed(unsigned channel, int speed) = 0;
    virtual KRetError vodReadFrame(unsigned channel, KFrameHeader *frame, std::size_t bufferSize, int timeoutMs) = 0;
    virtual KRetError vodReadDLFrame(unsigned channel, KFrameHeader *frame, std::size_t bufferSize, int timeoutMs) = 0;
    virtual KRetError vodGetDownloadSdp(unsigned channel, VodSdp &sdp) = 0;
};

#endif
