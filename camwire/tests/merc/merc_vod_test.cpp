// Playback and download of MERC recordings: session control, frames tagged
// with their session reaching the right queue, the end marker, and stops
// while readers wait.

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "merc_device_fixture.h"

using namespace merc_device_test;

namespace
{

// The tests drive one KNetDevice against a scripted fake device. KNetDevice puts a session id in
// each start request, sessionIds() reads it back from the requests the fake recorded, and
// sendVodFrame() then pushes frames under that id or a stale one to show which queue, if any, they
// reach. Scripted answers and streams must be in place before the call they affect, and an id that
// is needed later must be taken before clearReceived(). A read result tells the queue's state:
// RetTimeout means it exists but is empty, RetInvalidParam that there is none.
QDateTime at(int hour, int minute = 0)
{
    return QDateTime(QDate(2024, 1, 5), QTime(hour, minute), Qt::UTC);
}

// The seek time lies inside the recording window, halfway between 8:00 and 9:00. Since the starts
// share these values, their results differ only by channel, session state and the scripted answer.
VodStartPara playback()
{
    VodStartPara p;
    p.beginTime = at(8);
    p.endTime = at(9);
    p.seekTime = at(8, 30);
    return p;
}

VodDownloadPara download()
{
    VodDownloadPara p;
    p.beginTime = at(10);
    p.endTime = at(11);
    return p;
}

// Only type and payload vary between the video frames, so the tests recognise a frame by those
// two.
FakeMercDevice::Frame videoFrame(uint32_t type, std::vector<uint8_t> payload)
{
    FakeMercDevice::Frame f;
    f.type = type;
    f.codec = 0;
    f.width = 1280;
    f.height = 720;
    f.frameRate = 15;
    f.payload = std::move(payload);
    return f;
}

// One block holds the header and, from kFramePayloadOffset on, the payload, in the layout the read
// calls fill. The bytes start as zero, so the length is 0 until a read has written a header.
struct FrameBuffer {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(4096);
    // The pointer goes into the vector's storage, so bytes must not be resized while it is in use.
    KFrameHeader *header() { return reinterpret_cast<KFrameHeader *>(bytes.data()); }
    std::vector<uint8_t> payload()
    {
        // The size comes from the header, so the copy is meaningful only after a read that
        // returned RetSuccess.
        const uint8_t *p = bytes.data() + kFramePayloadOffset;
        return std::vector<uint8_t>(p, p + header()->length);
    }
};

// The ids the device gave its playback (0x0A01) or download (0x0A02) starts,
// in order.
std::vector<int32_t> sessionIds(const FakeMercDevice &fake, uint16_t command)
{
    // The list covers what was received since the last clearReceived(). back() is therefore the
    // newest session, also when earlier starts were refused.
    std::vector<int32_t> ids;
    for (const auto &r : fake.received())
        if (r.command == command)
            ids.push_back(r.arg1);
    return ids;
}

// A MERC device with two channels of two streams.
class MercVodTest : public MercDeviceTest
{
  protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the address and port of fake_ are read below.
        MercDeviceTest::SetUp();
        KDevSrchUserData r = mercRecord();
        // The record must agree with the constructor arguments below: 2 channels and 2 x 2 = 4
        // streams. Valid channels are 0 and 1, so 2 is the first one out of range.
        r.ChannelNum = 2;
        r.StreamCount = 4;
        device_ = KNetDevice(CmdProtoMerc, 2, 4);
        device_.setUserData(r);
        device_.setParam(QString::fromStdString(fake_->address()), fake_->port());
        device_.setUserName(QStringLiteral("admin"));
        device_.setPassword(QStringLiteral("s3cret"));
    }
};

} // namespace

