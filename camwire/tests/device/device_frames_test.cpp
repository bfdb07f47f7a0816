// Frames through a device's stream slots: writers by slot and by library
// handle, the reader's results, codec information and the caller's buffer.
#include "test_device.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "../log_capture.h"
#include "stream_frame_queue.h"
#include "sync/plat_semaphore.h"

namespace
{

KVideoFrame videoFrame(const std::vector<uint8_t> &payload, uint32_t type = 0)
{
    KVideoFrame f;
    f.data = payload.data();
    f.length = static_cast<uint32_t>(payload.size());
    f.codec = LibCodecH264;
    f.width = 1280;
    f.height = 720;
    f.frameRate = 25;
    f.frameType = type;
    f.timestamp = 1234;
    return f;
}

KAudioFrame audioFrame(const std::vector<uint8_t> &payload)
{
    KAudioFrame f;
    f.data = payload.data();
    f.length = static_cast<uint32_t>(payload.size());
    f.codec = LibCodecG711A;
    f.sampleRate = 8000;
    f.bitWidth = 1;
    f.channelCount = 1;
    f.timestamp = 99;
    return f;
}

// A connected device with every stream enabled.
class DeviceFrames : public ::testing::Test
{
  protected:
    DeviceFrames() : device(2, 4), buffer(StreamFrameQueue::kReaderBufferSize)
    {
        device.setConnectStatus(ChannelConnected);
        device.setParam(QStringLiteral("198.18.0.2"), 8600);
        for (int i = 0; i < device.getStreamSlotCount(); ++i)
            device.setStreamEnabled(i, true);
    }

