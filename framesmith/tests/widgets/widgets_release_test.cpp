// Releasing the library while a live widget still shows a stream and the
// GUI thread runs no events (a program closed with a preview open) ends:
// with the stream thread idle, and with it already waiting in a blocking
// call to the widget, in the painter and the OpenGL modes. Each case runs in
// a child process of its own (the release ends the library for the process)
// under a watchdog, so a release that hangs fails instead of hanging ctest.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <ostream>
#include <thread>

#include <QPointer>

#include <gtest/gtest.h>

#include "framesmith.h"
#include "live_fixture.h"
#include "live_video_widget.h"
#include "wait_until.h"
#include "widgets_support.h"

namespace
{

// Longest a release may take before the child gives up on it.
constexpr int kReleaseBoundSeconds = 60;

// Ends the process with `code` and a message unless disarmed in time.
class Watchdog
{
  public:
    Watchdog(int seconds, int code, const char *message)
        : thread_([this, seconds, code, message] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return disarmed_; })) {
                  std::fprintf(stderr, "%s\n", message);
                  std::fflush(stderr);
                  std::_Exit(code);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            disarmed_ = true;
        }
        done_.notify_all();
        thread_.join();
    }

  private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool disarmed_ = false;
    std::thread thread_;
};

enum class StreamState {
    Idle,   // every picture taken: the thread waits for the next frame
    Waiting // the thread waits in a blocking call to the widget
};

struct ReleaseCase {
    const char *name;
    VideoMode mode;
    StreamState state;
};

// Exit codes of the child.
enum : int {
    kReleased = 0,
    kSetUpFailed = 2,
    kReleaseHung = 3,
    kThreadStillRuns = 4,
};

int setUpFailed(const char *what)
{
    std::fprintf(stderr, "set-up failed: %s\n", what);
    return kSetUpFailed;
}

// The child's whole run: a shown live widget, then the release without the
// GUI thread running events.
int releaseWhileShowing(const ReleaseCase &c)
{
    widgetApplication();
    if (!Framesmith::init())
        return setUpFailed("init");
    QSharedPointer<FakeNetDevice> fake(new FakeNetDevice(TransportTavo, 1, 2));
    fake->setConnected(true);
    const QSharedPointer<KNetDevice> device = FakeNetDevice::makeHandle(fake);
    const Clip &clip = ClipStore::h264Small();
    if (clip.frames.size() < 10)
        return setUpFailed("clip");

    // Deliberately left to the end of the process: a program that closes
    // with a preview open still has it.
    auto *widget = new LiveVideoWidget(TransportTavo);
    showVideoWidget(*widget, c.mode, 3000);
    if (!widget->init(device, 0, 1) || !widget->start())
        return setUpFailed("start");
    widget->playStart(0);
    const QPointer<AbstractVideoThread> thread = widget->getVideoThread();
    // The play start reaches the widget (a blocking call too).
    if (!thread || !waitUntil([&] { return fake->mediaOn(0, 0) && widget->getStreamStates().at(0).playing; }))
        return setUpFailed("play start");

    // The first picture makes the decoder; its size change comes just before
    // the blocking codec-change call to the widget.
    std::atomic<int> sizeChanges{0};
    QObject::connect(
        thread.data(), &AbstractVideoThread::receiveSizeChanged, thread.data(), [&] { ++sizeChanges; },
        Qt::DirectConnection);
    if (c.state == StreamState::Idle) {
        feedClip(*fake, clip, 0, 5);
        // Events run here: every picture reaches the widget.
        if (!waitUntil([&] { return sizeChanges.load() > 0; }))
            return setUpFailed("first picture");
        waitUntil([] { return false; }, 500);
    } else {
        feedClip(*fake, clip, 0, 10);
        // No events from here on: the thread blocks in its next hand-over.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (sizeChanges.load() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (sizeChanges.load() == 0)
            return setUpFailed("first picture");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    {
        Watchdog watchdog(kReleaseBoundSeconds, kReleaseHung, "the release did not end");
        Framesmith::release();
    }
    if (thread && thread->isRunning())
        return kThreadStillRuns;
    std::fprintf(stderr, "library released\n");
    return kReleased;
}

void PrintTo(const ReleaseCase &c, std::ostream *out)
{
    *out << c.name;
}

class ReleaseTest : public ::testing::TestWithParam<ReleaseCase>
{
};

TEST_P(ReleaseTest, EndsWhileAWidgetShowsTheStream)
{
    // Threads run in the child: it starts afresh rather than forking this
    // process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(releaseWhileShowing(GetParam())), ::testing::ExitedWithCode(kReleased), "library released");
}

const ReleaseCase kCases[] = {
    {"PainterIdle", VideoMode_Painter, StreamState::Idle},
    {"PainterWaiting", VideoMode_Painter, StreamState::Waiting},
    {"OpenglIdle", VideoMode_Opengl, StreamState::Idle},
    {"OpenglWaiting", VideoMode_Opengl, StreamState::Waiting},
};

INSTANTIATE_TEST_SUITE_P(Modes, ReleaseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReleaseCase> &info) { return info.param.name; });

} // namespace
