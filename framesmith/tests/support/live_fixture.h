#pragma once
// A scripted device behind a KNetDevice and the clips to feed it, made once
// per test program with the ffmpeg command.
#include <vector>

#include <gtest/gtest.h>

#include <QSharedPointer>
#include <QTemporaryDir>

#include "annexb_clip.h"
#include "fake_net_device.h"

struct Clip {
    std::vector<ClipFrame> frames;
    uint32_t codec = 0; // frame header codec: 0 H.264, 1 H.265
    uint32_t width = 0;
    uint32_t height = 0;
};

// Clips shared by the tests of one program: 320x240 and 352x288 H.264 and
// 320x240 H.265, 2 s at 25 frames per second, a key frame every 25 frames.
class ClipStore
{
  public:
    static const Clip &h264Small() { return instance().small_; }
    static const Clip &h264Large() { return instance().large_; }
    static const Clip &hevcSmall() { return instance().hevc_; }

  private:
    static ClipStore &instance()
    {
        static ClipStore store;
        return store;
    }
    ClipStore()
    {
        small_ = make(QStringLiteral("small.264"), 320, 240, false);
        large_ = make(QStringLiteral("large.264"), 352, 288, false);
        hevc_ = make(QStringLiteral("small.265"), 320, 240, true);
    }
    Clip make(const QString &name, int width, int height, bool hevc)
    {
        Clip clip;
        const QString path = dir_.filePath(name);
        if (!makeVideoClip(path, width, height, 2.0, 25, hevc))
            return clip;
        clip.frames = splitAnnexB(readFileBytes(path), hevc);
        clip.codec = hevc ? 1 : 0;
        clip.width = static_cast<uint32_t>(width);
        clip.height = static_cast<uint32_t>(height);
        return clip;
    }
    QTemporaryDir dir_;
    Clip small_;
    Clip large_;
    Clip hevc_;
};

// Feeds frames [first, last) of a clip into one stream, timestamps 40 ms
// apart from `baseMs`.
inline void feedClip(FakeNetDevice &device, const Clip &clip, std::size_t first, std::size_t last, uint64_t baseMs = 0,
                     int channel = 0, int stream = 0)
{
    for (std::size_t i = first; i < last && i < clip.frames.size(); ++i)
        device.feedVideo(channel, stream, clip.frames[i].data, clip.frames[i].key, clip.codec, clip.width, clip.height,
                         baseMs + 40 * i);
}

class LiveDeviceTest : public ::testing::Test
{
  protected:
    void makeDevice(KTransportProtocol transport, int channels = 1, int streams = 2)
    {
        fake.reset(new FakeNetDevice(transport, channels, streams));
        fake->setConnected(true);
        device = FakeNetDevice::makeHandle(fake);
    }

    QSharedPointer<FakeNetDevice> fake;
    QSharedPointer<KNetDevice> device;
};
