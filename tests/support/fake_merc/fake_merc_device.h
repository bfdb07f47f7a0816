#pragma once
// A fake MERC device for tests: a TCP server on a loopback address that
// speaks the device side of the MERC protocol (hello, log-in with the
// password digest, heartbeats, requests with scripted results, status and
// alarm messages) and can misbehave in named ways.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_upload_device.h"

namespace quillet::test
{

class FakeMercDevice
{
  public:
    // How the device treats a client's hello.
    enum class Failure {
        None,
        Silence,        // accepts the TCP connection and never answers
        DropOnHello,    // closes the connection when the hello arrives
        CorruptHello,   // answers with a header of the wrong magic
        OversizedHello, // answers with a header announcing a body beyond the maximum
        TruncatedHello, // sends half a header, then closes
    };

    // Faults sent to logged-in sessions on request.
    enum class Fault {
        CorruptFrame,    // a header with a broken magic
        OversizedLength, // a header announcing a body beyond the maximum
        TruncatedFrame,  // half a message, then the connection closes
    };

    struct Options {
        std::string address = "127.0.0.1"; // a loopback address
        uint16_t port = 0;                 // 0: any free port
        std::string user = "admin";
        std::string password = "s3cret";
        uint32_t version = 0x00010001;
        int loginResult = 100; // a refusal code answers every correct log-in
        Failure failure = Failure::None;
        // Upgrade and import commands without a script are answered by the
        // upload model (uploadDevice()); off, they answer 100 like any other.
        bool uploadModel = false;
        // Upgrade and import chunks are kept in received() with their
        // bytes; false keeps them without (long uploads in benchmarks).
        bool keepUploadChunks = true;
        // Sent on a session right after the answer that accepts its log-in,
        // before any request: a status message with this code (0: none),
        // then, when set, the end of the connection. A client then gets
        // these while it is still returning from its connect call.
        int32_t statusAfterLogin = 0;
        bool closeAfterLogin = false;
    };

    // The answer to one request command.
    struct Script {
        int result = 100;
        std::string reply;             // JSON text; sent NUL-ended when not empty
        int delayMs = 0;               // wait before answering (a late reply)
        std::vector<uint8_t> rawReply; // sent as it is instead of `reply` when not empty
    };

    // One media frame as the device sends it.
    struct Frame {
        uint32_t type = 0; // 0..3 video, 4 audio, 5 stream description
        uint64_t timestamp = 0;
        uint16_t codec = 0;
        uint16_t width = 0, height = 0, extra = 0, frameRate = 0; // video
        uint16_t channels = 0;                                    // audio
        uint32_t sampleRate = 0, sampleWidth = 0;                 // audio
        std::vector<uint8_t> payload;
    };

    struct Received {
        uint16_t command = 0;
        uint8_t channel = 0;
        int32_t arg1 = 0;
        int32_t arg2 = 0;
        std::string body;           // up to the first NUL
        std::vector<uint8_t> bytes; // the whole body
    };

    // What a client announced while logging in.
    struct Login {
        uint32_t clientVersion = 0;   // hello: the version the client speaks
        uint32_t requiredVersion = 0; // hello: the version the client requires of the device
        std::string user;
        uint32_t heartbeatInterval = 0;
        uint32_t heartbeatCount = 0;
        bool accepted = false;
    };

    // Recordings of one channel, answered to record searches (command
    // 0x0A09) that are not scripted otherwise.
    struct Recordings {
        // Fragments as "yyyyMMddTHHmmss" begin and end texts.
        std::vector<std::pair<std::string, std::string>> fragments;
        int defaultPageSize = 10; // when the query gives no PageSize
        int pageLimit = -1;       // pages sent per day search (-1: all); fewer makes a search stop early
        int monthDays = 0;        // the "Days" answer of a month search
    };

    // What a playback or download sends once resumed (command 0x0A03), after
    // setVodStream: the frames, tagged with the session id, then the end
    // marker. Without it a resume sends nothing.
    struct VodStream {
        std::vector<Frame> frames;
        bool endMarker = true;
        // 0: every frame at once. Above 0: frames this far apart from a
        // sender of their own that follows pause, resume (of a running
        // session), seek (to the first key frame at or after the time) and
        // stop of that session.
        int frameIntervalMs = 0;
    };

