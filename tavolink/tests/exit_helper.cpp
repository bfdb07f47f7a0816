// A program that ends with a TAVO session open, for the exit test: once the
// process ends no session thread may call back into the program, even when
// the camera goes away while the program's statics are destroyed.
//
// Statics are made in this order: a slow one (its destruction waits a
// while), the fake camera, then, after the session is up, a late one. At exit
// the library ends the session first; then the statics go in the reverse
// order: the late static first (it reports whether the camera got the
// session's goodbye; from then on a callback is reported as "callback after
// exit: <state>"), then the camera, then the slow one, which gives a session
// thread that were still running time to show itself. Exit status 0 when the
// session was up.
//
// A thread of the program that nobody joins is inside a request the camera
// never answers when the process ends; a static made before the library
// started waits until that request has given up, so the request ends its
// wait after the library's own statics would have gone, and must find the
// library's request list still usable.
#include "fake_tavo_camera.h"
#include "tavolink.h"
#include "wait/wait_until.h"

#include <openssl/crypto.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace
{

constexpr int kLifetimeLimitS = 30;
// Bounds of the waits for the session and the camera: they end a broken run
// only, and leave a loaded machine time.
constexpr int kSessionUpLimitMs = 10000;
constexpr int kGoodbyeLimitMs = 10000;

std::atomic<bool> lateStaticGone{false};
std::atomic<int> lastState{-1};

struct SlowStatic {
    ~SlowStatic() { std::this_thread::sleep_for(std::chrono::milliseconds(500)); }
};

constexpr uint16_t kSetDeviceTime = 0x3481;
// The library's default wait for an answer, and a margin.
constexpr int kRequestEndLimitMs = 8000;

std::atomic<bool> requestStarted{false};
std::atomic<bool> requestEnded{false};

// Made before the library starts, so it goes after the library's statics.
struct InFlightRequestWatch {
    ~InFlightRequestWatch()
    {
        if (!requestStarted.load())
            return;
        quillet::test::waitUntil([] { return requestEnded.load(); }, kRequestEndLimitMs);
        std::printf("unanswered request ended at static destruction: %s\n", requestEnded.load() ? "yes" : "no");
        std::fflush(stdout);
    }
};

quillet::test::FakeTavoCamera &camera()
{
    static quillet::test::FakeTavoCamera instance;
    return instance;
}

struct LateStatic {
    ~LateStatic()
    {
        lateStaticGone = true;
        // The library ends its sessions before any static goes: the session
        // has sent its goodbye by now. The camera reads it on its own thread,
        // so it may still be on the way.
        camera().waitFor([] { return camera().disconnectFrames() > 0; }, kGoodbyeLimitMs);
        std::printf("disconnect frames at static destruction: %d\n", camera().disconnectFrames());
        std::fflush(stdout);
    }
};

void onConnect(void *, int state, void *)
{
    lastState = state;
    if (lateStaticGone.load()) {
        std::printf("callback after exit: %d\n", state);
        std::fflush(stdout);
    }
}

} // namespace

// The session thread is ended by the library at exit, but it is detached: the
// per-thread state OpenSSL made for its log-in digest may still be there when
// LeakSanitizer looks.
extern "C" __attribute__((visibility("default"))) const char *__lsan_default_suppressions()
{
    return "leak:CRYPTO_zalloc\n";
}

namespace
{

int fail(const char *why, int state = -1)
{
    std::fprintf(stderr, "exit helper: %s (last session state %d)\n", why, state);
    return 2;
}

} // namespace

int main()
{
    alarm(kLifetimeLimitS); // never outlive a stuck test
    // OpenSSL registers its clean-up for the exit when it is first set up.
    // Set up here, before any static and thread of this program, its clean-up
    // runs last: never while the camera's connection thread, which digests
    // with it, is still alive (its per-thread state would be freed twice).
    // It also takes OpenSSL's first set-up out of the camera's log-in, which
    // the library gives only a second to send its first frame. The request
    // must name something to set up: a request for nothing registers nothing.
    if (OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr) != 1)
        return fail("crypto set-up");
    static SlowStatic slow;
    (void)slow;
    static InFlightRequestWatch watch;
    (void)watch;
    if (!camera().start())
        return fail("fake camera");
    if (TAVO_Init("exit-helper", 4, 0, 1, &onConnect, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) !=
        TAV_RET_OK)
        return fail("init");
    void *session = nullptr;
    if (TAVO_Connect(0, 0, camera().address().c_str(), 8600, 0, "admin", "secret", nullptr, 0, nullptr, 1000,
                     &session) != TAV_RET_OK)
        return fail("connect");
    if (!quillet::test::waitUntil([] { return lastState == TAV_CONN_CONNECTED; }, kSessionUpLimitMs))
        return fail("session did not come up", lastState);
    quillet::test::FakeReply unanswered;
    unanswered.mode = quillet::test::FakeReplyMode::NoReply;
    camera().setReply(kSetDeviceTime, unanswered);
    requestStarted = true;
    std::thread([session] {
        static const char time[] = "{\"time\":\"2026-12-17 12:00:00\"}";
        TAVO_SetDeviceTime(session, time, int(sizeof time));
        requestEnded = true;
    }).detach();
    if (!camera().waitFor([] { return !camera().receivedWithId(kSetDeviceTime).empty(); }, 5000))
        return fail("the request did not reach the camera");
    static LateStatic late;
    (void)late;
    std::printf("scenario session set up\n");
    std::fflush(stdout);
    return 0;
}
