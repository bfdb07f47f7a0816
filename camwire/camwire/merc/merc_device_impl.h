#ifndef CAMWIRE_MERC_DEVICE_IMPL_H
#define CAMWIRE_MERC_DEVICE_IMPL_H
// Device implementation of the MERC protocol, over the MERC client library
// (libmerc) on one command connection: connection and its state, live media
// switching, key-frame requests, talk-back, stream descriptions and alarms
// from the device, and every settings, query and factory-test request. The
// LAN operations come from LanDeviceAbstract; firmware upgrade and file
// import run on the upload step machine (merc_device_upgrade.cpp).
// Recordings on the device: record
// search by day and month, playback and download into per-channel frame
// queues that the audio and video library reads.
//
// Threads: the operations run on the callers' threads (the program's
// workers, the audio and video library's stream threads), each blocking while
// libmerc waits for the device. handleLiveSdp and handleAlarm run on
// libmerc's callback threads, called by the SDK while it holds a strong
// reference to the device, and so do the playback and search handlers. The
// device mutex of DeviceAbstract guards the command handle, the status, the
// stream flags and the alarm functions; `vodLock` guards the playback and
// download slots, the pending searches and the download descriptions. Neither
// is held across a libmerc call, while a reader waits or while an alarm
// function runs. The session set-up lock (sessionSetupMutex_) is held across
// merc_connect only, and by a connection report while it is matched.

#include <cstddef>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <QDateTime>
#include <QList>

#include "device_request_operations.h"
#include "lan_device_abstract.h"
#include "protocol_operations.h"
#include "stream_frame_queue.h"

// Derives from LanDeviceAbstract itself, not from a base that answers every
// operation with 15: each pure operation of DeviceAbstract is declared in
// this class, so one added there later fails the build until the MERC device
// answers it.
class MERCDeviceImpl : public LanDeviceAbstract, public MercDeviceOperations
{
  public:
    MERCDeviceImpl(int channelCount, int streamCount);
    ~MERCDeviceImpl() override;

    // ---- connection, media and talk ----
    // 0 connected; 1 refused (no MERC protocol bit: status 15; library
    // failure: status from its code) or ended by a disconnect during it
    // (status 14, the new connection closed); 2 address, user name or
    // password longer than 31 bytes; 13 SDK not started; 14 connected or
    // connecting already; 15 the device needs a newer protocol (status 17).
    // Every stream starts off on the new connection.
    KRetError connect(int timeoutSec, int retry) override;
    // Closes the command connection and forgets its handle, or makes a
    // connect in progress close what it opens; status 14 at once, every
    // stream off and its queue empty. Never waits for a connect.
    void disconnect() override;
    // False while connected (1) or connecting (16).
    bool isConnectable() override;
    KRetError setHeartbeatParam(unsigned interval, unsigned count) override;
    // On: 0 started; 17 the device is at its stream limit, 11 any other
    // refusal (the stream stays off either way). Off: 0 also when the device
    // refuses the stop, as the stream is off here and its frames are no
    // longer queued. 2 a channel or stream outside the device's streams;
    // 3 no command handle; 13; 14 the stream is already in that state.
    KRetError enableMediaTransmit(int channel, int stream, bool enable) override;
    KRetError requestVideoIFrame(int channel, int stream) override;
    // 16 when another client holds the talk channel.
    KRetError startTalk(int channel) override;
    KRetError stopTalk(int channel) override;
    KRetError sendTalkData(int channel, char *data, int length) override;
    // A connection report of libmerc, converted to a channel status.
    void onConnectResult(void *handle, KChannelStatus status) override;

    // ---- requests on the command connection ----
    // ptzControl takes commands 0..19; any other value answers 2 and sends
    // nothing. The MERC protocol has no alarm-port test:
    // factoryTestAlarmIn and factoryTestAlarmOut answer 15, nothing sent.
    // Firmware upgrade and file import block until the run ends, reporting
    // each step on this thread: 0 done, 1 failed, 2 an image shorter than
    // its header says or no checked file to import, 3 no command
    // connection, 11 (upgrade on firmware below V01.12.55) the longer
    // heartbeat refused, 13 SDK not started.
    CAMWIRE_DEVICE_REQUEST_OPERATIONS

