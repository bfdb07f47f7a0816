// Live media, stream descriptions, talk-back and alarms of a MERC device,
// from the fake device through libmerc and the SDK's routing into the
// device's stream queues and handlers.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "merc_device_fixture.h"

using namespace merc_device_test;

namespace
{

// A reader's buffer: the header, then the payload from byte 48.
struct FrameBuffer {
    // Room for the 48-byte header and 4048 bytes of payload; the longest payload in these tests
    // has 160.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(4096);
    KFrameHeader *header() { return reinterpret_cast<KFrameHeader *>(bytes.data()); }
    // Takes the length from the header, so it may be called only after a readFrame that succeeded.
    std::vector<uint8_t> payload()
    {
        const uint8_t *p = bytes.data() + kFramePayloadOffset;
        return std::vector<uint8_t>(p, p + header()->length);
    }
};

} // namespace

TEST_F(MercDeviceTest, SwitchingLiveMedia)
{
    connectDevice();
    EXPECT_EQ(device_.enableMediaTransmit(0, 1, true), RetSuccess);
    FakeMercDevice::Received got;
    ASSERT_TRUE(lastRequest(wire::CmdLiveStart, got));
    // The first argument of the request is the stream number, here 1.
    EXPECT_EQ(got.arg1, 1);
    EXPECT_EQ(device_.enableMediaTransmit(0, 1, true), RetNothingToDo) << "on twice";
    EXPECT_EQ(device_.enableMediaTransmit(0, 1, false), RetSuccess);
    EXPECT_EQ(device_.enableMediaTransmit(0, 1, false), RetNothingToDo) << "off twice";

    // A start the device refuses leaves the stream off and says why: the
    // device's stream limit (115) is 17, any other refusal 11.
    const auto liveStarts = [this] {
        // Counts all starts since the fake came up, so a check compares two readings and not a
        // fixed number.
        int n = 0;
        for (const auto &r : fake_->received())
            n += r.command == wire::CmdLiveStart ? 1 : 0;
        return n;
    };
    struct Refusal {
        int code;
        KRetError result;
    };
    for (const Refusal &r : {Refusal{MERC_RET_REFUSED, RetRefused}, Refusal{101, RetDeviceError}}) {
        SCOPED_TRACE(r.code);
        FakeMercDevice::Script refused;
        refused.result = r.code;
        // The refusal stays in force for later starts too, which the second attempt below depends
        // on, until the empty script after the loop replaces it.
        fake_->script(wire::CmdLiveStart, refused);
        LogCapture log;
        EXPECT_EQ(device_.enableMediaTransmit(0, 0, true), r.result);
        EXPECT_TRUE(log.contains(QStringLiteral("live start [127.0.0.1:0] err %1").arg(r.code)))
            << qPrintable(log.joined());
        FakeMercDevice::Frame frame;
        frame.payload = {1, 2, 3};
        // The fake sends the frame whether or not the stream was started, so it is the SDK that
        // has to drop it.
        fake_->sendLiveFrame(0, 0, frame);
        FrameBuffer buffer;
        // A pass of this check takes the full 300 ms, as a timeout is the expected result.
        EXPECT_EQ(device_.readFrame(0, 0, buffer.header(), buffer.bytes.size(), 300), RetTimeout)
            << "frames of a stream that is off are not queued";
        const int before = liveStarts();
        EXPECT_EQ(device_.enableMediaTransmit(0, 0, true), r.result) << "the flag is off again, not 14";
        EXPECT_EQ(liveStarts(), before + 1) << "so a new start is tried";
    }
    fake_->script(wire::CmdLiveStart, {});
    EXPECT_EQ(device_.enableMediaTransmit(0, 0, true), RetSuccess);

    struct BadStream {
        int channel, stream;
    };
    // The device has one channel and two streams, so 0/0 and 0/1 are the valid pairs. Each case
    // goes one step past one of the four limits.
    for (const BadStream &b : {BadStream{-1, 0}, BadStream{0, -1}, BadStream{1, 0}, BadStream{0, 2}}) {
        SCOPED_TRACE(std::to_string(b.channel) + "/" + std::to_string(b.stream));
        EXPECT_EQ(device_.enableMediaTransmit(b.channel, b.stream, true), RetInvalidParam);
    }
    // Unlike enableMediaTransmit, this call answers a bad channel or stream with RetNotConnected,
    // even though the device is connected.
    EXPECT_EQ(device_.requestVideoIFrame(-1, 0), RetNotConnected);
    EXPECT_EQ(device_.requestVideoIFrame(0, -1), RetNotConnected);
}

