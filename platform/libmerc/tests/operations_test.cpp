// Device operations on a logged-in connection: every call reaches the device
// as its command with channel, arguments and body; the device's special
// answers come back unchanged; media and record-search results reach the
// callbacks.
#include "fake_merc_device.h"
#include "merc_test_support.h"
#include "merc_wire.h"

#include <functional>

using namespace merc_test;
using quillet::test::FakeMercDevice;
namespace wire = merc::wire;

namespace
{

// Gives each test its own device, recorder and logged-in connection. The inherited TearDown
// releases the library before gtest destroys the fixture, so callbacks have ended by the time
// device and rec go, and no ReleaseAtExit is needed.
class MercOperations : public MercLibrary
{
  protected:
    void SetUp() override
    {
        MercLibrary::SetUp();
        std::string error;
        // The device must be listening before the record is built, since its port is read from it.
        ASSERT_TRUE(device.start(&error)) << error;
        const merc_connect_param_s p = connectParam("127.0.0.1", device.port(), &rec);
        ASSERT_EQ(merc_connect(&p, &h), MERC_RET_OK);
    }

    FakeMercDevice device;
    Recorder rec;
    merc_handle_t h = nullptr;
};

// Calls pass sizeof kBody, which counts the NUL: 8 characters of JSON make a 9-byte body.
const char kBody[] = "{\"ID\":3}";
// Binary data with a zero in the middle, so a body handled as a C string would arrive cut to 4
// bytes instead of 8.
const uint8_t kHeader[] = {'K', 'U', 'F', 'H', 0, 1, 2, 3};

} // namespace

