#pragma once
// A fake MERC device speaking LDRP over UDP broadcast and raw Ethernet: it
// answers searches with a JSON body, answers requests with scripted results
// (or with named flaws), decrypts activation bodies and records everything it
// receives. Start it from a thread inside the namespace it should live in.
#include "fake_ldrp_wire.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillet::test
{

// How the device spoils its reply to one request.
enum class ReplyFlaw {
    None,
    Silent,         // no reply at all
    WrongSession,   // reply carries another session id
    ZeroCookie,     // reply carries cookie 0
    BadMagic,       // reply header magic wrong
    LengthOffByOne, // body_len one more than the bytes sent
    BadPadding,     // encrypted reply body whose pad bytes do not check
    Twice,          // the same reply sent two times
};

const char *replyFlawName(ReplyFlaw flaw);
bool replyFlawFromName(const std::string &name, ReplyFlaw *flaw);

struct ReplyScript {
    uint32_t result = 100;
    int delayMs = 0;
    ReplyFlaw flaw = ReplyFlaw::None;
};

enum class FakeTransport { Udp, Raw };

// One message the device received.
struct FakeReceived {
    FakeTransport via = FakeTransport::Udp;
    ldrpwire::Header header;
    bool decrypted = false; // encrypted body that decrypted with the device key
    std::string body;       // plain (decrypted) body
};

class FakeLdrpDevice
{
  public:
    struct Options {
        std::string iface; // the device's interface
        bool udp = true;
        bool raw = false;
        uint16_t port = 39102;
        std::string searchReply = R"({"SerialNo":"MERCFAKE0001","Model":"MC-100"})";
        ldrpwire::Key key = ldrpwire::kDefaultKey;
        bool answerSearch = true;
        // More devices behind the same interface: each body answers every
        // search as well, right after the device's own reply and back to
        // back, on raw Ethernet from a MAC of its own (the device's with the
        // last two bytes set to the body's index + 1).
        std::vector<std::string> crowdReplies;
    };

    explicit FakeLdrpDevice(Options options);
    ~FakeLdrpDevice();
    FakeLdrpDevice(const FakeLdrpDevice &) = delete;
    FakeLdrpDevice &operator=(const FakeLdrpDevice &) = delete;

    // Opens the sockets and captures in the calling thread's namespace.
    bool start(std::string *error = nullptr);
    void stop();

    void script(uint32_t requestId, ReplyScript script);
    const uint8_t *mac() const { return mac_; }

    // Device-initiated activation messages to the last client that searched,
    // over `via`. Returns false when no client is known yet.
    bool sendActivation(FakeTransport via, uint16_t subId, const std::string &body, bool encrypt);
    // Any raw message to that client, as given.
    bool sendRaw(FakeTransport via, const std::vector<uint8_t> &message);

    std::vector<FakeReceived> received() const;
    // Waits (bounded) until `count` messages with `requestId` have arrived.
    bool waitFor(uint32_t requestId, size_t count, int timeoutMs) const;
    // Waits (bounded) until a client has searched over `via`.
    bool waitForClient(FakeTransport via, int timeoutMs) const;

  private:
    // Where a message came from: answers go back there.
    struct Peer {
        uint32_t ip = 0;   // network byte order
        uint16_t port = 0; // network byte order
        uint8_t mac[6] = {};
    };
    struct Pending {
        std::chrono::steady_clock::time_point due;
        FakeTransport via;
        Peer to;
        std::vector<uint8_t> message;
    };

    void udpLoop();
    void rawLoop();
    void handle(FakeTransport via, const Peer &from, const uint8_t *message, size_t length);
    void reply(FakeTransport via, const Peer &to, const ldrpwire::Header &request);
    // To the last client that searched over `via`.
    void transmit(FakeTransport via, const std::vector<uint8_t> &message);
    void transmitTo(FakeTransport via, const Peer &to, const std::vector<uint8_t> &message,
                    const uint8_t *fromMac = nullptr);
    void flushDue();

    Options options_;
    uint8_t mac_[6] = {};
    uint64_t sessionId_;
    int udpFd_ = -1;
    void *pcap_ = nullptr;
    int wakeFd_ = -1;
    std::atomic<bool> quit_{false};
    std::thread udpThread_;
    std::thread rawThread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<uint32_t, ReplyScript> scripts_;
    std::vector<FakeReceived> received_;
    std::vector<Pending> pending_;
    bool haveUdpClient_ = false;
    uint32_t clientIp_ = 0;   // network byte order
    uint16_t clientPort_ = 0; // network byte order
    bool haveRawClient_ = false;
    uint8_t clientMac_[6] = {};
    std::mutex sendMutex_;
};

// The IPv4 address and MAC of an interface in the calling thread's namespace.
bool interfaceAddresses(const std::string &iface, std::string *ipv4, uint8_t mac[6]);

} // namespace quillet::test
