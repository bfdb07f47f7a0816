#pragma once
// A stand-in window manager for tests on Xvfb: it announces on the root
// window that it handles _NET_WM_MOVERESIZE (with _NET_SUPPORTED and a
// _NET_SUPPORTING_WM_CHECK window) and records every such request a client
// sends to the root window, without moving or resizing anything. Windows
// map as they would with no window manager. Start it before the
// application connects to the display; it reads events on a thread of its
// own and its record may be read from any thread.
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct xcb_connection_t;

namespace guitest
{

class EwmhStandIn
{
  public:
    // One _NET_WM_MOVERESIZE request as the client sent it.
    struct Request {
        std::uint32_t window;
        int rootX;
        int rootY;
        int direction; // 0 top-left ... 7 left clockwise, 8 move
        int button;
    };

    EwmhStandIn() = default;
    ~EwmhStandIn();
    EwmhStandIn(const EwmhStandIn &) = delete;
    EwmhStandIn &operator=(const EwmhStandIn &) = delete;

    // Connects to $DISPLAY and announces the support; false with a reason.
    bool start(std::string *whyNot);
    void stop();

    std::vector<Request> requests() const;
    void clear();

  private:
    void run();

    xcb_connection_t *connection_ = nullptr;
    std::uint32_t moveResizeAtom_ = 0;
    int wakeFds_[2] = {-1, -1};
    std::thread reader_;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
};

} // namespace guitest