TEST_F(MercOperations, EachCallIsItsCommandWithChannelArgumentsAndBody)
{
    // One row pairs a library call with the request the device should record. The call is a
    // std::function because the lambdas capture the fixture to reach h, which a plain function
    // pointer cannot do.
    struct Case {
        const char *name;
        std::function<int()> call;
        uint16_t command;
        uint8_t channel;
        int32_t arg1;
        int32_t arg2;
        std::vector<uint8_t> body;
    };
    // Built over the full sizeof range, so the expected body includes the terminating NUL that the
    // calls send.
    const std::vector<uint8_t> json(kBody, kBody + sizeof kBody);
    const std::vector<uint8_t> header(kHeader, kHeader + sizeof kHeader);
    const std::vector<uint8_t> none;
    // Where a call has arguments after the channel, the rows use values that tell the positions
    // apart. For "ptz", merc_ptz_control(h, 1, 7, 4) must arrive as channel 1, arg1 7 and arg2 4;
    // for the playback rows the id travels in arg1, such as 77 for "vod query".
    const Case cases[] = {
        {"format", [&] { return merc_format_storage_disk(h, 0); }, wire::CmdFormatStorageDisk, 0, 0, 0, none},
        {"mic", [&] { return merc_factory_test_mic(h, 0, 1); }, wire::CmdFactoryTestMic, 0, 1, 0, none},
        {"speaker", [&] { return merc_factory_test_speaker(h, 0); }, wire::CmdFactoryTestSpeaker, 0, 0, 0, none},
        {"ircut", [&] { return merc_factory_test_ircut(h, 0, 1); }, wire::CmdFactoryTestIrCut, 0, 1, 0, none},
        {"lamp", [&] { return merc_factory_test_lamp(h, 0, 2); }, wire::CmdFactoryTestLamp, 0, 2, 0, none},
        {"sensor", [&] { return merc_factory_test_switch_sensor(h, 0); }, wire::CmdFactoryTestSwitchSensor, 0, 0, 0,
         none},
        {"ptz", [&] { return merc_ptz_control(h, 1, 7, 4); }, wire::CmdPtzControl, 1, 7, 4, none},
        {"preset add", [&] { return merc_ptz_add_preset(h, 1, kBody, sizeof kBody); }, wire::CmdPtzAddPreset, 1, 0, 0,
         json},
        {"preset delete", [&] { return merc_ptz_delete_preset(h, 1, kBody, sizeof kBody); }, wire::CmdPtzDeletePreset,
         1, 0, 0, json},
        {"preset call", [&] { return merc_ptz_call_preset(h, 1, kBody, sizeof kBody); }, wire::CmdPtzCallPreset, 1, 0,
         0, json},
        {"live start", [&] { return merc_live_start(h, 0, 1); }, wire::CmdLiveStart, 0, 1, 0, none},
        {"live stop", [&] { return merc_live_stop(h, 0, 1); }, wire::CmdLiveStop, 0, 1, 0, none},
        {"iframe", [&] { return merc_live_request_iframe(h, 0, 1); }, wire::CmdLiveRequestIFrame, 0, 1, 0, none},
        {"talk start", [&] { return merc_talk_start(h, 0); }, wire::CmdTalkStart, 0, 0, 0, none},
        {"talk stop", [&] { return merc_talk_stop(h, 0); }, wire::CmdTalkStop, 0, 0, 0, none},
        {"ota start", [&] { return merc_ota_start(h, 0, kHeader, sizeof kHeader); }, wire::CmdOtaStart, 0, 0, 0,
         header},
        {"ota transfer", [&] { return merc_ota_start_transfer(h, 0); }, wire::CmdOtaStartTransfer, 0, 0, 0, none},
        {"ota chunk", [&] { return merc_ota_transfer_data(h, 0, kHeader, sizeof kHeader); }, wire::CmdOtaTransferData,
         0, 0, 0, header},
        {"ota end of data", [&] { return merc_ota_stop_transfer(h, 0); }, wire::CmdOtaStopTransfer, 0, 0, 0, none},
        {"ota burn", [&] { return merc_ota_start_program(h, 0); }, wire::CmdOtaStartProgram, 0, 0, 0, none},
        {"ota stop", [&] { return merc_ota_stop(h, 0); }, wire::CmdOtaStop, 0, 0, 0, none},
        {"upload start", [&] { return merc_file_upload_start(h, 0, kHeader, sizeof kHeader); },
         wire::CmdFileUploadStart, 0, 0, 0, header},
        {"upload transfer", [&] { return merc_file_upload_start_transfer(h, 0); }, wire::CmdFileUploadStartTransfer, 0,
         0, 0, none},
        {"upload chunk", [&] { return merc_file_upload_transfer_data(h, 0, kHeader, sizeof kHeader); },
         wire::CmdFileUploadTransferData, 0, 0, 0, header},
        {"upload end of data", [&] { return merc_file_upload_stop_transfer(h, 0); }, wire::CmdFileUploadStopTransfer, 0,
         0, 0, none},
        {"upload stop", [&] { return merc_file_upload_stop(h, 0); }, wire::CmdFileUploadStop, 0, 0, 0, none},
        {"vod start", [&] { return merc_vod_start(h, 2, 9, kBody, sizeof kBody); }, wire::CmdVodStart, 2, 9, 0, json},
        {"vod download", [&] { return merc_vod_download_start(h, 2, 10, kBody, sizeof kBody); },
         wire::CmdVodDownloadStart, 2, 10, 0, json},
        {"vod resume", [&] { return merc_vod_resume(h, 2, 9); }, wire::CmdVodResume, 2, 9, 0, none},
        {"vod pause", [&] { return merc_vod_pause(h, 2, 9); }, wire::CmdVodPause, 2, 9, 0, none},
        {"vod seek", [&] { return merc_vod_seek(h, 2, 9, kBody, sizeof kBody); }, wire::CmdVodSeek, 2, 9, 0, json},
        {"vod speed", [&] { return merc_vod_set_speed(h, 2, 9, kBody, sizeof kBody); }, wire::CmdVodSetSpeed, 2, 9, 0,
         json},
        {"vod stop", [&] { return merc_vod_stop(h, 2, 9); }, wire::CmdVodStop, 2, 9, 0, none},
        {"vod download stop", [&] { return merc_vod_download_stop(h, 2, 10); }, wire::CmdVodDownloadStop, 2, 10, 0,
         none},
        {"vod query", [&] { return merc_vod_query(h, 2, 77, kBody, sizeof kBody); }, wire::CmdVodQuery, 2, 77, 0, json},
    };
    // Calls are made one after another from a single thread, so the device records them in table
    // order and the comparison below can match by position.
    for (const Case &c : cases)
        EXPECT_EQ(c.call(), MERC_RET_OK) << c.name;
    const auto seen = device.received();
    // Stops the test on a different count, because one lost or extra request would shift every
    // later row and could index past the table. It also means the log-in must not show up among
    // the received requests.
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i) {
        const Case &c = cases[i];
        EXPECT_EQ(seen[i].command, c.command) << c.name;
        EXPECT_EQ(seen[i].channel, c.channel) << c.name;
        EXPECT_EQ(seen[i].arg1, c.arg1) << c.name;
        EXPECT_EQ(seen[i].arg2, c.arg2) << c.name;
        EXPECT_EQ(seen[i].bytes, c.body) << c.name;
    }
}

