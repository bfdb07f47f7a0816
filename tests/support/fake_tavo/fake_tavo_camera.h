#pragma once
// FakeTavoCamera: the device side of TAVO TCP sessions for tests. A real TCP
// server on its own loopback address (127.x.y.z, chosen at random) at the
// protocol's port 8600, so several fakes run at once and the client connects
// exactly as it would to a camera. It logs clients in (modes 0, 1, 2, bad
// mode, bad proof; any connect result), sends keepalives, answers requests by
// cookie with a scripted result, body and delay per message id, streams live
// media after a media-control frame, sends notifications on demand, and
// misbehaves on command through named failure modes. It records every
// message a client sends (id, param, cookie, body) and refuses, closing the
// connection, a data frame whose message is not framed as the protocol
// fixes (flag 0xFFE8, frame length 40 + body_len), so a client's framing
// fault shows up in framingErrors().
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_upload_device.h"

namespace quillet::test
{

class FakeTavoConnection;

// How the device answers one request.
enum class FakeReplyMode {
    Normal,          // a reply with the scripted result, param and body
    NoReply,         // nothing at all
    CorruptMagic,    // the reply's frame header carries a wrong magic
    BadMsgFlag,      // the reply message's flag is not 0xFFE8
    BodyLenMismatch, // the message's body_len is one more than the body sent
    OversizeFrame,   // the frame length is announced far beyond the client's buffer
    ZeroCookie,      // the reply carries cookie 0
    DropConnection,  // the connection is closed instead of answering
};

struct FakeReply {
    uint16_t result = 100;
    uint32_t param = 0;
    std::string body; // sent as given (add the NUL yourself for JSON text)
    int delay_ms = 0;
    bool echo_param = false; // answer with the request's own param instead of `param`
    FakeReplyMode mode = FakeReplyMode::Normal;
};

// Ways to spoil the log-in.
enum class FakeHandshakeFault {
    None,
    NoAuthInfo,     // no auth info frame: the client goes on with mode 1
    BadAuthMagic,   // the auth info frame header has a wrong magic
    BadProof,       // mode 2 with a proof that is not the client's port digest
    NoConnectReply, // the connect request is never answered
    BadReplyMagic,  // the connect reply has a wrong magic
};

struct FakeTavoOptions {
    uint32_t auth_mode = 1; // sent in the auth info; 0, 1, 2, or anything else
    std::string nonce = "n0nce-of-the-fake";
    FakeHandshakeFault handshake_fault = FakeHandshakeFault::None;
    std::string user = "admin";
    std::string password = "secret";
    bool check_credentials = true;    // a wrong user or digest gets 0xE002
    uint16_t connect_result = 0;      // sent when the credentials pass
    int keepalive_interval_ms = 2000; // 0: no keepalives
    int media_interval_ms = 40;       // live frames while media is on
    // Upgrade and import requests without a scripted reply are answered by
    // the upload model (uploadDevice()); off, they answer 100 like any other.
    bool upload_model = false;
    // Upgrade and import chunks are kept in received() with their bodies;
    // false keeps them without body (long uploads in benchmarks).
    bool keep_upload_chunks = true;
};

// One data message the client sent.
struct FakeReceivedMessage {
    uint16_t msg_id = 0;
    uint16_t result = 0;
    uint32_t param = 0;
    uint64_t cookie = 0;
    uint32_t body_len = 0;
    std::string body;
    uint32_t channel = 0;
};

// One accepted log-in (or refused attempt) as the device saw it.
struct FakeLogin {
    uint32_t channel = 0;
    uint32_t mode = 0;
    std::string user;
    std::string pwd_digest;
    std::string key_digest; // raw 12 bytes
    std::string user_data;
    uint16_t result = 0;
};

class FakeTavoCamera
{
  public:
    FakeTavoCamera();
    ~FakeTavoCamera();
    FakeTavoCamera(const FakeTavoCamera &) = delete;
    FakeTavoCamera &operator=(const FakeTavoCamera &) = delete;

    // Listens on a fresh loopback address at port 8600. False when no
    // address could be bound.
    bool start(const FakeTavoOptions &options = FakeTavoOptions());
    void stop();
    const std::string &address() const { return address_; }

    // Changes the options for connections accepted from now on; keepalive
    // and media settings apply to running connections too.
    void setOptions(const FakeTavoOptions &options);
    FakeTavoOptions options() const;