    TestDevice device;
    FrameBuffer buffer;
};

TEST_F(DeviceFrames, VideoByChannelAndStreamReadsBack)
{
    const auto payload = patternBytes(1001, 3);
    KVideoFrame frame = videoFrame(payload, 1);
    device.onLiveVideoData(nullptr, 1, 1, &frame); // slot 3

    EXPECT_EQ(device.readFrame(1, 0, buffer.frame(), buffer.size(), 0), RetTimeout);
    ASSERT_EQ(device.readFrame(1, 1, buffer.frame(), buffer.size(), 0), RetSuccess);
    const KFrameHeader &h = *buffer.frame();
    EXPECT_EQ(h.magic, kFrameHeaderMagic);
    EXPECT_EQ(h.frameType, 1u);
    EXPECT_EQ(h.length, 1001u);
    EXPECT_EQ(h.padLength, 7u);
    EXPECT_EQ(h.width, 1280u);
    EXPECT_EQ(h.timestamp, 1234u);
    EXPECT_EQ(0, std::memcmp(buffer.payload(), payload.data(), payload.size()));
    EXPECT_TRUE(buffer.guardIntact());
}

TEST_F(DeviceFrames, WritersFindTheSlotByLibraryHandle)
{
    int session = 0;
    device.setStreamHandle(2, &session);
    EXPECT_EQ(device.findStreamIndex(&session), 2);
    EXPECT_EQ(device.findStreamIndex(nullptr), -1);

    const auto payload = patternBytes(16, 1);
    KVideoFrame video = videoFrame(payload);
    const auto audioPayload = patternBytes(3, 9);
    KAudioFrame audio = audioFrame(audioPayload);
    device.onLiveVideoData(&session, -1, -1, &video);
    device.onLiveAudioData(&session, -1, -1, &audio);

    ASSERT_EQ(device.readFrame(1, 0, buffer.frame(), buffer.size(), 0), RetSuccess);
    EXPECT_EQ(buffer.frame()->length, 16u);
    ASSERT_EQ(device.readFrame(1, 0, buffer.frame(), buffer.size(), 0), RetSuccess);
    EXPECT_EQ(buffer.frame()->frameType, kAudioFrameType);
    EXPECT_EQ(buffer.frame()->height, 16u);
    EXPECT_EQ(buffer.frame()->extra, 128000u);
    EXPECT_EQ(buffer.frame()->padLength, 5u);
}

// Exit status of the child below: 0 when each writer logged exactly its first
// four misses, naming the handle; else 10 + the number of lines seen.
int unknownHandleLogStatus(TestDevice &device)
{
    LogCapture log;
    int stranger = 0;
    const auto payload = patternBytes(8, 1);
    KVideoFrame video = videoFrame(payload);
    KAudioFrame audio = audioFrame(payload);
    for (int i = 0; i < 10; ++i) {
        device.onLiveVideoData(&stranger, -1, -1, &video);
        device.onLiveAudioData(&stranger, -1, -1, &audio);
    }
    // A null handle never matches a slot without handle.
    device.onLiveVideoData(nullptr, -1, -1, &video);
    const QStringList lines = log.all().filter(QStringLiteral("can not find handle"));
    const QString named = QString::asprintf("can not find handle %p", static_cast<void *>(&stranger));
    return lines.size() == 8 && lines.filter(named).size() == 8 ? 0 : 10 + lines.size();
}

TEST_F(DeviceFrames, UnknownHandlesAreLoggedOnlyAFewTimes)
{
    // The miss counters are process-wide: the count is taken in a fresh
    // process of its own, so misses of other tests cannot use up the lines.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(unknownHandleLogStatus(device)), ::testing::ExitedWithCode(0), "");

    int stranger = 0;
    const auto payload = patternBytes(8, 1);
    KVideoFrame video = videoFrame(payload);
    device.onLiveVideoData(&stranger, -1, -1, &video);
    for (int i = 0; i < device.getStreamSlotCount(); ++i)
        EXPECT_EQ(device.readFrame(i / 2, i % 2, buffer.frame(), buffer.size(), 0), RetTimeout);
}

TEST_F(DeviceFrames, DisabledSlotsDropFrames)
{
    LogCapture log;
    device.setStreamEnabled(0, false);
    const auto payload = patternBytes(8, 1);
    KVideoFrame video = videoFrame(payload);
    KAudioFrame audio = audioFrame(payload);
    device.onLiveVideoData(nullptr, 0, 0, &video);
    device.onLiveAudioData(nullptr, 0, 0, &audio);
    EXPECT_TRUE(log.contains(QStringLiteral("invalid video data: video disabled")));
    EXPECT_EQ(device.readFrame(0, 0, buffer.frame(), buffer.size(), 0), RetTimeout);
}

TEST_F(DeviceFrames, MercAudioGoesToEveryEnabledStreamOfTheChannel)
{
    device.setStreamEnabled(3, false);
    const auto audioPayload = patternBytes(8, 2);
    KAudioFrame audio = audioFrame(audioPayload);
    device.onLiveAudioData(nullptr, 1, &audio);
    EXPECT_EQ(device.readFrame(1, 0, buffer.frame(), buffer.size(), 0), RetSuccess);
    EXPECT_EQ(device.readFrame(1, 1, buffer.frame(), buffer.size(), 0), RetTimeout);
    EXPECT_EQ(device.readFrame(0, 0, buffer.frame(), buffer.size(), 0), RetTimeout);

    // A record claiming more streams per channel than the device has slots.
    KDevSrchUserData record = device.getUserData();
    record.StreamNumPerChannel = 1000;
    device.setUserData(record);
    device.onLiveAudioData(nullptr, 0, &audio);
    device.onLiveAudioData(nullptr, 5, &audio);
}

TEST_F(DeviceFrames, ReaderResults)
{
    LogCapture log;
    EXPECT_EQ(device.readFrame(0, 0, nullptr, buffer.size(), 0), RetInvalidParam);
    EXPECT_EQ(device.readFrame(0, 0, buffer.frame(), buffer.size(), 0), RetTimeout);
    EXPECT_TRUE(log.contains(QStringLiteral("read [198.18.0.2:0] frame timeout(0 ms)")));
    EXPECT_EQ(device.readFrame(5, 0, buffer.frame(), buffer.size(), 0), RetNoStreamBuffer);
    EXPECT_EQ(device.readFrame(0, -1, buffer.frame(), buffer.size(), 0), RetNoStreamBuffer);
    EXPECT_EQ(device.readFrame(0x7fffffff, 0x7fffffff, buffer.frame(), buffer.size(), 0), RetNoStreamBuffer);
    EXPECT_EQ(device.readFrame(0, 0, buffer.frame(), 10, 0), RetInvalidParam);

    // Not connected: 4 before the queue is looked at, even with frames queued.
    const auto payload = patternBytes(8, 1);
    KVideoFrame video = videoFrame(payload);
    device.onLiveVideoData(nullptr, 0, 0, &video);
    device.setConnectStatus(ChannelDisconnected);
    EXPECT_EQ(device.readFrame(0, 0, buffer.frame(), buffer.size(), 0), RetStreamNotConnected);
    // An upgrade the device reports also stops readers.
    device.setConnectStatus(ChannelConnected);
    device.setDeviceUpgrading(true);
    EXPECT_EQ(device.readFrame(0, 0, buffer.frame(), buffer.size(), 0), RetStreamNotConnected);
    device.setDeviceUpgrading(false);
    EXPECT_EQ(device.readFrame(0, 0, buffer.frame(), buffer.size(), 0), RetSuccess);

    TestDevice noSlots(0, 2);
    noSlots.setConnectStatus(ChannelConnected);
    EXPECT_EQ(noSlots.readFrame(0, 0, buffer.frame(), buffer.size(), 0), RetNoStreamBuffer);
}

TEST_F(DeviceFrames, FrameLargerThanTheReadersBufferIsConsumedNotWritten)
{
    // The first stream's queue takes frames larger than the readers' 1 MiB.
    const auto big = patternBytes(1536 * 1024, 5);
    const auto small = patternBytes(100, 6);
    KVideoFrame bigFrame = videoFrame(big);
    KVideoFrame smallFrame = videoFrame(small);
    device.onLiveVideoData(nullptr, 0, 0, &bigFrame);
    device.onLiveVideoData(nullptr, 0, 0, &smallFrame);

    EXPECT_EQ(device.readFrame(0, 0, buffer.frame(), buffer.size(), 0), RetFrameCorrupted);
    EXPECT_TRUE(buffer.guardIntact());
    ASSERT_EQ(device.readFrame(0, 0, buffer.frame(), buffer.size(), 0), RetSuccess);
    EXPECT_EQ(buffer.frame()->length, 100u);
    EXPECT_EQ(0, std::memcmp(buffer.payload(), small.data(), small.size()));
    EXPECT_TRUE(buffer.guardIntact());
}

TEST_F(DeviceFrames, FullQueueDropsTheNewestFrameWhole)
{
    LogCapture log;
    // 512 KiB second stream: two frames of 300 KiB do not both fit.
    const auto payload = patternBytes(300 * 1024, 4);
    KVideoFrame frame = videoFrame(payload);
    device.onLiveVideoData(nullptr, 0, 1, &frame);
    device.onLiveVideoData(nullptr, 0, 1, &frame);
    EXPECT_TRUE(log.contains(QStringLiteral("[198.18.0.2:1]video buf is full")));
    EXPECT_EQ(device.readFrame(0, 1, buffer.frame(), buffer.size(), 0), RetSuccess);
    EXPECT_EQ(device.readFrame(0, 1, buffer.frame(), buffer.size(), 0), RetTimeout);

    // A frame claiming data it does not carry is refused.
    KVideoFrame empty = videoFrame(payload);
    empty.data = nullptr;
    device.onLiveVideoData(nullptr, 0, 1, &empty);
    EXPECT_EQ(device.readFrame(0, 1, buffer.frame(), buffer.size(), 0), RetTimeout);
    device.onLiveVideoData(nullptr, 0, 1, nullptr);
}

TEST_F(DeviceFrames, ResetEmptiesTheQueue)
{
    const auto payload = patternBytes(40, 4);
    KVideoFrame frame = videoFrame(payload);
    for (int i = 0; i < 3; ++i)
        device.onLiveVideoData(nullptr, 0, 0, &frame);
    device.resetStreamBuf(0);
    EXPECT_EQ(device.getFrameSemaphore(0)->count(), 0);
    EXPECT_EQ(device.readFrame(0, 0, buffer.frame(), buffer.size(), 0), RetTimeout);
    device.resetStreamBuf(99); // out of range: logged, nothing else
}

TEST_F(DeviceFrames, CodecInformationPerSlot)
{
    KVideoEncPara video;
    video.codec = AVCodecH265;
    video.width = 2560;
    KAudioEncPara audio;
    audio.codec = AVCodecG711U;
    EXPECT_EQ(device.setCodecInfo(1, 1, video, audio), RetSuccess);
    KVideoEncPara v;
    KAudioEncPara a;
    ASSERT_EQ(device.getCodecInfo(1, 1, v, a), RetSuccess);
    EXPECT_EQ(v.codec, AVCodecH265);
    EXPECT_EQ(v.width, 2560);
    EXPECT_EQ(a.codec, AVCodecG711U);
    EXPECT_EQ(device.getCodecInfo(2, 0, v, a), RetInvalidParam);
    EXPECT_EQ(device.setCodecInfo(-1, 0, video, audio), RetInvalidParam);

    // By library handle, and by slot index.
    int session = 0;
    device.setStreamHandle(1, &session);
    video.width = 640;
    device.onCodecChanged(&session, video, audio, -1);
    ASSERT_EQ(device.getCodecInfo(0, 1, v, a), RetSuccess);
    EXPECT_EQ(v.width, 640);
    video.width = 320;
    device.onCodecChanged(nullptr, video, audio, 2);
    ASSERT_EQ(device.getCodecInfo(1, 0, v, a), RetSuccess);
    EXPECT_EQ(v.width, 320);

    LogCapture log;
    device.onCodecChanged(nullptr, video, audio, 9);
    EXPECT_TRUE(log.contains(QStringLiteral("index 9 buf is null")));
}

TEST(DeviceSlotAccessors, OutOfRangeIndexesAreRefused)
{
    LogCapture log;
    TestDevice device(1, 2);
    EXPECT_EQ(device.getStreamBuf(2), nullptr);
    EXPECT_EQ(device.getFrameSemaphore(-1), nullptr);
    EXPECT_EQ(device.getStreamHandle(7), nullptr);
    EXPECT_FALSE(device.getStreamEnabled(2));
    device.setStreamEnabled(2, true);
    device.setStreamStatus(2, ChannelConnected);
    EXPECT_TRUE(log.contains(QStringLiteral("index=2, size=2")));
    EXPECT_EQ(DeviceAbstract::getAudioBitWidth(1), 16);
    EXPECT_EQ(DeviceAbstract::getAudioBitWidth(2), 32);
    EXPECT_EQ(DeviceAbstract::getAudioBitWidth(7), 8);
}

} // namespace