// These codes tell the caller about a state of the device, so the library has to hand them through
// instead of folding them into a general failure.
TEST_F(MercOperations, TheDevicesSpecialAnswersComeBackUnchanged)
{
    // Scripts the answer to one command: the result code comes first and the reply bytes last.
    // Here just the code matters, so the remaining fields stay empty.
    device.script(wire::CmdOtaTransferData, {MERC_RET_BUSY, "", 0, {}});
    device.script(wire::CmdTalkStart, {MERC_RET_TALK_BUSY, "", 0, {}});
    device.script(wire::CmdVodStart, {MERC_RET_REFUSED, "", 0, {}});
    device.script(wire::CmdVodDownloadStart, {MERC_RET_REFUSED, "", 0, {}});
    device.script(wire::CmdVodQuery, {MERC_RET_NO_RECORD, "", 0, {}});
    EXPECT_EQ(merc_ota_transfer_data(h, 0, kHeader, sizeof kHeader), MERC_RET_BUSY);
    EXPECT_EQ(merc_talk_start(h, 0), MERC_RET_TALK_BUSY);
    EXPECT_EQ(merc_vod_start(h, 0, 1, kBody, sizeof kBody), MERC_RET_REFUSED);
    EXPECT_EQ(merc_vod_download_start(h, 0, 2, kBody, sizeof kBody), MERC_RET_REFUSED);
    EXPECT_EQ(merc_vod_query(h, 0, 3, kBody, sizeof kBody), MERC_RET_NO_RECORD);
}

TEST_F(MercOperations, BurnProgressIsAPercentage)
{
    struct Case {
        std::vector<uint8_t> reply;
        int expected;
        int progress;
    };
    // The reply is a 4-byte little-endian number: {42, 0, 0, 0} is 42, while the reverse order
    // would give 704643072. 100 is the highest value accepted and 101 the first refused. Four 0xff
    // bytes fall outside 0 to 100 whether read as signed or unsigned, and three bytes are too
    // short to be a number at all.
    const Case cases[] = {
        {{42, 0, 0, 0}, MERC_RET_OK, 42},         {{100, 0, 0, 0}, MERC_RET_OK, 100},
        {{101, 0, 0, 0}, MERC_RET_BAD_REPLY, -1}, {{0xff, 0xff, 0xff, 0xff}, MERC_RET_BAD_REPLY, -1},
        {{42, 0, 0}, MERC_RET_BAD_REPLY, -1},
    };
    for (const Case &c : cases) {
        // Scripted anew for each row, just before the call that is to receive this reply.
        device.script(wire::CmdOtaGetProgramProgress, {MERC_RET_OK, "", 0, c.reply});
        // Starts at -1, which is no percentage, so the check after a refused reply shows that no
        // bad value reached the caller.
        int progress = -1;
        EXPECT_EQ(merc_ota_get_program_progress(h, 0, &progress), c.expected);
        EXPECT_EQ(progress, c.progress);
    }
    EXPECT_EQ(merc_ota_get_program_progress(h, 0, nullptr), MERC_RET_INVALID_PARAM);
}

TEST_F(MercOperations, TalkAudioReachesTheDeviceUnchanged)
{
    // The zero in the middle shows that the audio is sent by length and not as a string.
    const char audio[] = {1, 2, 3, 0, 5, 6};
    EXPECT_EQ(merc_talk_send_data(h, 0, audio, sizeof audio), MERC_RET_OK);
    EXPECT_EQ(merc_talk_send_data(h, 0, audio, sizeof audio), MERC_RET_OK);
    // Two sends of 6 bytes make 12. Waiting for all of them also guarantees that the comparison
    // below has at least 6 bytes to read.
    ASSERT_TRUE(device.waitTalkData(2 * sizeof audio, 2000));
    const auto got = device.talkData();
    // Compares the content of the first send only; the second is covered by the byte count.
    EXPECT_TRUE(std::equal(audio, audio + sizeof audio, got.begin()));
    EXPECT_EQ(merc_talk_send_data(h, 0, nullptr, 4), MERC_RET_INVALID_PARAM);
}