    // ---- operations of MERC devices only ----
    // 15 when the reply lacks "DeviceModel2" (`info` untouched).
    KRetError getSystemInfo(int channel, KDevSrchUserData &info) override;
    // An empty function clears the channel's entry; 2 for a channel not
    // below the channel count.
    KRetError registerAlarmCallback(unsigned channel, const std::function<void(const KIPCAlarm &)> &callback) override;
    // Record search by day: the fragments that arrived within `timeoutMs`
    // (0 also when the answer stopped early or nothing is recorded); 1 when
    // the channel has no search table; 9, 11, 13, 3 as every request.
    KRetError vodQueryDay(unsigned channel, const VodQueryDay &query, QList<VodFragment> &fragments,
                          int timeoutMs) override;
    // Record search by month: 1 when the answer did not come in time.
    KRetError vodQueryMonth(unsigned channel, const VodQueryMonth &query, int &days, int timeoutMs) override;
    // Playback of a time range: 14 when the channel plays already, 17 when
    // the device refuses, 2 for a channel outside the device's channels.
    // One playback id is kept for all channels, and the pause, resume, seek,
    // speed and stop calls send it whatever channel they name: a caller must
    // not start a playback on a second channel while one plays on another
    // (vodStop the first one first). Otherwise the first playback's frames
    // are dropped as of an unknown session and its controls reach the new
    // one's id on the wrong channel.
    KRetError vodStart(unsigned channel, const VodStartPara &para) override;
    // Download of a time range. A running download, on this channel or
    // another, is stopped first (11, nothing started, when the device
    // refuses to stop it), so a second start restarts it.
    KRetError vodDownloadStart(unsigned channel, const VodDownloadPara &para) override;
    KRetError vodStop(unsigned channel) override;
    KRetError vodPause(unsigned channel) override;
    KRetError vodResume(unsigned channel) override;
    KRetError vodDownloadStop(unsigned channel) override;
    KRetError vodSeek(unsigned channel, const QDateTime &time) override;
    KRetError vodSetSpeed(unsigned channel, int speed) override;
    // Playback and download frames into a buffer of `bufferSize` bytes (the
    // header, then the payload from byte 48): 18 for the end marker of a
    // recording, 8 time-out, 7 a frame larger than the buffer (consumed),
    // 2 no queue, 4 not connected.
    KRetError vodReadFrame(unsigned channel, KFrameHeader *frame, std::size_t bufferSize, int timeoutMs) override;
    KRetError vodReadDLFrame(unsigned channel, KFrameHeader *frame, std::size_t bufferSize, int timeoutMs) override;
    KRetError vodGetDownloadSdp(unsigned channel, VodSdp &sdp) override;

    // ---- from libmerc's callbacks (library threads) ----
    // A live stream description: `length` bytes of JSON without terminator.
    void handleLiveSdp(unsigned channel, unsigned stream, const unsigned char *sdp, unsigned length);
    // An alarm: `length` bytes of JSON; the channel's function, if any, is
    // called with the parsed alarm on this thread.
    void handleAlarm(unsigned channel, const unsigned char *json, unsigned length);
    // Playback or download frames of session `session`; a frame of length 0
    // marks the end of a recording.
    void handleVodVideoData(unsigned channel, unsigned session, const KVideoFrame *frame);
    void handleVodAudioData(unsigned channel, unsigned session, const KAudioFrame *frame);
    // The stream description of a playback or download (JSON by length).
    void handleVodSdp(unsigned channel, unsigned session, const unsigned char *text, unsigned length);
    // One answer (page) of a record search (JSON by length).
    void handleVodQuery(unsigned channel, unsigned requestId, const unsigned char *text, unsigned length);

  private:
    // Stores `status` unless a disconnect or a later connect has come since
    // connect attempt `attempt` began; false when one has.
    bool finishAttempt(uint64_t attempt, KChannelStatus status);
    // Every stream off (under the device mutex), and every stream queue
    // emptied (takes the device mutex itself).
    void disableLiveStreamsLocked();
    void emptyLiveQueues();

    KRetError importFile(int fileKind, const std::function<void(int, KImportFileStep, unsigned)> &progress);
    using SettingCall = int (*)(void *handle, uint8_t channel, const char *body, uint32_t length);
    using QueryCall = int (*)(void *handle, uint8_t channel, char *reply, uint32_t *length);
    using BodyBuilder = std::function<int(char *buffer, int size)>;
    using ReplyReader = std::function<KRetError(const char *reply, int length)>;

    // SDK started, a command handle and status 1: RetSuccess with the handle,
    // else the result to answer (logged).
    KRetError requestGuard(void *&handle) const;
    // The guard, then `build` into `body` (zeroed first, `size` bytes): RetSuccess
    // with the handle and the body's length, else the result to answer (logged,
    // a failed build with `buildFailText`).
    KRetError guardAndBuild(void *&handle, const char *buildFailText, const BodyBuilder &build, char *body, int size,
                            int &length) const;
    // The guard, then the library call; a result other than 100 is logged
    // with `failText` and gives 11.
    KRetError runRequest(const char *failText, const std::function<int(void *handle)> &call);
    // The guard, a body built into a zeroed 4096-byte buffer, then the setting
    // on channel 0.
    KRetError sendSetting(const char *buildFailText, const char *failText, const BodyBuilder &build, SettingCall call);
    // The guard, the query on channel 0 into a zeroed 4096-byte buffer, then
    // `read` on the reply.
    KRetError runQuery(const char *failText, QueryCall call, const ReplyReader &read);
    // Address and serial number for log lines.
    QString addressText() const;