// Plays one channel to its end and then downloads on the same channel. Both sessions get the same
// scripted frames, so a mix-up of the two queues would show in the results.
TEST_F(MercVodTest, PlaybackFramesArriveTaggedWithTheirSessionUntilTheEndMarker)
{
    FakeMercDevice::VodStream stream;
    stream.frames = {videoFrame(0, {0, 0, 0, 1, 0x65}), videoFrame(1, {0, 0, 0, 1, 0x41, 0x9a})};
    FakeMercDevice::Frame audio;
    // Built by hand because videoFrame() fills in picture fields, while audio carries channels and
    // a sample rate.
    audio.type = MER_FRAME_AUDIO;
    audio.codec = 4;
    audio.channels = 1;
    audio.sampleRate = 8000;
    audio.payload = std::vector<uint8_t>(80, 0xff);
    stream.frames.push_back(audio);
    fake_->setVodStream(stream);
    connectDevice();

    ASSERT_EQ(device_.vodStart(1, playback()), RetSuccess);
    const auto ids = sessionIds(*fake_, wire::CmdVodStart);
    ASSERT_EQ(ids.size(), 1u);
    FakeMercDevice::Received resume;
    // A single vodStart() sends two requests: the start, then a resume under the same id.
    ASSERT_TRUE(lastRequest(wire::CmdVodResume, resume));
    EXPECT_EQ(resume.arg1, ids[0]) << "the resume names the new session";
    EXPECT_EQ(resume.channel, 1);
    // The refused start must not replace the session: the stop at the end of the test still has to
    // name ids[0].
    EXPECT_EQ(device_.vodStart(1, playback()), RetNothingToDo) << "the channel plays already";

    FrameBuffer b;
    for (const auto &sent : stream.frames) {
        ASSERT_EQ(device_.vodReadFrame(1, b.header(), b.bytes.size(), 2000), RetSuccess);
        EXPECT_EQ(b.header()->frameType, sent.type);
        EXPECT_EQ(b.payload(), sent.payload);
    }
    // The buffer still holds the last frame read, the audio one. Audio has no picture size, so its
    // 8000 Hz travels in the width field.
    EXPECT_EQ(b.header()->width, 8000u) << "audio: sample rate";
    EXPECT_EQ(device_.vodReadFrame(1, b.header(), b.bytes.size(), 2000), RetEndOfStream);
    EXPECT_EQ(b.header()->length, 0u);
    // The end marker is delivered once. The queue stays after it, so the next read waits out its
    // 50 ms instead of failing at once as a missing queue.
    EXPECT_EQ(device_.vodReadFrame(1, b.header(), b.bytes.size(), 50), RetTimeout);
    EXPECT_EQ(device_.vodReadDLFrame(1, b.header(), b.bytes.size(), 50), RetInvalidParam) << "no download queue";

    // Download: its own session and queue.
    ASSERT_EQ(device_.vodDownloadStart(1, download()), RetSuccess);
    const auto dlIds = sessionIds(*fake_, wire::CmdVodDownloadStart);
    ASSERT_EQ(dlIds.size(), 1u);
    // Playback and download draw from one rising sequence, so an id alone tells which session a
    // frame belongs to.
    EXPECT_GT(dlIds[0], ids[0]) << "ids grow with every start";
    for (size_t i = 0; i < stream.frames.size(); ++i)
        ASSERT_EQ(device_.vodReadDLFrame(1, b.header(), b.bytes.size(), 2000), RetSuccess);
    EXPECT_EQ(device_.vodReadDLFrame(1, b.header(), b.bytes.size(), 2000), RetEndOfStream);

    // Reaching the end marker does not end a session. Both are still open here and each needs its
    // own stop.
    EXPECT_EQ(device_.vodStop(1), RetSuccess);
    EXPECT_EQ(device_.vodDownloadStop(1), RetSuccess);
    FakeMercDevice::Received stop;
    ASSERT_TRUE(lastRequest(wire::CmdVodStop, stop));
    EXPECT_EQ(stop.arg1, ids[0]);
    EXPECT_EQ(device_.vodReadFrame(1, b.header(), b.bytes.size(), 50), RetInvalidParam) << "the queue went";
}

