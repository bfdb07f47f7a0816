// Writers on library threads, a reader on a stream thread and accessors on
// worker threads, all on one device at once: every frame read is whole.
#include "test_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "stream_frame_queue.h"

namespace
{

TEST(DeviceFramesThreads, WritersReaderAndAccessorsMeetOnOneDevice)
{
    TestDevice device(1, 2);
    device.setConnectStatus(ChannelConnected);
    device.setStreamEnabled(0, true);
    device.setStreamEnabled(1, true);
    int session = 0;
    device.setStreamHandle(0, &session);

    constexpr int kFramesPerWriter = 400;
    std::atomic<bool> writersDone{false};

    auto videoWriter = [&] {
        std::vector<uint8_t> payload(3000);
        for (int i = 0; i < kFramesPerWriter; ++i) {
            std::fill(payload.begin(), payload.end(), static_cast<uint8_t>(i));
            KVideoFrame f;
            f.data = payload.data();
            f.length = static_cast<uint32_t>(payload.size() - static_cast<std::size_t>(i % 50));
            f.frameType = static_cast<uint32_t>(i % 4);
            device.onLiveVideoData(&session, -1, -1, &f);
            if (i % 64 == 0)
                std::this_thread::yield();
        }
    };
    auto audioWriter = [&] {
        std::vector<uint8_t> payload(320, 0x5A);
        for (int i = 0; i < kFramesPerWriter; ++i) {
            KAudioFrame f;
            f.data = payload.data();
            f.length = static_cast<uint32_t>(payload.size());
            f.sampleRate = 8000;
            f.channelCount = 1;
            device.onLiveAudioData(nullptr, 0, &f); // to both streams of channel 0
        }
    };
    auto accessor = [&] {
        for (int i = 0; !writersDone.load() && i < 20000; ++i) {
            KDevSrchUserData record = device.getUserData();
            record.LensCount = 1;
            device.setUserData(record);
            (void)device.getRtspUrls();
            (void)device.getConnectStatus();
            device.setStreamEnabled(1, i % 2 == 0);
            KVideoEncPara v;
            KAudioEncPara a;
            (void)device.getCodecInfo(0, 1, v, a);
            device.onCodecChanged(&session, v, a, -1);
        }
    };

    std::atomic<int> read{0};
    std::atomic<int> broken{0};
    std::thread reader([&] {
        FrameBuffer buffer(StreamFrameQueue::kReaderBufferSize);
        for (;;) {
            const KRetError r = device.readFrame(0, 0, buffer.frame(), buffer.size(), 20);
            if (r == RetSuccess) {
                ++read;
                const KFrameHeader &h = *buffer.frame();
                if (h.frameType != kAudioFrameType) {
                    const uint8_t first = buffer.payload()[0];
                    for (uint32_t k = 0; k < h.length; ++k)
                        if (buffer.payload()[k] != first) {
                            ++broken;
                            break;
                        }
                }
            } else if (r == RetTimeout) {
                if (writersDone.load())
                    break;
            } else {
                ++broken;
            }
        }
    });

    std::thread v(videoWriter);
    std::thread a(audioWriter);
    std::thread s(accessor);
    v.join();
    a.join();
    writersDone = true;
    s.join();
    reader.join();

    EXPECT_EQ(broken.load(), 0);
    EXPECT_GT(read.load(), 0);
}

} // namespace