    FakeMercDevice();
    explicit FakeMercDevice(const Options &options);
    ~FakeMercDevice();
    FakeMercDevice(const FakeMercDevice &) = delete;
    FakeMercDevice &operator=(const FakeMercDevice &) = delete;

    bool start(std::string *error = nullptr);
    void stop();
    uint16_t port() const { return port_; }
    const std::string &address() const { return options_.address; }

    // Unscripted commands answer 100 with an empty body.
    void script(uint16_t command, const Script &answer);
    void setRecordings(uint8_t channel, const Recordings &recordings);
    void setVodStream(const VodStream &stream);
    // Replies to heartbeats (default) or stays silent after log-in.
    void setAnswerHeartbeats(bool answer) { answerHeartbeats_ = answer; }
    // While held, log-in answers wait (the attempt is already in logins()),
    // so a test can act while the client is inside its connect call.
    // Releasing sends the waiting answers; stop() also ends the wait.
    void holdLoginAnswers(bool hold);

    // Actions on every logged-in session.
    void sendStatus(int32_t code);
    void sendAlarm(uint8_t channel, const std::string &json);
    void sendDiskFormat(int32_t percent);
    void sendRaw(const std::vector<uint8_t> &bytes);
    void sendLiveFrame(uint8_t channel, uint8_t stream, const Frame &frame);
    // A frame without payload tells the end of the recording.
    void sendVodFrame(uint8_t channel, uint32_t playbackId, const Frame &frame);
    void sendVodQueryResult(uint8_t channel, uint32_t queryId, const std::string &json);
    void dropSessions();
    void injectFault(Fault fault);

    // The upload model; it also counts every reboot the device accepts.
    FakeUploadDevice &uploadDevice() { return uploads_; }

    int loggedInCount() const;
    int openSessionCount() const;
    int byeCount() const;
    bool waitLoggedIn(int count, int timeoutMs) const;
    bool waitOpenSessions(int count, int timeoutMs) const;
    std::vector<Received> received() const;
    void clearReceived();
    // Every log-in attempt that reached the log-in step, in order.
    std::vector<Login> logins() const;
    bool waitReceived(size_t count, int timeoutMs) const;
    // Talk audio received so far, all channels in order.
    std::vector<uint8_t> talkData() const;
    bool waitTalkData(size_t bytes, int timeoutMs) const;

    // Speeds asked of playback sessions so far (command 0x0A06), in order.
    std::vector<int> vodSpeeds() const;

  private:
    struct Session;
    struct VodSender;

    // The paced stream of a resumed session; false when the stream is not
    // paced (the caller sends it at once).
    bool vodFollowUp(Session &session, const Received &request);
    void runVodSender(const std::shared_ptr<VodSender> &sender);
    void stopVodSenders();

    void acceptLoop();
    void sessionLoop(const std::shared_ptr<Session> &session);
    // Returns false when the session is to be closed.
    bool handle(Session &session, uint8_t type, uint32_t requestId, uint8_t channel, std::vector<uint8_t> &body);
    void reply(Session &session, uint8_t type, uint32_t requestId, uint8_t channel, int32_t result,
               const std::vector<uint8_t> &body);
    void sendToLoggedIn(const std::vector<uint8_t> &bytes);
    // Answers that follow a request's reply on the same session.
    void followUp(Session &session, const Received &request);
    void sendOn(Session &session, const std::vector<uint8_t> &bytes);
    void waitInterruptible(int ms) const;
    void waitWhileLoginsHeld();
    // The upload model's answer to an upgrade or import command; false for
    // other commands.
    bool answerUpload(int session, const Received &request, Script &answer);

    Options options_;
    uint16_t port_ = 0;
    int listenFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> answerHeartbeats_{true};
    bool holdLogins_ = false; // under mutex_
    std::thread acceptThread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<uint16_t, Script> scripts_;
    std::vector<std::shared_ptr<Session>> sessions_;
    std::vector<std::thread> sessionThreads_;
    std::vector<Received> received_;
    std::vector<Login> logins_;
    std::map<uint8_t, Recordings> recordings_;
    VodStream vodStream_;
    bool vodStreamSet_ = false;
    std::map<uint32_t, std::shared_ptr<VodSender>> vodSenders_;
    std::vector<std::thread> vodSenderThreads_;
    std::vector<uint8_t> talk_;
    int loggedIn_ = 0;
    int byes_ = 0;
    FakeUploadDevice uploads_;
    int uploadSessions_ = 0;
};

} // namespace quillet::test