// Walks channel 0 through refused and accepted calls in one sequence, so each step relies on the
// state the previous one left behind.
TEST_F(MercVodTest, StartAndStopResults)
{
    connectDevice();
    FrameBuffer b;
    EXPECT_EQ(device_.vodReadFrame(0, b.header(), b.bytes.size(), 50), RetInvalidParam) << "before any start";
    // The result is RetNotConnected although the device is connected: without a session there is
    // nothing to stop, and the next line checks that no request went out.
    EXPECT_EQ(device_.vodStop(0), RetNotConnected) << "never started";
    EXPECT_TRUE(sessionIds(*fake_, wire::CmdVodStop).empty());
    // Channel 2 is the first past the end, 255 the largest value of one byte, and 1000 does not
    // fit in a byte.
    for (unsigned channel : {2u, 255u, 1000u}) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(device_.vodStart(channel, playback()), RetInvalidParam);
        EXPECT_EQ(device_.vodDownloadStart(channel, download()), RetInvalidParam);
        EXPECT_EQ(device_.vodDownloadStop(channel), RetInvalidParam);
        VodSdp sdp;
        EXPECT_EQ(device_.vodGetDownloadSdp(channel, sdp), RetInvalidParam);
    }
    // Still nothing recorded, so all the calls above were answered locally without asking the
    // device.
    EXPECT_TRUE(fake_->received().empty());

    // The device refuses: 115 is a refusal (17), the channel stays idle.
    FakeMercDevice::Script refused;
    refused.result = MERC_RET_REFUSED;
    fake_->script(wire::CmdVodStart, refused);
    EXPECT_EQ(device_.vodStart(0, playback()), RetRefused);
    refused.result = 101;
    fake_->script(wire::CmdVodStart, refused);
    // Had the refused start marked the channel as playing, this second one would return
    // RetNothingToDo without reaching the device.
    EXPECT_EQ(device_.vodStart(0, playback()), RetDeviceError) << "not 14: the refused start left it idle";
    // A default Script brings the normal answer back, so the next start gets as far as its resume.
    fake_->script(wire::CmdVodStart, {});

    // A refused resume stops the new session.
    fake_->script(wire::CmdVodResume, refused);
    // The capture must exist before the call whose line it should hold. The refused script still
    // carries 101, the number expected in that line.
    LogCapture log;
    EXPECT_EQ(device_.vodStart(0, playback()), RetDeviceError);
    EXPECT_TRUE(log.contains(QStringLiteral("(mcdvipl) vod resume err 101")));
    FakeMercDevice::Received stop;
    ASSERT_TRUE(lastRequest(wire::CmdVodStop, stop));
    // back() is needed because the list can also hold the ids of the two starts refused above.
    EXPECT_EQ(stop.arg1, sessionIds(*fake_, wire::CmdVodStart).back());
    fake_->script(wire::CmdVodResume, {});

    // A refused stop still ends the playback here.
    ASSERT_EQ(device_.vodStart(0, playback()), RetSuccess);
    fake_->script(wire::CmdVodStop, refused);
    // The caller gets the device's error, yet the local session and its queue are dropped. Keeping
    // them would block the channel, since the next start would find it playing.
    EXPECT_EQ(device_.vodStop(0), RetDeviceError);
    EXPECT_EQ(device_.vodReadFrame(0, b.header(), b.bytes.size(), 50), RetInvalidParam);
    EXPECT_EQ(device_.vodStart(0, playback()), RetSuccess) << "idle again";

    // A refused download stop leaves the download running.
    ASSERT_EQ(device_.vodDownloadStart(0, download()), RetSuccess);
    const int32_t dlId = sessionIds(*fake_, wire::CmdVodDownloadStart).back();
    fake_->script(wire::CmdVodDownloadStop, refused);
    EXPECT_EQ(device_.vodDownloadStop(0), RetDeviceError);
    // A frame sent under the old id and then read shows that both the session and its queue
    // survived the refused stop.
    fake_->sendVodFrame(0, static_cast<uint32_t>(dlId), videoFrame(0, {1, 2, 3}));
    EXPECT_EQ(device_.vodReadDLFrame(0, b.header(), b.bytes.size(), 2000), RetSuccess);
    fake_->script(wire::CmdVodDownloadStop, {});
    EXPECT_EQ(device_.vodDownloadStop(0), RetSuccess);

    // Pause, resume, seek and speed address the current playback.
    const int32_t playId = sessionIds(*fake_, wire::CmdVodStart).back();
    // Clears the start and stop requests, so the loop below sees only the control requests and can
    // demand the same id of each.
    fake_->clearReceived();
    EXPECT_EQ(device_.vodPause(0), RetSuccess);
    EXPECT_EQ(device_.vodResume(0), RetSuccess);
    EXPECT_EQ(device_.vodSeek(0, at(8, 45)), RetSuccess);
    EXPECT_EQ(device_.vodSetSpeed(0, 2), RetSuccess);
    EXPECT_EQ(device_.vodSeek(0, QDateTime()), RetBuildFailed) << "an invalid time builds no body";
    // Waits for the four valid calls: pause, resume, seek and speed.
    ASSERT_TRUE(fake_->waitReceived(4, 2000));
    for (const auto &r : fake_->received())
        EXPECT_EQ(r.arg1, playId) << std::hex << r.command;
}

