/*
 * A single thread ticks every 40 ms, looks at the last entry of the camera's media controls, and
 * sends one unit of each clip that entry asks for: bit 0 stands for video, bit 1 for audio. One
 * sequence counter indexes both clips and gives both timestamps, which keeps picture and sound in
 * step. The camera is held by reference and must outlive the streamer.
 */
#include "tavo_clip_streamer.h"

#include <chrono>

#include "fake_tavo_camera.h"
#include "fake_tavo_wire.h"

namespace
{
constexpr uint16_t kVideoMessageId = 0x1000;
constexpr uint16_t kAudioMessageId = 0x1100;
constexpr uint16_t kCodecH264 = 0;
constexpr uint32_t kCodecG711A = 3;
constexpr int kFrameMs = 40;
// Media goes to the stream sessions (main and sub stream), which log in on
// channels 0 and 1; the command session (channel 2) takes none.
constexpr int kStreamChannels[] = {0, 1};
// The clips are made at this size (see CMakeLists.txt).
constexpr uint16_t kWidth = 640;
constexpr uint16_t kHeight = 360;
} // namespace

TavoClipStreamer::TavoClipStreamer(quillet::test::FakeTavoCamera &camera, std::vector<ClipUnit> video,
                                   std::vector<std::string> audio)
    : camera_(camera), video_(std::move(video)), audio_(std::move(audio))
{
    // Paused before the thread starts, so that the camera's own frames do not mix with the clip's.
    camera_.setMediaPaused(true);
    thread_ = std::thread([this] { run(); });
}

TavoClipStreamer::~TavoClipStreamer()
{
    stop_ = true;
    thread_.join();
}

void TavoClipStreamer::run()
{
    using quillet::test::tavo_wire::audioBody;
    using quillet::test::tavo_wire::videoBody;
    uint64_t sequence = 0;
    bool wasOn = false;
    auto next = std::chrono::steady_clock::now();
    while (!stop_) {
        // Each deadline builds on the previous one, so the time spent sending does not add up as
        // drift.
        next += std::chrono::milliseconds(kFrameMs);
        std::this_thread::sleep_until(next);
        const std::vector<int> controls = camera_.mediaControls();
        const int media = controls.empty() ? 0 : controls.back();
        // A client that turns media on starts at a key frame.
        if ((media & 1) != 0 && !wasOn)
            sequence = 0;
        wasOn = (media & 1) != 0;
        if (media == 0 || video_.empty())
            continue;
        const uint64_t timestamp = sequence * kFrameMs;
        if ((media & 1) != 0) {
            // The clip wraps but the timestamp does not: with 50 units, sequence 52 sends unit 2
            // stamped 2080 ms.
            const ClipUnit &unit = video_[sequence % video_.size()];
            const std::string body = videoBody(kCodecH264, kWidth, kHeight, unit.key ? 0 : 1, timestamp, unit.data);
            for (int channel : kStreamChannels)
                camera_.sendMessage(kVideoMessageId, 0, body, 0, channel);
        }
        if ((media & 2) != 0 && !audio_.empty()) {
            const std::string body = audioBody(kCodecG711A, 8000, 1, timestamp, audio_[sequence % audio_.size()]);
            for (int channel : kStreamChannels)
                camera_.sendMessage(kAudioMessageId, 0, body, 0, channel);
        }
        ++sequence;
    }
}
