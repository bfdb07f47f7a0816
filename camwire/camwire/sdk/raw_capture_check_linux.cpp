#include "raw_capture_check.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace camwire
{

bool rawCaptureUsable()
{
    // A packet socket is what the capture library opens; creating one needs
    // CAP_NET_RAW. Protocol 0 and no bind: the socket receives nothing before
    // it is closed again.
    int fd;
    do {
        fd = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace camwire