// The device object keeps one current playback id for all channels. A start on channel 1 replaces
// the id of channel 0, whose frames are then logged as unknown and dropped.
TEST_F(MercVodTest, PlaybackOnAnotherChannelTakesOverThePlaybackId)
{
    connectDevice();
    ASSERT_EQ(device_.vodStart(0, playback()), RetSuccess);
    ASSERT_EQ(device_.vodStart(1, playback()), RetSuccess);
    const auto ids = sessionIds(*fake_, wire::CmdVodStart);
    ASSERT_EQ(ids.size(), 2u);
    LogCapture log;
    // The stale frame goes first. Once the read on channel 1 succeeds it has been handled too, so
    // the log can be checked without waiting.
    fake_->sendVodFrame(0, static_cast<uint32_t>(ids[0]), videoFrame(0, {1}));
    fake_->sendVodFrame(1, static_cast<uint32_t>(ids[1]), videoFrame(0, {2}));
    FrameBuffer b;
    ASSERT_EQ(device_.vodReadFrame(1, b.header(), b.bytes.size(), 2000), RetSuccess);
    EXPECT_EQ(b.payload(), std::vector<uint8_t>({2}));
    EXPECT_TRUE(log.contains(QStringLiteral("(mcdvipl) unknown video vod id %1").arg(ids[0])));
    // A time-out, not RetInvalidParam: channel 0 still has its queue, but nothing is routed to it
    // any more.
    EXPECT_EQ(device_.vodReadFrame(0, b.header(), b.bytes.size(), 50), RetTimeout);
}

TEST_F(MercVodTest, FramesLargerThanTheReadersBufferAreConsumed)
{
    connectDevice();
    ASSERT_EQ(device_.vodStart(0, playback()), RetSuccess);
    const uint32_t id = static_cast<uint32_t>(sessionIds(*fake_, wire::CmdVodStart).back());
    fake_->sendVodFrame(0, id, videoFrame(0, std::vector<uint8_t>(3000, 7)));
    fake_->sendVodFrame(0, id, videoFrame(1, {9, 9}));
    std::vector<uint8_t> small(1024);
    auto *header = reinterpret_cast<KFrameHeader *>(small.data());
    // The 3000-byte payload cannot fit in 1024 bytes. The frame must leave the queue all the same,
    // or every later read would meet it again and the reader would never get past it.
    EXPECT_EQ(device_.vodReadFrame(0, header, small.size(), 2000), RetFrameCorrupted);
    ASSERT_EQ(device_.vodReadFrame(0, header, small.size(), 2000), RetSuccess);
    // A length of 2 identifies the second frame, so the large one was skipped and not cut short.
    EXPECT_EQ(header->length, 2u);
}

