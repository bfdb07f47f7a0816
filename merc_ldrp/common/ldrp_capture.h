#pragma once
// One raw-Ethernet capture on one interface: captures frames of one
// ethertype addressed to the interface or to broadcast, and sends frames.
#include "ldrp_log.h"
#include "ldrp_socket.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace ldrp
{

constexpr uint16_t kEthertype = 0x9101;
constexpr size_t kEthHeader = 14;
constexpr size_t kMinFrame = 78;   // header + a 64-byte message
constexpr size_t kMaxFrame = 1513; // header + 1499 message bytes

// Whether this process may capture raw frames; `why` tells why not.
bool rawCapturePermitted(std::string *why);

class Capture
{
  public:
    using DataFn =
        std::function<void(int32_t captureId, const uint8_t srcMac[6], const uint8_t *payload, size_t length)>;

    // Opens the capture with the filter for `ethertype`; null after logging the reason.
    static std::unique_ptr<Capture> open(Logger &logger, const char *iface, uint16_t ethertype, const uint8_t ownMac[6],
                                         DataFn onData);
    ~Capture();
    Capture(const Capture &) = delete;
    Capture &operator=(const Capture &) = delete;

    void setId(int32_t id) { id_ = id; }
    int32_t id() const { return id_; }
    const std::string &iface() const { return iface_; }
    const uint8_t *ownMac() const { return ownMac_; }

    bool startThread();
    // Ends the capture thread and waits for it; the handle stays open.
    void stopThread();
    // Sends destination MAC + own MAC + ethertype + payload.
    bool sendFrame(const uint8_t dstMac[6], const uint8_t *payload, size_t length);

    // One captured frame (frame bytes, captured length, length on the wire).
    void handleFrame(const uint8_t *frame, uint32_t capturedLength, uint32_t frameLength);

  private:
    Capture(Logger &logger, void *handle, const char *iface, uint16_t ethertype, const uint8_t ownMac[6],
            DataFn onData);
    void run();

    Logger &logger_;
    void *handle_; // pcap_t
    std::string iface_;
    uint16_t ethertype_;
    uint8_t ownMac_[6];
    DataFn onData_;
    int32_t id_ = 0;
    std::thread thread_;
    WakeEvent wake_;
    std::atomic<bool> quit_{false};
    std::mutex sendMutex_;
};

} // namespace ldrp
