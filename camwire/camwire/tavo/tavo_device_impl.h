#ifndef CAMWIRE_TAVO_DEVICE_IMPL_H
#define CAMWIRE_TAVO_DEVICE_IMPL_H
// Device implementation of the TAVO protocol: one camera driven through
// tavolink over one command session (every request, key-frame requests and
// talk-back) and one stream session per open stream. The LAN operations come
// from LanDeviceAbstract.
//
// Threads: the daemon worker pool (connect, disconnect, streams,
// credentials), the setup, upgrade and import workers (requests), the stream
// threads and the audio worker of the audio and video library (stream
// status, media switch, key frames, talk), and tavolink's receive thread of
// each session, which reports its state through onConnectResult. No tavolink
// function is called while the device mutex is held. The outcome of a
// connect arrives later as a state report; the media switch-off after a
// stream (re)connect and the time synchronisation after a connect run on
// detached threads that hold a strong reference to the device.
//
// Files: connection and state reports (tavo_device_connection.cpp), streams
// and key frames (tavo_device_streams.cpp), talk-back (tavo_device_talk.cpp),
// requests on the command session (tavo_device_operations.cpp), firmware
// upgrade and file import (tavo_device_upgrade.cpp) and the operations that
// answer at once (tavo_device_answered_at_once.cpp).

#include <mutex>
#include <vector>

#include "device_request_operations.h"
#include "lan_device_abstract.h"
#include "protocol_operations.h"

class CAMWIRE_EXPORT TAVODeviceImpl : public LanDeviceAbstract, public TavoStreamOperations
{
  public:
    // Media time-out of a stream session whose media is switched, in ms.
    static constexpr int kMediaSwitchTimeoutMs = 3000;

    TAVODeviceImpl(int channelCount, int streamCount);
    ~TAVODeviceImpl() override;

    // ---- connection (command session) ----
    // 0 session started (the outcome arrives as a state report), 1 refused or
    // the record offers no TAVO commands, 13 SDK not started, 14 already
    // connected or connecting.
    KRetError connect(int timeoutSec, int retry) override;
    void disconnect() override;
    // True for the statuses from which a new session may start: 0, 7, 14, 15, 17.
    bool isConnectable() override;
    // A session's state report, on that session's receive thread.
    void onConnectResult(void *handle, KChannelStatus status) override;
    // Pushes the current credentials into the command session: 0, 1, 13.
    KRetError resetConnectParam() override;

    // ---- streams (one session each) ----
    // 0 session started, 1 refused, 2 bad index, 13, 14 already open or opening.
    KRetError openStream(int channel, int stream, int timeoutMs) override;
    void closeStream(int channel, int stream) override;
    // The stream's status, indexed with the device's own layout; 15 for an
    // index outside the device.
    KChannelStatus getStreamStatus(int channel, int stream) override;
    KChannelStatus getStreamStatusSafe(int index);
    bool isStreamOpenable(int channel, int stream) override;
    // Switches video and audio of a stream session together: 0, 3 stream not
    // connected, 11 refused, 13, 14 already in that state.
    KRetError enableMediaTransmit(int channel, int stream, bool on) override;
    KRetError enableMediaTransmitSafe(int index, bool on);
    KRetError setMediaDataTimeout(int channel, int stream, int ms) override;
    KRetError resetStreamParam(int channel, int stream) override;
    // Asks the command session for a key frame of the stream: 0, 2, 3, 11, 13.
    KRetError requestVideoIFrame(int channel, int stream) override;

    // ---- talk-back on the command session; the channel is not used ----
    KRetError startTalk(int channel) override;
    KRetError stopTalk(int channel) override;
    KRetError sendTalkData(int channel, char *data, int length) override;

    // ---- requests on the command session: 0, 3, 9, 10, 11, 13 ----
    // resetDevice: mode 0 simple recovery, any other full recovery.
    // ptzControl: commands 0 to 19; any other answers 2 and sends nothing.
    // Answered at once, nothing sent: getDeviceTime 15, setVideoQualityHigh
    // 0, setSystemMaintenance 0, setGB28181 15
    // (tavo_device_answered_at_once.cpp).
    // Firmware upgrade and file import (tavo_device_upgrade.cpp) block until
    // the run ends, reporting each step on this thread: 0 done, 1 failed, 2
    // an image shorter than its header says or no checked file to import, 3
    // no command session, 13 SDK not started.
    CAMWIRE_DEVICE_REQUEST_OPERATIONS

  private:
    KRetError importFile(int fileKind, const std::function<void(int, KImportFileStep, unsigned)> &progress);
    // Slot index from the search record's streams per channel; -1 when it
    // does not fit an int.
    int recordSlotIndex(int channel, int stream) const;
    // Starts a session with TAVO_Connect; the library's result.
    int startSession(int channelNumber, int timeoutMs, void **handle);
    void onCommandSessionState();
    // The switch-off that a stream session's (re)connect owes, unless a
    // caller's media switch has made it first. Runs on a detached thread.
    void switchOffAfterConnect(int index);
    // Sends one media switch on a connected stream session and sets the
    // enabled flag by its outcome. Called with mediaSwitchMutex_ held.
    KRetError switchMedia(int index, void *handle, bool on);

    // Session set-up (the status test, TAVO_Connect and storing the handle
    // it returns), session close (TAVO_Disconnect and the status it leaves)
    // and the matching of a state report run under this lock, one at a time:
    // a report that arrives before TAVO_Connect has returned its handle then
    // waits for the handle instead of matching nothing, and two callers
    // cannot both start a session for the same slot. Taken before `mutex`,
    // never inside it; tavolink calls no callback while it holds a lock of
    // its own, so holding this across TAVO_Connect cannot deadlock.
    std::mutex sessionSetupMutex_;

    // Media switches of the stream sessions run one at a time under this
    // lock (taken after sessionSetupMutex_, before `mutex`); the tavolink
    // calls it covers only queue a frame and never wait for the device. A
    // state report of a connected stream marks the slot's switch-off as owed
    // before the status 1 becomes visible; whichever switch comes next (the
    // detached switch-off or a caller that saw the status) sends the owed
    // switch-off first, so a caller's switch-on is never undone by a
    // switch-off that ran late.
    std::mutex mediaSwitchMutex_;
    std::vector<bool> switchOffOwed_; // one per stream slot
};

#endif