TEST_F(MercVodTest, DownloadDescriptionIsKeptForItsSession)
{
    connectDevice();
    ASSERT_EQ(device_.vodDownloadStart(1, download()), RetSuccess);
    const uint32_t id = static_cast<uint32_t>(sessionIds(*fake_, wire::CmdVodDownloadStart).back());
    FakeMercDevice::Frame sdp;
    sdp.type = MER_FRAME_STREAM_INFO;
    const std::string text = R"({"Channel":1,"FileID":7,"VideoEnable":1,"AudioEnable":0,)"
                             R"("Video":{"Encoder":"H.264","Width":1280,"Height":720}})";
    sdp.payload.assign(text.begin(), text.end());
    fake_->sendVodFrame(1, id + 100, sdp); // not the download's
    fake_->sendVodFrame(1, id, sdp);
    VodSdp got;
    // The frame arrives on another thread's time, so the test polls. The return value is no sign
    // of arrival, because the call also succeeds while no description is stored; the width turning
    // 1280 is.
    ASSERT_TRUE(waitUntil([&] {
        device_.vodGetDownloadSdp(1, got);
        return got.video.width == 1280;
    }));
    EXPECT_EQ(got.channel, 1);
    VodSdp other;
    // A valid channel without a description gives RetSuccess and an untouched width of 0, not an
    // error.
    EXPECT_EQ(device_.vodGetDownloadSdp(0, other), RetSuccess);
    EXPECT_EQ(other.video.width, 0);
}

TEST_F(MercVodTest, StopWhileAReaderWaits)
{
    connectDevice();
    ASSERT_EQ(device_.vodStart(0, playback()), RetSuccess);
    ASSERT_EQ(device_.vodDownloadStart(0, download()), RetSuccess);
    const uint32_t id = static_cast<uint32_t>(sessionIds(*fake_, wire::CmdVodStart).back());
    // A reader reads until its queue is gone. Before the stop it gets whole
    // frames or waits out its time-out; a reader that got its queue before
    // the stop keeps it until its wait ends, and the next read after the
    // stop finds none (2). Anything else, or no end, is a fault.
    struct Reading {
        // Each reader thread writes only its own Reading, and the main thread looks at them after
        // join(), so no lock is needed.
        std::vector<int> results;
        bool intact = true;
    };
    const auto readUntilGone = [this](bool download, Reading &reading) {
        // Bounds the loop: 200 reads of 50 ms are about 10 s if all of them time out. The last
        // result would then be RetTimeout, and the check after the join fails instead of the test
        // hanging.
        for (int i = 0; i < 200; ++i) {
            FrameBuffer b;
            const KRetError r = download ? device_.vodReadDLFrame(0, b.header(), b.bytes.size(), 50)
                                         : device_.vodReadFrame(0, b.header(), b.bytes.size(), 50);
            reading.results.push_back(r);
            if (r == RetSuccess) {
                const std::vector<uint8_t> payload = b.payload();
                // Each frame is 512 copies of one value, so a torn or mixed frame shows as a wrong
                // size or unequal bytes. The size test comes first, which keeps front() off an
                // empty payload.
                reading.intact =
                    reading.intact && payload.size() == 512 &&
                    std::all_of(payload.begin(), payload.end(), [&payload](uint8_t v) { return v == payload.front(); });
            } else if (r != RetTimeout) {
                return;
            }
        }
    };
    Reading play;
    Reading dl;
    std::thread reader([&] { readUntilGone(false, play); });
    std::thread dlReader([&] { readUntilGone(true, dl); });
    // Frames keep coming while the queues go away under the readers.
    for (int i = 0; i < 20; ++i)
        fake_->sendVodFrame(0, id, videoFrame(1, std::vector<uint8_t>(512, uint8_t(i))));
    EXPECT_EQ(device_.vodStop(0), RetSuccess);
    EXPECT_EQ(device_.vodDownloadStop(0), RetSuccess);
    reader.join();
    dlReader.join();
    for (const Reading *reading : {&play, &dl}) {
        SCOPED_TRACE(reading == &play ? "playback" : "download");
        ASSERT_FALSE(reading->results.empty());
        EXPECT_EQ(reading->results.back(), RetInvalidParam) << "the stop ends the reading";
        // Leaves out the last result, checked above. Writing i + 1 < size() avoids subtracting
        // from an unsigned size.
        for (std::size_t i = 0; i + 1 < reading->results.size(); ++i)
            EXPECT_TRUE(reading->results[i] == RetSuccess || reading->results[i] == RetTimeout) << reading->results[i];
        EXPECT_TRUE(reading->intact);
    }
    // Both queues belong to channel 0 and only the playback id was sent, so this shows that frames
    // are routed by id and not by channel.
    for (int r : dl.results)
        EXPECT_NE(r, RetSuccess) << "no playback frame reaches the download queue";
}

