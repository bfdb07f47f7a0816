// A program that ends with a libmerc connection still open, for the exit
// test: the library must close it (and join its receive thread) before the
// program's statics are destroyed, also those made after the library started.
//
// The device is a fake on loopback, a static made before the library
// started, so it keeps serving until the library's exit work is done. Exit status 0 when the connection was up;
// the library's log lines written after main returned are printed as
// "after main: <line>", lines arriving after a late static was destroyed as
// "log after exit: <line>".
#include "fake_merc_device.h"
#include "merc.h"

#include <openssl/crypto.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace
{

constexpr int kLifetimeLimitS = 30;

std::atomic<bool> mainReturned{false};
std::atomic<bool> lateStaticGone{false};

// Made after the library started, as a program's logger or Qt makes theirs.
struct LateStatic {
    ~LateStatic() { lateStaticGone = true; }
};

void onLog(uint8_t, const char *text)
{
    if (lateStaticGone.load())
        std::printf("log after exit: %s\n", text);
    else if (mainReturned.load())
        std::printf("after main: %s\n", text);
    std::fflush(stdout);
}

int fail(const char *why)
{
    std::fprintf(stderr, "exit helper: %s\n", why);
    return 2;
}

} // namespace

int main()
{
    alarm(kLifetimeLimitS); // never outlive a stuck test
    // OpenSSL registers its clean-up for the exit when it is first set up.
    // Set up here, before the device is made, its clean-up runs after the
    // device (and the session threads it joins) has gone, never while a
    // session thread may still hold one of its locks. The request must name
    // something to set up: a request for nothing returns at once and
    // registers nothing, and the first use (a session thread's random nonce,
    // say) would register the clean-up after the device.
    if (OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr) != 1)
        return fail("crypto set-up");
    static quillet::test::FakeMercDevice device;
    merc_init_param_s init{};
    init.log_level = 5;
    init.log = &onLog;
    if (merc_init(&init) != MERC_RET_OK)
        return fail("init");
    if (!device.start())
        return fail("fake device");
    merc_connect_param_s p{};
    p.version = 0x00010001;
    std::strncpy(p.ip, "127.0.0.1", sizeof p.ip - 1);
    p.port = device.port();
    std::strncpy(p.user, "admin", sizeof p.user - 1);
    std::strncpy(p.password, "s3cret", sizeof p.password - 1);
    p.timeout = 2;
    p.heartbeat_interval = 5;
    p.heartbeat_count = 4;
    merc_handle_t handle = nullptr;
    if (merc_connect(&p, &handle) != MERC_RET_OK || !device.waitLoggedIn(1, 5000))
        return fail("connect");
    static LateStatic late;
    (void)late;
    std::printf("scenario connected set up\n");
    std::fflush(stdout);
    mainReturned = true;
    return 0;
}
