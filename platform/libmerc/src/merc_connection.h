#pragma once
// One connection to a device: log-in in the caller's thread, then a receive
// thread that completes requests, keeps the heartbeat and delivers the
// device's events to the application's callbacks.
#include "merc.h"
#include "merc_socket.h"
#include "merc_wire.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace merc
{

class Connection : public std::enable_shared_from_this<Connection>
{
  public:
    Connection(uint64_t id, const merc_connect_param_s &param, const merc_init_param_s &callbacks);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    uint64_t id() const { return id_; }
    merc_handle_t handle() const { return reinterpret_cast<merc_handle_t>(static_cast<uintptr_t>(id_)); }

    // TCP connection, hello and log-in; blocks the caller up to the record's
    // time-out. Returns a result code.
    int open();
    // Starts the receive thread once open() succeeded.
    int startReceiver();
    // Ends a pending open() or request wait early.
    void interrupt();
    // Closes the connection for good: says goodbye when the link is up, ends
    // the receive thread (or lets it end by itself when called from it) and
    // fails every waiting request. No status callback follows.
    void close();

    // One request and its reply: the device's result code, or the library's
    // own code when no reply came. `answer` (may be null) receives the
    // reply's body as it arrived.
    int request(uint16_t command, uint8_t channel, int32_t arg1, int32_t arg2, const void *body, uint32_t length,
                std::vector<uint8_t> *answer);
    // A message that gets no reply (talk audio).
    int sendOneWay(wire::MsgType type, uint8_t channel, const void *body, uint32_t length);

    void setHeartbeat(int intervalSec, int count);

  private:
    struct Pending {
        bool done = false;
        int result = 0;
        std::vector<uint8_t> body;
    };

    int send(const wire::Header &header, const uint8_t *body, size_t length, uint64_t deadline);
    // Reads the next message during log-in.
    int readMessage(wire::Header &header, std::vector<uint8_t> &body, uint64_t deadline);
    int hello(uint64_t deadline, std::vector<uint8_t> &nonce);
    int login(uint64_t deadline, const std::vector<uint8_t> &nonce);

    void receiveLoop();
    // Returns false when the message is a protocol fault.
    bool dispatch(const wire::Header &header, std::vector<uint8_t> &body);
    void completeRequest(const wire::Header &header, std::vector<uint8_t> &body);
    bool deliverFrame(const wire::Header &header, const std::vector<uint8_t> &body);
    bool deliverQueryResult(const wire::Header &header, const std::vector<uint8_t> &body);
    // Marks the link dead, fails waiting requests; true for the first call.
    bool markLost(int code);
    bool callbacksAllowed() const;

    const uint64_t id_;
    std::string ip_;
    uint16_t port_ = 0;
    std::string user_;
    std::string password_;
    int32_t requiredVersion_ = 0;
    uint64_t timeoutMs_ = 5000;
    std::atomic<int> heartbeatIntervalSec_{5};
    std::atomic<int> heartbeatCount_{4};
    void *userData_ = nullptr;
    const merc_init_param_s callbacks_;

    net::WakeSignal wake_;
    int fd_ = -1;
    wire::FrameReader reader_; // used by open(), then by the receive thread only

    std::mutex sendMutex_;

    mutable std::mutex stateMutex_;
    std::condition_variable stateChanged_;
    bool linkUp_ = false;
    bool closing_ = false;
    int lostCode_ = MERC_RET_NOT_CONNECTED;
    uint32_t nextRequestId_ = 1;
    std::map<uint32_t, std::shared_ptr<Pending>> pending_;
    std::thread receiver_;
    std::thread::id receiverId_;
};

} // namespace merc