TEST_F(MercVodTest, ADownloadStartEndsTheRunningDownloadFirst)
{
    connectDevice();
    ASSERT_EQ(device_.vodDownloadStart(0, download()), RetSuccess);
    int32_t previous = sessionIds(*fake_, wire::CmdVodDownloadStart).back();
    // Together with previous, this describes the download running before each round. In the second
    // round the stop must name channel 0 although the new start is for channel 1.
    unsigned previousChannel = 0;
    // The same channel again, then another: the device keeps one download.
    for (unsigned channel : {0u, 1u}) {
        SCOPED_TRACE(channel);
        fake_->clearReceived();
        ASSERT_EQ(device_.vodDownloadStart(channel, download()), RetSuccess);
        const auto got = fake_->received();
        // Only the order of the first two requests matters, so more may follow them.
        ASSERT_GE(got.size(), 2u);
        EXPECT_EQ(got[0].command, wire::CmdVodDownloadStop);
        EXPECT_EQ(got[0].arg1, previous) << "the running download is stopped first";
        EXPECT_EQ(got[0].channel, previousChannel);
        EXPECT_EQ(got[1].command, wire::CmdVodDownloadStart);
        EXPECT_NE(got[1].arg1, previous);
        previous = got[1].arg1;
        previousChannel = channel;
    }
    FrameBuffer b;
    EXPECT_EQ(device_.vodReadDLFrame(0, b.header(), b.bytes.size(), 50), RetInvalidParam) << "channel 0 ended";
    fake_->sendVodFrame(1, static_cast<uint32_t>(previous), videoFrame(0, {1, 2, 3}));
    ASSERT_EQ(device_.vodReadDLFrame(1, b.header(), b.bytes.size(), 2000), RetSuccess);
    EXPECT_EQ(b.payload(), (std::vector<uint8_t>{1, 2, 3}));

    // A running download the device will not stop stays, and no second
    // one is started on top of it.
    FakeMercDevice::Script refused;
    refused.result = 101;
    fake_->script(wire::CmdVodDownloadStop, refused);
    fake_->clearReceived();
    // The start returns the error of the stop it had to send first, and the next line checks that
    // no start request followed.
    EXPECT_EQ(device_.vodDownloadStart(0, download()), RetDeviceError);
    EXPECT_TRUE(sessionIds(*fake_, wire::CmdVodDownloadStart).empty());
    // previous is still the id of the download on channel 1, so a frame under it must reach that
    // queue.
    fake_->sendVodFrame(1, static_cast<uint32_t>(previous), videoFrame(0, {4}));
    EXPECT_EQ(device_.vodReadDLFrame(1, b.header(), b.bytes.size(), 2000), RetSuccess);
    // Restores the normal answer, without which the closing stop would be refused as well.
    fake_->script(wire::CmdVodDownloadStop, {});
    EXPECT_EQ(device_.vodDownloadStop(1), RetSuccess);
}