// Sends one video and one audio frame and reads them back from the stream queues. The video is for
// stream 1 alone, while the audio, sent on stream 0, must turn up in both queues.
TEST_F(MercDeviceTest, RoutedFramesCarryTheLibraryRecordInTheirHeader)
{
    connectDevice();
    ASSERT_EQ(device_.enableMediaTransmit(0, 0, true), RetSuccess);
    ASSERT_EQ(device_.enableMediaTransmit(0, 1, true), RetSuccess);

    FakeMercDevice::Frame video;
    video.type = MER_FRAME_VIDEO_B;
    video.codec = 1;
    video.width = 1920;
    video.height = 1080;
    video.frameRate = 25;
    video.extra = 7;
    // Needs more than 32 bits, so a timestamp cut to 32 would come back as 0x23456789.
    video.timestamp = 0x123456789ULL;
    video.payload = {0, 0, 0, 1, 0x41, 0x9a, 0x55};
    fake_->sendLiveFrame(0, 1, video);

    FakeMercDevice::Frame audio;
    audio.type = MER_FRAME_AUDIO;
    audio.codec = 3;
    audio.channels = 2;
    audio.sampleRate = 16000;
    audio.sampleWidth = 1;
    audio.timestamp = 42;
    audio.payload = std::vector<uint8_t>(160, 0xd5);
    fake_->sendLiveFrame(0, 0, audio);

    FrameBuffer b;
    // The video was sent first and so lies ahead of the audio in the queue of stream 1. It has to
    // be taken out here for the loop below to find audio on both streams.
    ASSERT_EQ(device_.readFrame(0, 1, b.header(), b.bytes.size(), 2000), RetSuccess);
    EXPECT_EQ(b.header()->magic, kFrameHeaderMagic);
    EXPECT_EQ(b.header()->frameType, 2u);
    EXPECT_EQ(b.header()->codec, 1u);
    EXPECT_EQ(b.header()->width, 1920u);
    EXPECT_EQ(b.header()->height, 1080u);
    EXPECT_EQ(b.header()->frameRate, 25u);
    EXPECT_EQ(b.header()->extra, 7u);
    EXPECT_EQ(b.header()->timestamp, 0x123456789ULL);
    EXPECT_EQ(b.payload(), video.payload);

    // Audio goes to every enabled stream of its channel.
    for (int stream : {0, 1}) {
        SCOPED_TRACE(stream);
        FrameBuffer a;
        ASSERT_EQ(device_.readFrame(0, stream, a.header(), a.bytes.size(), 2000), RetSuccess);
        EXPECT_EQ(a.header()->frameType, kAudioFrameType);
        // Audio has no picture size, so its header reuses those fields: 16000 goes into width, 16
        // bits into height and the 2 channels into frameRate.
        EXPECT_EQ(a.header()->codec, 3u);
        EXPECT_EQ(a.header()->width, 16000u) << "sample rate";
        EXPECT_EQ(a.header()->height, 16u) << "bits of sample-width code 1";
        EXPECT_EQ(a.header()->frameRate, 2u) << "channel count";
        EXPECT_EQ(a.header()->timestamp, 42u);
        EXPECT_EQ(a.payload(), audio.payload);
    }
}

// No stream is switched on in this test: descriptions are stored for getCodecInfo even while the
// frames of a stream would be dropped.
TEST_F(MercDeviceTest, LiveStreamDescriptionsAreReadByTheirLength)
{
    connectDevice();
    FakeMercDevice::Frame sdp;
    sdp.type = MER_FRAME_STREAM_INFO;
    const std::string text = R"({"VideoEnable":1,"Video":{"Encoder":"H.265","Width":2560,"Height":1440},)"
                             R"("AudioEnable":1,"Audio":{"Encoder":"G711A","SampleRate":8000,"BitWidth":16,)"
                             R"("ChannelCount":1}})";
    // No terminator, and bytes after the text that are not part of it.
    sdp.payload.assign(text.begin(), text.end());
    LogCapture log;
    fake_->sendLiveFrame(0, 1, sdp);
    KVideoEncPara video;
    KAudioEncPara audio;
    // The description is stored on the receive thread, so the getter is polled until the new width
    // shows up. The other fields are checked once that has happened.
    ASSERT_TRUE(waitUntil([&] {
        device_.getCodecInfo(0, 1, video, audio);
        return video.width == 2560;
    }));
    EXPECT_EQ(video.codec, AVCodecH265);
    EXPECT_EQ(video.height, 1440);
    EXPECT_EQ(audio.codec, AVCodecG711A);
    EXPECT_EQ(audio.sampleRate, 8000);
    EXPECT_TRUE(log.contains(QStringLiteral("(mcdvipl) live sdp: {")));

    // A description that does not parse stores nothing; its control bytes
    // are escaped in the log line.
    FakeMercDevice::Frame bad;
    bad.type = MER_FRAME_STREAM_INFO;
    // Cut off in the middle of a key, so it cannot parse, and it holds the bytes 0x01 and 0x1b,
    // which would act on a terminal if they were logged raw.
    bad.payload = {'{', '"', 'V', 0x01, 0x1b, '[', '2', 'J'};
    fake_->sendLiveFrame(0, 1, bad);
    // One receive thread delivers in order: this marks that the bad one passed.
    sdp.payload.assign(text.begin(), text.end());
    // Sent on stream 0, whose stored description is still unset, so its arrival can be seen
    // without touching stream 1.
    fake_->sendLiveFrame(0, 0, sdp);
    ASSERT_TRUE(waitUntil([&] {
        KVideoEncPara v;
        KAudioEncPara a;
        device_.getCodecInfo(0, 0, v, a);
        return v.width == 2560;
    }));
    device_.getCodecInfo(0, 1, video, audio);
    EXPECT_EQ(video.width, 2560) << "the bad description left stream 1 as it was";
    EXPECT_FALSE(log.joined().contains(QChar(0x1b))) << "no raw control byte in a log line";
}

