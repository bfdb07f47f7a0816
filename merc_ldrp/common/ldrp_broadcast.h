#pragma once
// UDP broadcast transport: one socket per served interface (at most 10) and
// one receive thread for all of them.
#include "ldrp_addr.h"
#include "ldrp_log.h"
#include "ldrp_socket.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace ldrp
{

class BroadcastService
{
  public:
    static constexpr int kSlots = 10;

    BroadcastService(Logger &logger, MER_GET_NIC_INFO_FUNC getNicInfo, Dispatch dispatch);
    ~BroadcastService();
    BroadcastService(const BroadcastService &) = delete;
    BroadcastService &operator=(const BroadcastService &) = delete;

    int32_t start(const char *iface);
    // Null: every interface. 100 when a slot was stopped, else 103.
    int32_t stop(const char *iface);
    // Sends one message to 255.255.255.255 at the record's port, on the
    // record's interface or (empty name) on every served interface.
    int32_t send(const merc_ldrp_addr_s &to, const uint8_t *message, size_t length);

    int servedCount();

    // Stops every interface and ends the receive thread, waiting for it
    // (unless called on that thread, which is then left to finish alone).
    // Nothing may start afterwards.
    void shutdown();

  private:
    struct Slot {
        char iface[48] = {};
        char ip[16] = {};
        int fd = -1;
    };
    struct Watched {
        int fd;
        char iface[48];
    };

    void recvThread();
    void receiveOne(const Watched &watched);
    void closeRetired();
    void retire(int fd);

    Logger &logger_;
    const MER_GET_NIC_INFO_FUNC getNicInfo_;
    const Dispatch dispatch_;
    std::shared_mutex tableLock_;
    Slot slots_[kSlots];
    std::atomic<bool> threadRunning_{false};
    std::atomic<bool> quit_{false};
    std::thread thread_;
    WakeEvent wake_;
    // Sockets of stopped interfaces wait here until the receive thread,
    // which may still be polling them, has let go of them.
    std::mutex retiredMutex_;
    std::vector<int> retired_;
};

} // namespace ldrp
