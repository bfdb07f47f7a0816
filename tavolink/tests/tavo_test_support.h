/*
 * Lets tests check what the library did by keeping copies of its log lines and callback data. The
 * callbacks copy their arguments into one process-wide recorder under its mutex and wake the
 * waiters, so a test can block on a condition over those records. Log text is awaited by polling
 * instead. The fixture empties the recorder before each test; afterwards it disconnects the
 * sessions opened through connect(), waits for them to end and only then releases the library. A
 * test calls initSdk() itself.
 */
#pragma once
// Shared helpers of the tavolink tests: a capture of the log lines, a
// recorder behind every library callback, and a fixture that initialises the
// library and cleans up every session it opened.
#include "debug_output/plat_debug_output.h"
#include "tavolink.h"
#include "tcp_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavo_test
{

// Collects the library's log lines while alive.
class LogCapture
{
  public:
    // The hook is a static function, so `this` travels as its context and must stay valid until
    // the destructor unhooks it. The mutex member keeps the class from being copied.
    LogCapture() { plat::setDebugOutputHook(&LogCapture::hook, this); }
    ~LogCapture() { plat::setDebugOutputHook(nullptr, nullptr); }

    std::vector<std::string> lines() const
    {
        // Returns a copy, so callers search it without holding the lock while new lines keep
        // arriving.
        std::lock_guard<std::mutex> guard(mutex_);
        return lines_;
    }
    int count(const std::string &text) const
    {
        int n = 0;
        // Counts matching lines, not matches: a line holding the text twice adds 1.
        for (const auto &line : lines())
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    bool contains(const std::string &text) const { return count(text) > 0; }
    bool waitFor(const std::string &text, int timeout_ms) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        // Searches before it looks at the clock, so a timeout of 0 still finds a line already
        // captured. The lock is free during the sleep, which lets the hook append.
        while (!contains(text)) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        lines_.clear();
    }

  private:
    static void hook(const char *line, void *context)
    {
        auto *self = static_cast<LogCapture *>(context);
        std::lock_guard<std::mutex> guard(self->mutex_);
        self->lines_.emplace_back(line);
    }
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

struct VideoCopy {
    void *session;
    std::string payload;
    // A shallow copy: its `data` still points at the callback's buffer, so read the bytes from
    // `payload`.
    tav_video_frame_s frame;
};
struct AudioCopy {
    void *session;
    std::string payload;
    tav_audio_frame_s frame;
};

// Everything the callbacks saw, copied (their arguments die with the call).
struct Recorder {
    std::mutex mutex;
    std::condition_variable cond;
    std::vector<std::pair<void *, int>> states;
    std::vector<VideoCopy> video;
    std::vector<AudioCopy> audio;
    std::vector<std::string> encode;
    std::vector<std::string> eventData;
    std::vector<int> diskFormat;
    std::vector<int> notify;
    std::vector<void *> contexts;

    static Recorder &instance()
    {
        static Recorder r;
        return r;
    }
    void reset()
    {
        std::lock_guard<std::mutex> guard(mutex);
        states.clear();
        video.clear();
        audio.clear();
        encode.clear();
        eventData.clear();
        diskFormat.clear();
        notify.clear();
        contexts.clear();
    }
    template <typename F> void record(F f)
    {
        {
            std::lock_guard<std::mutex> guard(mutex);
            // Runs with the mutex held, so `f` must touch the fields directly; calling reset(),
            // waitFor() or statesOf() from it would lock the same mutex twice.
            f();
        }
        cond.notify_all();
    }
    bool waitFor(const std::function<bool()> &condition, int timeout_ms)
    {
        std::unique_lock<std::mutex> guard(mutex);
        // The condition is tested before any waiting, so an event recorded earlier counts too. It
        // runs under the mutex and must use statesOfLocked(), not statesOf().
        return cond.wait_for(guard, std::chrono::milliseconds(timeout_ms), condition);
    }
    std::vector<int> statesOf(void *session)
    {
        std::lock_guard<std::mutex> guard(mutex);
        return statesOfLocked(session);
    }
    // The caller must already hold the mutex.
    std::vector<int> statesOfLocked(void *session)
    {
        std::vector<int> out;
        for (auto &s : states)
            if (s.first == session)
                out.push_back(s.second);
        return out;
    }
    bool waitState(void *session, int state, int timeout_ms)
    {
        return waitFor(
            [&] {
                // Any match since the last reset() counts: with states 1 then 0 recorded, waiting
                // for 1 succeeds here, while waitLastState() would wait for another 1.
                for (auto &s : states)
                    if (s.first == session && s.second == state)
                        return true;
                return false;
            },
            timeout_ms);
    }
    // Waits until the latest state of `session` is `state`.
    bool waitLastState(void *session, int state, int timeout_ms)
    {
        return waitFor(
            [&] {
                auto all = statesOfLocked(session);
                return !all.empty() && all.back() == state;
            },
            timeout_ms);
    }
    int lastState(void *session)
    {
        auto all = statesOf(session);
        return all.empty() ? -1 : all.back();
    }
};

void onConnect(void *session, int state, void *ctx);
void onVideo(void *session, tav_video_frame_s *frame, void *ctx);
void onAudio(void *session, tav_audio_frame_s *frame, void *ctx);
void onEncode(void *session, char *body, int length, void *ctx);
void onEventData(void *session, char *body, int length, void *ctx);
void onDiskFormat(void *session, int value, void *ctx);
void onNotify(void *session, int value, void *ctx);

inline void onConnect(void *session, int state, void *ctx)
{
    Recorder::instance().record([&] {
        // State and context are appended under one lock, so contexts[i] belongs to states[i].
        Recorder::instance().states.emplace_back(session, state);
        Recorder::instance().contexts.push_back(ctx);
    });
}
inline void onVideo(void *session, tav_video_frame_s *frame, void *)
{
    Recorder::instance().record([&] {
        Recorder::instance().video.push_back(
            VideoCopy{session, std::string(reinterpret_cast<const char *>(frame->data), frame->len), *frame});
    });
}
inline void onAudio(void *session, tav_audio_frame_s *frame, void *)
{
    Recorder::instance().record([&] {
        Recorder::instance().audio.push_back(
            AudioCopy{session, std::string(reinterpret_cast<const char *>(frame->data), frame->len), *frame});
    });
}
inline void onEncode(void *, char *body, int length, void *)
{
    // A null body is recorded as an empty string, so the call still shows up as an entry.
    Recorder::instance().record(
        [&] { Recorder::instance().encode.emplace_back(body ? std::string(body, static_cast<size_t>(length)) : ""); });
}
inline void onEventData(void *, char *body, int length, void *)
{
    Recorder::instance().record(
        [&] { Recorder::instance().eventData.emplace_back(std::string(body, static_cast<size_t>(length))); });
}
inline void onDiskFormat(void *, int value, void *)
{
    Recorder::instance().record([&] { Recorder::instance().diskFormat.push_back(value); });
}
inline void onNotify(void *, int value, void *)
{
    Recorder::instance().record([&] { Recorder::instance().notify.push_back(value); });
}

// Initialises the library for one test and ends every session it opened.
class TavoFixture : public ::testing::Test
{
  protected:
    void initSdk(int autoReconnect = 0, int intervalS = 1)
    {
        // A failed ASSERT returns from this helper only; the test body goes on unless it checks
        // for a fatal failure.
        ASSERT_EQ(TAVO_Init("tavolink-test", 4, autoReconnect, intervalS, onConnect, onVideo, onAudio, onEncode,
                            onEventData, onDiskFormat, onNotify),
                  TAV_RET_OK);
    }
    void SetUp() override { Recorder::instance().reset(); }
    void TearDown() override
    {
        for (void *h : sessions_)
            TAVO_Disconnect(h);
        // EXPECT rather than ASSERT, so the release and the keepalive reset below still run when
        // the sessions take longer than 5 s to end.
        EXPECT_TRUE(tcp_client_wait_all_ended(5000));
        TAVO_Release();
        tcp_client_set_keepalive_timeout_ms(10000);
    }
    // Opens a session; the caller waits for its state.
    void *connect(const std::string &ip, int channel, const char *user = "admin", const char *password = "secret",
                  int sendSize = 0, const std::string &userData = std::string(), int recvSize = 0)
    {
        void *h = nullptr;
        // EXPECT, because ASSERT needs a function that returns void. Empty user data is passed as
        // a null pointer with length 0.
        EXPECT_EQ(TAVO_Connect(sendSize, recvSize, ip.c_str(), 8600, channel, user, password,
                               userData.empty() ? nullptr : const_cast<char *>(userData.data()),
                               static_cast<int>(userData.size()), this, 1000, &h),
                  TAV_RET_OK);
        // A null handle is not kept, so TearDown() has nothing to disconnect for it.
        if (h)
            sessions_.push_back(h);
        return h;
    }
    std::vector<void *> sessions_;
};

} // namespace tavo_test