    // ---- playback, download and record search ----
    // A playback or download queue of one channel. Readers and writers take
    // their own reference to the queue, so a stop that drops the slot's
    // never frees a queue still in use.
    struct VodSlot {
        std::shared_ptr<StreamFrameQueue> queue;
        bool started = false;
    };
    struct VodQryDayReqLog {
        uint32_t requestId = 0;
        QDateTime beginTime;
        QDateTime endTime;
        int pageSize = 0;
        int total = 0; // SumNum of the latest page
        QList<VodFragment> fragments;
        bool complete = false;
    };
    struct VodQryMonthReqLog {
        uint32_t requestId = 0;
        int year = 0;
        int month = 0;
        int days = 0;
        bool complete = false;
    };
    struct VodQueryTables {
        std::map<uint32_t, VodQryMonthReqLog> month;
        std::map<uint32_t, VodQryDayReqLog> day;
    };

    // Starts a playback (download false) or download on a channel.
    KRetError startVodSession(bool download, unsigned channel, const char *buildFailText, const char *failText,
                              const BodyBuilder &build);
    // Stops the download running on `channel` (merc_vod_download_stop with
    // the download id) and drops its queue; 11 when the device refuses, and
    // the download stays as it is.
    KRetError stopDownload(void *handle, unsigned channel);
    // Stops the running download of any channel first, if there is one.
    KRetError endRunningDownload(void *handle);
    // The guard, then a call for the current playback with a body.
    KRetError vodSessionSetting(const char *buildFailText, const char *failText, unsigned channel,
                                const BodyBuilder &build,
                                int (*call)(void *, uint8_t, uint32_t, const char *, uint32_t));
    void queueVodFrame(bool video, unsigned channel, unsigned session, const KVideoFrame *videoFrame,
                       const KAudioFrame *audioFrame);
    KRetError readVodOrDLDataImpl(bool download, unsigned channel, KFrameHeader *frame, std::size_t bufferSize,
                                  int timeoutMs);
    bool createVodQryDayReqLog(unsigned channel, const VodQueryDay &query);
    bool waitVodQryDayResult(unsigned channel, uint32_t requestId, int timeoutMs, QList<VodFragment> &fragments);
    void releaseVodQryDayReqLog(unsigned channel, uint32_t requestId);
    bool createVodQryMonthReqLog(unsigned channel, const VodQueryMonth &query);
    bool waitVodQryMonthResult(unsigned channel, uint32_t requestId, int timeoutMs, int &days);
    void releaseVodQryMonthReqLog(unsigned channel, uint32_t requestId);

    // merc_connect with the storing of the handle it returns, and the
    // matching of a connection report to the command handle, run under this
    // lock one at a time: a report that arrives before merc_connect has
    // returned waits for the handle instead of matching nothing. Taken
    // before `mutex`, never inside it. libmerc calls back without a lock of
    // its own and merc_connect waits for no callback; merc_disconnect does
    // wait for a running callback, so it is never called under this lock.
    // A report of an older connection that arrives during a connect also
    // waits, so closing that older connection then lasts until merc_connect
    // returns (at most the connect's time-out).
    std::mutex sessionSetupMutex_;
    // Counts connect attempts and disconnects (device mutex): a connect
    // whose attempt is no longer the latest when merc_connect returns was
    // overtaken by a disconnect and closes what it opened.
    uint64_t connectAttempt_ = 0;

    // Channels of the per-channel tables, fixed at construction.
    std::size_t vodChannels = 0;
    std::atomic<uint32_t> vodSessionCounter{0};
    // The running playback's id and the running download's id, each one
    // for the whole device (see vodStart).
    std::atomic<uint32_t> vodSessionId{0};
    std::atomic<uint32_t> vodDLSessionId{0};
    mutable std::mutex vodLock;
    // Signalled (with vodLock) when a search is answered.
    std::condition_variable vodQueryAnswered;
    std::vector<VodSlot> vodSlots;
    std::vector<VodQueryTables> vodQueries;
    std::vector<VodSdp> vodDLSdps;
    std::vector<VodSlot> vodDLSlots;
    // One alarm function per channel, guarded by the device mutex.
    std::vector<std::function<void(const KIPCAlarm &)>> alarmCallbacks;
};

#endif
