// Session subcommands: log in to one camera over TCP and report what the
// session does; send one setting on the session.
#include "command_registry.h"
#include "tavolink.h"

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

std::mutex g_mutex;
std::condition_variable g_changed;
int g_lastState = -1;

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

void onState(void *, int state, void *)
{
    std::printf("state %d (%s)\n", state, stateName(state));
    std::fflush(stdout);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lastState = state;
    g_changed.notify_all();
}

// Waits until the state is `wanted` or a final one, up to `ms`.
int waitForState(int wanted, int ms)
{
    std::unique_lock<std::mutex> lock(g_mutex);
    g_changed.wait_for(lock, std::chrono::milliseconds(ms), [wanted] {
        return g_lastState == wanted || (g_lastState >= TAV_CONN_NO_CHANNEL && g_lastState != TAV_CONN_NONE);
    });
    return g_lastState;
}

void noVideo(void *, tav_video_frame_s *, void *) {}
void noAudio(void *, tav_audio_frame_s *, void *) {}
void noText(void *, char *, int, void *) {}
void noValue(void *, int, void *) {}

// A connected session for the time of one subcommand.
class Session
{
  public:
    explicit Session(const Arguments &args) : args_(args) {}
    ~Session()
    {
        if (handle_ != nullptr) {
            TAVO_Disconnect(handle_);
            waitForState(TAV_CONN_CLOSED, 3000);
        }
        if (inited_)
            TAVO_Release();
    }

    // 0 when connected; an exit status otherwise.
    int open()
    {
        const std::string ip = args_.text("ip");
        const std::string user = args_.text("user", "admin");
        // The password may come from the environment, which keeps it out of
        // the process list. It is never printed.
        const char *fromEnv = std::getenv("LANPROBE_PASSWORD");
        const std::string password = args_.has("password") ? args_.text("password") : (fromEnv ? fromEnv : "");
        bool ok = true;
        const long channel = args_.number("channel", 0, &ok);
        const long timeoutMs = args_.number("timeout-ms", 5000, &ok);
        if (ip.empty() || !ok || timeoutMs < 1) {
            std::fprintf(stderr, "lanprobe: --ip is required; --channel and --timeout-ms take numbers\n");
            return 2;
        }
        int rc = TAVO_Init("lanprobe", 1, 0, 0, &onState, &noVideo, &noAudio, &noText, &noText, &noValue, &noValue);
        if (rc != TAV_RET_OK) {
            std::fprintf(stderr, "lanprobe: library start failed (%d)\n", rc);
            return 1;
        }
        inited_ = true;
        std::printf("connecting to %s as %s\n", ip.c_str(), user.c_str());
        rc = TAVO_Connect(0, 0, ip.c_str(), 8600, static_cast<int>(channel), user.c_str(), password.c_str(), nullptr, 0,
                          nullptr, static_cast<int>(timeoutMs), &handle_);
        if (rc != TAV_RET_OK) {
            std::fprintf(stderr, "lanprobe: connect refused (%d)\n", rc);
            handle_ = nullptr;
            return 1;
        }
        const int state = waitForState(TAV_CONN_CONNECTED, static_cast<int>(timeoutMs) + 2000);
        if (state != TAV_CONN_CONNECTED) {
            std::fprintf(stderr, "lanprobe: not connected (state %d, %s)\n", state, stateName(state));
            return 1;
        }
        return 0;
    }
    void *handle() const { return handle_; }

  private:
    const Arguments &args_;
    void *handle_ = nullptr;
    bool inited_ = false;
};

int runConnect(const Arguments &args)
{
    bool ok = true;
    const long seconds = args.number("seconds", 5, &ok);
    if (!ok || seconds < 0 || seconds > 3600) {
        std::fprintf(stderr, "lanprobe: --seconds takes 0 to 3600\n");
        return 2;
    }
    Session session(args);
    const int status = session.open();
    if (status != 0)
        return status;
    // Stay connected: keepalives keep the session up, and every state
    // change is printed as it comes.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int state = waitForState(TAV_CONN_CONNECTED, 0);
    std::printf("after %ld s: state %d (%s)\n", seconds, state, stateName(state));
    return state == TAV_CONN_CONNECTED ? 0 : 1;
}

int runSessionOsd(const Arguments &args)
{
    const std::string body = args.text("json", "{\"Enable\":true,\"TimeEnable\":true}");
    Session session(args);
    const int status = session.open();
    if (status != 0)
        return status;
    const int result = TAVO_SetVideoOSD(session.handle(), body.c_str(), static_cast<int>(body.size() + 1));
    std::printf("set-osd on the session: result %d (%s)\n", result,
                result == TAV_RET_OK            ? "ok"
                : result == TAV_RET_NO_RESPONSE ? "no response"
                                                : "refused");
    return result == TAV_RET_OK ? 0 : 1;
}

} // namespace
} // namespace lanprobe

LANPROBE_COMMAND(connect, "connect",
                 "connect --ip A [--user U] [--password P] [--channel N] [--seconds N] [--timeout-ms N]",
                 "logs in over TCP and reports the session's states (password also from LANPROBE_PASSWORD)",
                 lanprobe::runConnect);
LANPROBE_COMMAND(session_osd, "session-set-osd", "session-set-osd --ip A [--user U] [--password P] [--json BODY]",
                 "logs in and sends the on-screen display setting on the session", lanprobe::runSessionOsd);
