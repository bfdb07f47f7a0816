#pragma once
// Raw-Ethernet transport: a table of up to 10 sniffers, each with one
// capture (and its thread) on one interface.
#include "ldrp_addr.h"
#include "ldrp_capture.h"
#include "ldrp_log.h"

#include <list>
#include <memory>
#include <shared_mutex>

namespace ldrp
{

class SnifferService
{
  public:
    static constexpr int kSlots = 10;

    SnifferService(Logger &logger, MER_GET_NIC_INFO_FUNC getNicInfo, Dispatch dispatch);
    ~SnifferService();
    SnifferService(const SnifferService &) = delete;
    SnifferService &operator=(const SnifferService &) = delete;

    // Checks once that raw capture is possible; without it every start fails with 122.
    bool prepare();
    bool prepared() const { return prepared_; }

    int32_t start(const char *iface);
    // Null: every interface. 100 when a slot was stopped, else 103.
    int32_t stop(const char *iface);
    // Sends one message in a frame to the record's MAC, on the record's
    // interface or (empty name) on every started sniffer.
    int32_t send(const merc_ldrp_addr_s &to, const uint8_t *message, size_t length);

    // True on a capture thread while it hands a message to the dispatch
    // (the table lock is released by then): stopping a sniffer there would
    // wait for the very thread that asks.
    static bool inCaptureCallback();

  private:
    struct Slot {
        char iface[40] = {};
        uint16_t ethertype = 0;
        int32_t captureId = 0;
    };

    void onData(int32_t captureId, const uint8_t srcMac[6], const uint8_t *payload, size_t length);
    int32_t nextCaptureId();
    void closeCapture(int32_t captureId, const char *iface);

    Logger &logger_;
    const MER_GET_NIC_INFO_FUNC getNicInfo_;
    const Dispatch dispatch_;
    bool prepared_ = false;
    std::shared_mutex tableLock_;
    Slot slots_[kSlots];
    std::shared_mutex captureListLock_;
    std::list<std::unique_ptr<Capture>> captures_;
    int32_t lastCaptureId_ = 0;
};

} // namespace ldrp
