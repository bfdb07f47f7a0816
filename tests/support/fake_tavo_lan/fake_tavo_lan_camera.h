#pragma once
// The LAN side of a fake TAVO camera: answers searches on UDP broadcast
// (port 38600), UDP multicast (239.255.255.250:38601) and raw Ethernet
// (ethertype 0x8030), and answers LAN settings requests with scripted
// results. One fake may stand for several cameras (one search reply per
// serial number). Start it inside a test namespace (a NetnsPeer thread or
// process): its sockets and capture live in the namespace of the thread
// that calls start().
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillet::test
{

// Named ways for the fake to misbehave.
enum class FakeLanFailure {
    None,
    Silent,          // receives and records, answers nothing
    WrongCookie,     // answers requests with a cookie the requester never used
    MalformedJson,   // search replies whose body is not JSON
    ShortDatagram39, // answers a search with a 39-byte message (too short to be one)
    Datagram40,      // answers a search with a bare 40-byte reply header, no body
};

struct FakeTavoLanOptions {
    std::vector<std::string> serials{"FAKE00000001"};
    // Address reported for serial i (default: the interface's own address).
    std::vector<std::string> addresses;
    std::string interfaceName; // empty: the first non-loopback adapter with IPv4
    std::string model = "QC-FAKE-4MP";
    std::string softwareVersion = "01.06.60";
    bool broadcast = true;
    bool multicast = true;
    bool raw = true; // needs CAP_NET_RAW; without it start() fails
    uint16_t broadcastPort = 38600;
    uint16_t multicastPort = 38601;
    FakeLanFailure failure = FakeLanFailure::None;
    // Scripted results of the LAN requests.
    uint16_t setNetResult = 100;
    uint16_t factoryTestModeResult = 100;
    uint16_t setVideoOsdResult = 100;
    uint16_t setSystemResult = 100;
    // A successful set-network request changes the address that later search
    // replies report for that serial, as a real camera would.
    bool adoptSetNetAddress = false;
};

// One message the fake received.
struct FakeLanMessage {
    uint32_t kind = 0; // 1 broadcast, 2 multicast, 4 raw Ethernet
    uint16_t msgId = 0;
    uint16_t result = 0;
    uint32_t param = 0;
    uint64_t cookie = 0;
    uint32_t bodyLen = 0;
    std::string body;        // up to the first NUL
    size_t length = 0;       // whole datagram or frame payload
    std::string fromAddress; // UDP sender
    uint16_t fromPort = 0;
    std::string toAddress;            // UDP destination address (255.255.255.255, group or unicast)
    std::array<uint8_t, 6> fromMac{}; // raw sender
    std::array<uint8_t, 6> toMac{};   // raw destination
};

class FakeTavoLanCamera
{
  public:
    explicit FakeTavoLanCamera(FakeTavoLanOptions options = {});
    ~FakeTavoLanCamera();
    FakeTavoLanCamera(const FakeTavoLanCamera &) = delete;
    FakeTavoLanCamera &operator=(const FakeTavoLanCamera &) = delete;

    // Opens the sockets and the capture in the calling thread's namespace and
    // starts serving. False (see error()) when any requested part fails.
    bool start();
    void stop();
    const std::string &error() const { return error_; }

    const std::string &interfaceName() const { return ifName_; }
    const std::array<uint8_t, 6> &mac() const { return mac_; }

    void setFailure(FakeLanFailure failure) { failure_ = failure; }
    // Replies the system refused to send even after waiting for room.
    size_t sendFailures() const { return sendFailures_; }
    // When the last reply left (std::chrono::steady_clock, in ns since its
    // epoch; 0 before the first): lets a benchmark time the receiver from
    // the last reply sent rather than from its own request.
    int64_t lastReplySentNs() const { return lastReplySentNs_.load(); }

    std::vector<FakeLanMessage> received() const;
    void clearReceived();
    // Waits (bounded) until at least `count` messages with `msgId` arrived.
    bool waitForMessages(uint16_t msgId, size_t count, int timeoutMs) const;

    // Sends a message of the test's making: as a raw frame to `toMac`, or as a
    // datagram from the broadcast (kind 1) or multicast (kind 2) socket to
    // 255.255.255.255 or the group at `port`. Call while started.
    void injectRaw(const std::array<uint8_t, 6> &toMac, const std::string &message);
    void injectDatagram(uint32_t kind, uint16_t port, const std::string &message);

    // The JSON search reply for serial number index `i`.
    std::string searchReplyBody(size_t i) const;

  private:
    void run();
    void handleUdp(int fd, uint32_t kind);
    void handleRaw();
    void answer(const FakeLanMessage &request, int udpFd);
    void sendUdp(int fd, const std::string &to, uint16_t port, const std::string &message);
    void sendRaw(const std::array<uint8_t, 6> &to, std::string message);
    void record(const FakeLanMessage &message);
    void noteReplySent();

    FakeTavoLanOptions options_;
    std::atomic<FakeLanFailure> failure_;
    std::string ifName_;
    unsigned ifIndex_ = 0;
    uint32_t ifAddress_ = 0; // network order
    uint32_t ifMask_ = 0;
    std::array<uint8_t, 6> mac_{};
    int bcastFd_ = -1;
    int mcastFd_ = -1;
    void *pcap_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<size_t> sendFailures_{0};
    std::atomic<int64_t> lastReplySentNs_{0};
    std::string error_;

    mutable std::mutex mutex_;
    mutable std::condition_variable cond_;
    std::vector<FakeLanMessage> received_;
    // Addresses taken from set-network requests, by serial index.
    mutable std::mutex adoptedMutex_;
    std::map<size_t, std::string> adoptedAddresses_;
};

// Builds a TAVO message (header + body) as a device would.
std::string fakeTavoMessage(uint16_t msgId, uint16_t result, uint32_t param, uint64_t cookie, const std::string &body);

} // namespace quillet::test