// Sends one frame of each sort: video, audio and stream information. The type decides which part
// of the frame is checked, the video fields for the first and the audio fields for the second.
TEST_F(MercOperations, LiveFramesReachTheLiveCallback)
{
    FakeMercDevice::Frame video;
    video.type = MER_FRAME_VIDEO_KEY;
    // Every byte is different, so a swapped byte order or a cut to 32 bits would change the value.
    video.timestamp = 0x1122334455667788ULL;
    video.codec = 1;
    video.width = 1920;
    video.height = 1080;
    video.extra = 7;
    video.frameRate = 25;
    video.payload = {0, 0, 0, 1, 0x65};
    FakeMercDevice::Frame audio;
    audio.type = MER_FRAME_AUDIO;
    audio.codec = 3;
    audio.channels = 1;
    audio.sampleRate = 8000;
    audio.sampleWidth = 1;
    audio.payload = {0xd5, 0xd5};
    FakeMercDevice::Frame info;
    info.type = MER_FRAME_STREAM_INFO;
    const std::string json = "{\"VideoEnable\":1}";
    info.payload.assign(json.begin(), json.end());
    device.sendLiveFrame(0, 1, video);
    // Goes out on stream 0 while its neighbours use stream 1.
    device.sendLiveFrame(0, 0, audio);
    device.sendLiveFrame(0, 1, info);
    // All three frames must be in before e[0] to e[2] are read; ASSERT ends the test otherwise.
    // The checks then rely on the frames arriving in the order they were sent.
    ASSERT_TRUE(rec.waitCount(3));
    const auto e = rec.events();
    EXPECT_EQ(e[0].kind, 3);
    EXPECT_EQ(e[0].handle, h);
    EXPECT_EQ(e[0].stream, 1);
    EXPECT_EQ(e[0].frame.type, MER_FRAME_VIDEO_KEY);
    EXPECT_EQ(e[0].frame.timestamp, video.timestamp);
    EXPECT_EQ(e[0].frame.codec, 1);
    EXPECT_EQ(e[0].frame.video.width, 1920);
    EXPECT_EQ(e[0].frame.video.height, 1080);
    EXPECT_EQ(e[0].frame.video.extra, 7);
    EXPECT_EQ(e[0].frame.video.frame_rate, 25);
    // Compares the recorder's own copy of the bytes, since frame.data is null in a recorded event.
    EXPECT_EQ(e[0].payload, video.payload);
    EXPECT_EQ(e[1].frame.type, MER_FRAME_AUDIO);
    EXPECT_EQ(e[1].frame.audio.channels, 1);
    EXPECT_EQ(e[1].frame.audio.sample_rate, 8000u);
    EXPECT_EQ(e[1].frame.audio.sample_width, 1u);
    EXPECT_EQ(e[1].payload, audio.payload);
    EXPECT_EQ(e[2].frame.type, MER_FRAME_STREAM_INFO);
    // Stream information is JSON text carried as a frame payload. It is sent without a NUL, so the
    // string is rebuilt from the payload's range and not from a pointer.
    EXPECT_EQ(std::string(e[2].payload.begin(), e[2].payload.end()), json);
}

TEST_F(MercOperations, PlaybackFramesEndWithoutAFrameAndRecordResultsKeepTheirId)
{
    FakeMercDevice::Frame video;
    video.type = MER_FRAME_VIDEO_P;
    video.payload = {1, 2, 3};
    device.sendVodFrame(1, 9, video);
    // A default-made Frame stands for the end of the recording. The callback then gets a null
    // frame pointer, which the recorder keeps as hasFrame false.
    device.sendVodFrame(1, 9, FakeMercDevice::Frame{});
    // Uses another id than the playback, 77 against 9, so the checks can tell whether each
    // callback reports the id of its own request.
    device.sendVodQueryResult(1, 77, "{\"Total\":2}");
    ASSERT_TRUE(rec.waitCount(3));
    const auto e = rec.events();
    EXPECT_EQ(e[0].kind, 4);
    EXPECT_EQ(e[0].id, 9u);
    EXPECT_EQ(e[0].channel, 1);
    EXPECT_TRUE(e[0].hasFrame);
    EXPECT_EQ(e[0].payload, video.payload);
    EXPECT_EQ(e[1].kind, 4);
    EXPECT_FALSE(e[1].hasFrame) << "end of the recording";
    EXPECT_EQ(e[2].kind, 5);
    EXPECT_EQ(e[2].id, 77u);
    // The recorded text has no terminating NUL, so it equals the JSON exactly as it was given to
    // the device.
    EXPECT_EQ(e[2].text, "{\"Total\":2}");
}