TEST_F(MercDeviceTest, TalkBack)
{
    connectDevice();
    FakeMercDevice::Script busy;
    busy.result = MERC_RET_TALK_BUSY;
    fake_->script(wire::CmdTalkStart, busy);
    LogCapture log;
    // The busy code, 127 in the log line, gets a result of its own instead of the general
    // RetDeviceError, and the failed start does not stop the next one from succeeding.
    EXPECT_EQ(device_.startTalk(0), RetTalkBusy);
    EXPECT_TRUE(log.contains(QStringLiteral("(mcdvipl) talk start err 127")));
    fake_->script(wire::CmdTalkStart, FakeMercDevice::Script{});
    EXPECT_EQ(device_.startTalk(0), RetSuccess);

    // Holds a zero byte and a byte above 0x7f, so code that treated the audio as text would cut it
    // after the first byte.
    char audio[] = {'\x55', '\x00', '\xd5', '\x7f'};
    EXPECT_EQ(device_.sendTalkData(audio, sizeof audio, 0), RetSuccess);
    ASSERT_TRUE(fake_->waitTalkData(sizeof audio, 2000));
    EXPECT_EQ(fake_->talkData(), std::vector<uint8_t>({0x55, 0x00, 0xd5, 0x7f})) << "audio passes unchanged";
    // A negative length comes back as an error from the same open talk session that has just taken
    // data.
    EXPECT_EQ(device_.sendTalkData(audio, -1, 0), RetDeviceError);
    EXPECT_EQ(device_.stopTalk(0), RetSuccess);
}

TEST_F(MercDeviceTest, AlarmsReachTheChannelsFunction)
{
    connectDevice();
    std::mutex mutex;
    std::vector<KIPCAlarm> seen;
    // Runs on the thread that delivers alarms while the test reads the list, hence the mutex. It
    // refers to locals of this test, and the fixture's device outlives them, so the entry is
    // cleared before the test ends.
    const auto record = [&](const KIPCAlarm &a) {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(a);
    };
    const auto count = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return seen.size();
    };
    LogCapture log;
    // The channel index starts at 0, so 1 is already past the end for a device with one channel.
    EXPECT_EQ(device_.registerAlarmCallback(1, record), RetInvalidParam) << "one channel";
    EXPECT_TRUE(log.contains(QStringLiteral("(mcdvipl) reg alarm cb channel 1")));

    // Nothing registered yet: the alarm is dropped. Alarms arrive in order,
    // so the logged one behind it shows that it has been handled.
    fake_->sendAlarm(0, R"({"Type":"MotionDetect","Status":1})");
    // Channel 9 serves as a marker: it does not exist, so its alarm leaves a log line that can be
    // waited for, which the dropped one before it is not known to do.
    fake_->sendAlarm(9, "{}");
    ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("alarm cb invalid channel 9")); }));
    ASSERT_EQ(device_.registerAlarmCallback(0, record), RetSuccess);
    // Three alarms that must not reach the function: a channel out of range, text without its
    // closing brace, and fields of the wrong type.
    fake_->sendAlarm(3, R"({"Type":"MotionDetect","Status":1})");
    fake_->sendAlarm(0, R"({"Type":"MotionDetect")");
    fake_->sendAlarm(0, R"({"Type":1,"Status":"on"})");
    // Delivered in order after the ones above.
    fake_->sendAlarm(0, R"({"Type":"HumanDetect","Status":1})");
    // The good alarm was sent last, so once it is counted the three before it have been handled,
    // and any of them let through would be in the list too.
    ASSERT_TRUE(waitUntil([&] { return count() >= 1; }));
    EXPECT_TRUE(log.contains(QStringLiteral("(mcdvipl) alarm cb invalid channel 3")));
    {
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ(seen.size(), 1u) << "only the parsed alarm of channel 0 after registering";
        EXPECT_EQ(seen[0].type, 2);
        EXPECT_EQ(seen[0].status, 1);
    }

    // An empty function clears the entry.
    ASSERT_EQ(device_.registerAlarmCallback(0, {}), RetSuccess);
    fake_->sendAlarm(0, R"({"Type":"HumanDetect","Status":0})");
    fake_->sendAlarm(5, "{}");
    ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("alarm cb invalid channel 5")); }));
    // The marker on channel 5 has passed, so the alarm before it was handled without a call and
    // the count stays at 1.
    EXPECT_EQ(count(), 1u);
}
