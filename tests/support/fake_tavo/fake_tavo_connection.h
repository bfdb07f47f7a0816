#pragma once
// One client connection of the fake camera, served by a thread of its own.
#include "fake_tavo_camera.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillet::test
{

class FakeTavoConnection
{
  public:
    FakeTavoConnection(FakeTavoCamera &camera, int fd, uint16_t peerPort);
    ~FakeTavoConnection();

    void start();
    // Ends the connection (abruptly) and waits for its thread.
    void stop();
    // Closes the socket from another thread; the serving thread then ends.
    void drop();

    bool loggedIn() const { return loggedIn_; }
    bool alive() const { return !finished_; }
    uint32_t channel() const { return channel_; }

    // Writes whole bytes; false when the connection is gone.
    bool send(const std::vector<uint8_t> &bytes);
    bool sendFrame(uint16_t type, uint16_t value, const std::vector<uint8_t> &payload);

  private:
    using Clock = std::chrono::steady_clock;
    struct Delayed {
        Clock::time_point due;
        std::vector<uint8_t> bytes;
        bool drop;
    };

    void run();
    // The auth-info frame that opens the log-in (none for the NoAuthInfo
    // fault); false when it could not be sent.
    bool sendAuthInfo();
    bool handshake();
    void serve();
    void answer(const FakeReceivedMessage &request);
    // The upload model's answer to an upgrade or import request without a
    // scripted reply; false for other messages.
    bool answerUpload(const FakeReceivedMessage &request, FakeReply &reply);
    void sendMedia(uint64_t sequence);
    bool readExact(void *buf, size_t n, int timeoutMs);

    FakeTavoCamera &camera_;
    int fd_;
    uint16_t peerPort_;
    std::thread thread_;
    FakeTavoOptions options_; // the camera's options when the connection came
    std::string proof_;       // the mode-2 proof sent, for checking the log-in
    bool authInfoSent_ = false;
    std::mutex writeMutex_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> loggedIn_{false};
    std::atomic<uint32_t> channel_{0};
    std::atomic<int> media_{0};
    std::vector<Delayed> delayed_; // only the serving thread touches it
    const int uploadSession_;      // this connection's session at the upload model
};

} // namespace quillet::test
