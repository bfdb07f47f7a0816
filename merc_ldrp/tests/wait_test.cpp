// The waits of the receive and capture threads: a wake-up ends one wait and
// is then used up, so the next wait sleeps its full time again.
#include "ldrp_socket.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

namespace
{

bool readableNow(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

TEST(LdrpWait, WakeUpIsConsumedByTheWaitItEnds)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    struct Case {
        const char *what;
        int fd;
        bool fdReadable;
        int expected;
    } cases[] = {
        {"wake event alone", -1, false, 0},
        {"quiet descriptor", pipeFds[0], false, 0},
        {"readable descriptor", pipeFds[0], true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ldrp::WakeEvent wake;
        ASSERT_TRUE(wake.ok());
        if (c.fdReadable) {
            ASSERT_EQ(write(pipeFds[1], "x", 1), 1);
        }
        wake.signal();
        EXPECT_EQ(ldrp::waitReadable(c.fd, wake, 1000), c.expected);
        EXPECT_FALSE(readableNow(wake.fd()));
        EXPECT_EQ(ldrp::waitReadable(c.fd, wake, 0), c.expected);
        if (c.fdReadable) {
            char byte;
            ASSERT_EQ(read(pipeFds[0], &byte, 1), 1);
        }
    }
    close(pipeFds[0]);
    close(pipeFds[1]);
}

} // namespace
