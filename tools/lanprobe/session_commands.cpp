// Session subcommands: log in to one camera over TCP and report what the
// session does; send one setting on the session.
#include "command_registry.h"
#include "tavolink.h"
#include "value_checks.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace lanprobe
{
namespace
{

// Session state reports arrive on tavolink's threads, which may still report
// while the program exits: the state they touch is never destroyed.
struct StateWait {
    // Guards lastState, which onState writes and waitForState reads.
    std::mutex mutex;
    std::condition_variable changed;
    // -1 until the first report, so a wait that times out before it returns -1. Only the newest
    // state is kept; earlier ones are seen in the printed lines alone.
    int lastState = -1;
};
// The local static is set up once even when two threads call this first at the same moment. As it
// is a plain pointer, no destructor runs for the object at exit.
StateWait &stateWait()
{
    static StateWait *const wait = new StateWait;
    return *wait;
}

// Numbers without a name of their own, such as the initial -1, come out as "unknown".
const char *stateName(int state)
{
    switch (state) {
    case TAV_CONN_NONE:
        return "connecting";
    case TAV_CONN_CONNECTED:
        return "connected";
    case TAV_CONN_NO_CHANNEL:
        return "no such channel";
    case TAV_CONN_MAX_CONNECTIONS:
        return "too many connections";
    case TAV_CONN_AUTH_FAILED:
        return "log-in refused";
    case TAV_CONN_FAILED:
        return "connect failed";
    case TAV_CONN_CLOSED:
        return "closed";
    case TAV_CONN_PEER_CLOSED:
        return "closed by the camera";
    case TAV_CONN_RECV_ERROR:
        return "receive error";
    case TAV_CONN_NO_RESOURCE:
        return "no resources";
    case TAV_CONN_UPGRADING:
        return "camera is upgrading";
    default:
        return "unknown";
    }
}

// Prints before it stores the state, so the state line is out before a waiting command wakes and
// prints its own message.
void onState(void *, int state, void *)
{
    std::printf("state %d (%s)\n", state, stateName(state));
    std::fflush(stdout);
    StateWait &w = stateWait();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.lastState = state;
    w.changed.notify_all();
}

// Waits until the state is `wanted` or a final one, up to `ms`.
int waitForState(int wanted, int ms)
{
    // Returns the latest state also when time runs out, so the caller has to compare it with
    // `wanted`. With ms = 0 it just reads the state under the lock.
    StateWait &w = stateWait();
    std::unique_lock<std::mutex> lock(w.mutex);
    w.changed.wait_for(lock, std::chrono::milliseconds(ms), [&w, wanted] {
        // Final states are recognised by number, as those from TAV_CONN_NO_CHANNEL upwards. A
        // constant added to that range would end the wait too. Without this half, a refused log-in
        // would be waited on until the time-out.
        return w.lastState == wanted || (w.lastState >= TAV_CONN_NO_CHANNEL && w.lastState != TAV_CONN_NONE);
    });
    return w.lastState;
}

// Empty callbacks for what these subcommands do not use; noText and noValue each fill two places
// in TAVO_Init.
void noVideo(void *, tav_video_frame_s *, void *) {}
void noAudio(void *, tav_audio_frame_s *, void *) {}
void noText(void *, char *, int, void *) {}
void noValue(void *, int, void *) {}

// A connected session for the time of one subcommand.
class Session
{
  public:
    // Keeps a reference, so args must outlive the session. Nothing is started here: call check()
    // and then open().
    explicit Session(const Arguments &args) : args_(args) {}
    ~Session()
    {
        // Runs on every way out of a command, including a failed open(). Disconnect comes before
        // release, with up to 3 s between them for the closing report; a session already in a
        // final state does not wait.
        if (handle_ != nullptr) {
            TAVO_Disconnect(handle_);
            waitForState(TAV_CONN_CLOSED, 3000);
        }
        if (inited_)
            TAVO_Release();
    }

    // Checks the log-in values; false (after saying why) when one is refused.
    // Nothing is sent before this passed.
    bool check()
    {
        // The first refused value ends the chain, so one mistake is named at a time. The password
        // is read last, after the other values have passed.
        if (!ipv4Option(args_, "ip", true, &ip_) || !numberOption(args_, "channel", 0, 255, 0, &channel_) ||
            !numberOption(args_, "timeout-ms", 1, 60000, 5000, &timeoutMs_))
            return false;
        user_ = args_.text("user", "admin");
        if (user_.empty())
            return refuse("--user: empty user name");
        // Exactly 32 bytes still pass and 33 are refused.
        if (user_.size() > kCredentialMax)
            return refuse("--user: user name longer than " + std::to_string(kCredentialMax) + " bytes");
        // The password never has to be on the command line, and is never printed.
        if (!readSecret(args_, "password", "LANPROBE_PASSWORD", "password", false, &password_))
            return false;
        if (password_.empty())
            return refuse("the password is empty");
        // The message gives the limit and not the value.
        if (password_.size() > kCredentialMax)
            return refuse("the password is longer than " + std::to_string(kCredentialMax) + " bytes");
        return true;
    }

    // 0 when connected; an exit status otherwise. check() has passed.
    int open()
    {
        int rc = TAVO_Init("lanprobe", 1, 0, 0, &onState, &noVideo, &noAudio, &noText, &noText, &noValue, &noValue);
        if (rc != TAV_RET_OK) {
            std::fprintf(stderr, "lanprobe: library start failed (%d)\n", rc);
            return 1;
        }
        // Set only after a successful start, because the destructor calls TAVO_Release on the
        // strength of it.
        inited_ = true;
        std::printf("connecting to %s as %s\n", ip_.c_str(), user_.c_str());
        rc = TAVO_Connect(0, 0, ip_.c_str(), 8600, static_cast<int>(channel_), user_.c_str(), password_.c_str(),
                          nullptr, 0, nullptr, static_cast<int>(timeoutMs_), &handle_);
        if (rc != TAV_RET_OK) {
            std::fprintf(stderr, "lanprobe: the library refused the connection (%d)\n", rc);
            // Makes sure that the destructor does not disconnect a connection that was refused.
            handle_ = nullptr;
            return 1;
        }
        // Waits 2 s longer than the library was given, so that its own time-out can be reported
        // first: the default 5000 ms becomes 7000 ms here.
        const int state = waitForState(TAV_CONN_CONNECTED, static_cast<int>(timeoutMs_) + 2000);
        if (state != TAV_CONN_CONNECTED) {
            std::fprintf(stderr, "lanprobe: not connected (state %d, %s)\n", state, stateName(state));
            return 1;
        }
        return 0;
    }
    // Null until open() has got a connection, and valid only as long as the Session lives.
    void *handle() const { return handle_; }

  private:
    // What the library takes for user name and password.
    static constexpr size_t kCredentialMax = 32;

    // The caller's object, not a copy.
    const Arguments &args_;
    std::string ip_;
    std::string user_;
    std::string password_;
    long channel_ = 0;
    long timeoutMs_ = 5000;
    // Stays set when the log-in fails after TAVO_Connect accepted the request, so that the
    // destructor still disconnects.
    void *handle_ = nullptr;
    bool inited_ = false;
};

// --seconds is checked before session.check(), so a mistake in it shows before a password is asked
// for.
int runConnect(const Arguments &args)
{
    long seconds = 5;
    Session session(args);
    if (!numberOption(args, "seconds", 0, 3600, 5, &seconds) || !session.check())
        return 2;
    const int status = session.open();
    if (status != 0)
        return status;
    // Stay connected: keepalives keep the session up, and every state
    // change is printed as it comes.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Runs for the full time even if the session drops meanwhile; onState prints the change. With
    // --seconds 0 the loop is skipped.
    while (std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // No waiting, just the current state. A session that was lost along the way gives exit status
    // 1.
    const int state = waitForState(TAV_CONN_CONNECTED, 0);
    std::printf("after %ld s: state %d (%s)\n", seconds, state, stateName(state));
    return state == TAV_CONN_CONNECTED ? 0 : 1;
}

int runSessionOsd(const Arguments &args)
{
    std::string body;
    Session session(args);
    // --json may be left out, which leaves body empty and selects the default below; text that is
    // not an object is refused.
    if (!jsonOption(args, "json", false, &body) || !session.check())
        return 2;
    if (body.empty())
        body = "{\"Enable\":true,\"TimeEnable\":true}";
    const int status = session.open();
    if (status != 0)
        return status;
    // The length includes the terminating NUL: the default body has 33 characters, so 34 is
    // passed.
    const int result = TAVO_SetVideoOSD(session.handle(), body.c_str(), static_cast<int>(body.size() + 1));
    std::printf("set-osd on the session: result %d (%s)\n", result,
                result == TAV_RET_OK            ? "ok"
                : result == TAV_RET_NO_RESPONSE ? "no response"
                                                : "refused");
    // No response and a refusal differ in the message but share exit status 1.
    return result == TAV_RET_OK ? 0 : 1;
}

} // namespace
} // namespace lanprobe

// A macro and not a constant, because it is joined to the neighbouring string literals at compile
// time.
#define LANPROBE_LOGIN_HELP                                                                                            \
    "--ip is the camera's IPv4 address (TCP port 8600), --user its user name (default admin, at most 32\n"             \
    "bytes), --channel 0-255, --timeout-ms 1-60000. The password comes from LANPROBE_PASSWORD, from\n"                 \
    "standard input with --password-stdin, or from a prompt; --password P also works but shows it to\n"                \
    "every local user in the process list. It is never printed."

// Stands outside the namespace, hence the qualified lanprobe::runConnect.
LANPROBE_COMMAND(connect, "connect",
                 "connect --ip A [--user U] [--password-stdin] [--channel N] [--seconds N] [--timeout-ms N]",
                 "Logs in over TCP, stays connected for --seconds (0-3600, default 5) and prints the session's\n"
                 "states.\n" LANPROBE_LOGIN_HELP,
                 "ip= user= password= password-stdin channel= seconds= timeout-ms=", lanprobe::runConnect);
LANPROBE_COMMAND(
    session_osd, "session-set-osd",
    "session-set-osd --ip A [--user U] [--password-stdin] [--json BODY] [--channel N] [--timeout-ms N]",
    "Logs in and sends the on-screen display setting (a JSON object) on the session.\n" LANPROBE_LOGIN_HELP,
    "ip= user= password= password-stdin channel= timeout-ms= json=", lanprobe::runSessionOsd);