    // Scripted answer for a message id; without one the device answers 100.
    void setReply(uint16_t msg_id, const FakeReply &reply);
    void clearReplies();
    bool hasReply(uint16_t msg_id) const;

    // The upload model: answers upgrade and import requests without a
    // scripted reply when the options ask for it, and counts every reboot
    // request the device accepts.
    FakeUploadDevice &uploadDevice() { return uploads_; }

    // Live connection control ------------------------------------------------
    // Stops (or resumes) every keepalive and reply while keeping connections open.
    void setSilent(bool silent);
    // Stops (or resumes) reading from the clients, so their sends back up.
    void setReadPaused(bool paused);
    bool readPaused() const;
    // Stops (or resumes) only the live media frames.
    void setMediaPaused(bool paused);
    // Closes every connection at once, without a disconnect frame.
    void dropConnections();
    // Sends a disconnect frame on every connection, then closes it.
    void sendDisconnect();
    // Sends one device message (notification, event, encode, stray reply...)
    // on every connection logged in on `channel` (-1: all).
    void sendMessage(uint16_t msg_id, uint32_t param, const std::string &body, uint64_t cookie = 0, int channel = -1,
                     uint16_t result = 0);
    // Device notifications and stream messages, on every logged-in connection
    // of `channel` (-1: all).
    void sendDiskFormat(uint32_t value, int channel = -1) { sendMessage(0x3982, value, std::string(), 0, channel); }
    void sendEventNotify(uint32_t value, int channel = -1) { sendMessage(0x4E80, value, std::string(), 0, channel); }
    void sendEventData(const std::string &body, int channel = -1) { sendMessage(0x4200, 0, body, 0, channel); }
    void sendEncode(const std::string &body, int channel = -1) { sendMessage(0x1200, 0, body, 0, channel); }
    // Sends raw bytes on every logged-in connection.
    void sendRaw(const std::vector<uint8_t> &bytes, int channel = -1);

    // Observations ---------------------------------------------------------
    std::vector<FakeReceivedMessage> received() const;
    // The messages with one id, in arrival order.
    std::vector<FakeReceivedMessage> receivedWithId(uint16_t msg_id) const;
    // Forgets the messages seen so far.
    void clearReceived();
    // Data frames the device refused: a frame shorter than a message header,
    // a message flag other than 0xFFE8, or a frame length other than 40 +
    // body_len. Each closed its connection. A client that frames correctly
    // leaves this empty.
    std::vector<std::string> framingErrors() const;
    std::vector<FakeLogin> logins() const;
    std::vector<int> mediaControls() const;
    int acceptedCount() const;
    int keepaliveAnswers() const;
    int disconnectFrames() const;
    int videoFramesSent() const;
    int liveConnections() const;
    // Waits until `condition` holds (checked on every event), up to `timeout_ms`.
    bool waitFor(const std::function<bool()> &condition, int timeout_ms) const;

    // Used by the connections.
    void notify() const;
    void recordLogin(const FakeLogin &login);
    void recordMessage(const FakeReceivedMessage &message);
    void recordMediaControl(int value);
    void recordKeepaliveAnswer();
    void recordDisconnect();
    void recordVideoFrame();
    void recordFramingError(const std::string &what);
    bool silent() const;
    bool mediaPaused() const;
    FakeReply replyFor(uint16_t msg_id) const;

  private:
    void acceptLoop();
    std::vector<std::shared_ptr<FakeTavoConnection>> connections() const;

    mutable std::mutex mutex_;
    mutable std::condition_variable cond_;
    FakeTavoOptions options_;
    std::vector<std::pair<uint16_t, FakeReply>> replies_;
    std::vector<FakeReceivedMessage> received_;
    std::vector<FakeLogin> logins_;
    std::vector<int> mediaControls_;
    std::vector<std::string> framingErrors_;
    std::vector<std::shared_ptr<FakeTavoConnection>> connections_;
    int accepted_ = 0;
    int keepaliveAnswers_ = 0;
    int disconnects_ = 0;
    int videoFrames_ = 0;
    bool silent_ = false;
    bool mediaPaused_ = false;
    bool readPaused_ = false;

    FakeUploadDevice uploads_;

    std::string address_;
    int listenFd_ = -1;
    std::atomic<bool> running_{false};
    std::thread acceptThread_;
};

} // namespace quillet::test
