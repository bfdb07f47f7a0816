// Root-window properties and client messages over a plain xcb connection.
#include "ewmh_stand_in.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace guitest
{

namespace
{

// Passing 0 for only-if-exists makes the server create the atom when no client has named it yet.
// Each call waits for its reply, and a failed one gives XCB_ATOM_NONE.
xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

// A std::thread destroyed while still joinable ends the program, so the reader is joined here even
// if nobody called stop().
EwmhStandIn::~EwmhStandIn()
{
    stop();
}

bool EwmhStandIn::start(std::string *whyNot)
{
    int screenNumber = 0;
    connection_ = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an object even on failure, so the error has to be asked for, and the
    // failed connection still has to be disconnected.
    if (xcb_connection_has_error(connection_)) {
        *whyNot = "cannot connect to the X display";
        xcb_disconnect(connection_);
        connection_ = nullptr;
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // Walks to the screen that the display name selects: for ":0.1" screenNumber is 1, so the
    // iterator advances once.
    for (int i = 0; i < screenNumber && screens.rem; ++i) {
        xcb_screen_next(&screens);
    }
    const xcb_window_t root = screens.data->root;

    moveResizeAtom_ = internAtom(connection_, "_NET_WM_MOVERESIZE");
    const xcb_atom_t supported = internAtom(connection_, "_NET_SUPPORTED");
    const xcb_atom_t check = internAtom(connection_, "_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t wmName = internAtom(connection_, "_NET_WM_NAME");
    const xcb_atom_t utf8 = internAtom(connection_, "UTF8_STRING");

    const xcb_window_t checkWindow = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, checkWindow, root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const char name[] = "ewmh-stand-in";
    // The length leaves out the terminating null, so 13 bytes are stored.
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, checkWindow, wmName, utf8, 8, sizeof name - 1, name);
    // Both windows point to checkWindow. A client follows the root's property and expects the same
    // id on the window it finds there.
    for (xcb_window_t w : {root, checkWindow}) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, w, check, XCB_ATOM_WINDOW, 32, 1, &checkWindow);
    }
    const xcb_atom_t announced[] = {moveResizeAtom_, check};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root, supported, XCB_ATOM_ATOM, 32, 2, announced);
    // Client messages to the root arrive with substructure notification;
    // without redirection, windows still map by themselves.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root, XCB_CW_EVENT_MASK, &mask);
    // The reply is discarded; waiting for it ensures the server has handled the requests above
    // before start() returns, so an application that connects next finds the properties.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    if (xcb_connection_has_error(connection_) || pipe(wakeFds_) != 0) {
        *whyNot = "the display refused the stand-in's set-up";
        stop();
        return false;
    }
    // Started last, because run() reads the connection, the pipe and the atom without a lock.
    reader_ = std::thread([this] { run(); });
    return true;
}

// Can be called repeatedly, and after a failed start(). The reader is joined before the pipe and
// the connection it uses are closed; recorded requests stay readable.
void EwmhStandIn::stop()
{
    if (reader_.joinable()) {
        (void)!::write(wakeFds_[1], "x", 1);
        reader_.join();
    }
    for (int &fd : wakeFds_) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (connection_) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
    }
}

void EwmhStandIn::run()
{
    pollfd fds[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    for (;;) {
        // Empties xcb's own queue before sleeping: events already read from the socket would not
        // make poll() return.
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection_)) {
            // The top bit marks events sent by a client: 161 & 0x7f is 33, XCB_CLIENT_MESSAGE.
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
                if (message->type == moveResizeAtom_ && message->format == 32) {
                    const uint32_t *d = message->data.data32;
                    std::lock_guard<std::mutex> lock(mutex_);
                    requests_.push_back({message->window, static_cast<int>(d[0]), static_cast<int>(d[1]),
                                         static_cast<int>(d[2]), static_cast<int>(d[3])});
                }
            }
            std::free(event);
        }
        // Without this check a broken connection would keep poll() returning at once, and the loop
        // would spin.
        if (xcb_connection_has_error(connection_)) {
            return;
        }
        fds[0].revents = fds[1].revents = 0;
        // There is no timeout, so the byte that stop() writes to the pipe is what ends an idle
        // wait.
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) {
            return;
        }
    }
}

// Returns a copy, so the caller can walk it while the reader goes on appending.
std::vector<EwmhStandIn::Request> EwmhStandIn::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

// Forgets only what the reader has recorded so far; a message still on its way is added
// afterwards.
void EwmhStandIn::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
}

} // namespace guitest
