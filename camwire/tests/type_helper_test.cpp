/*
 * Pins how TypeHelper turns the client libraries' states, commands, codecs and frame records into
 * the program's own types. The tests share no state and mostly walk tables of input and expected
 * number, including inputs that have no counterpart. Numbers are written out rather than named, so
 * renumbering an enum shows up here. The last two tests need the libraries' own record types and
 * are built only when the matching macro is defined.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "type_helper.h"

namespace
{

// Records with the field layout tavolink hands to its frame callbacks.
struct TavVideoFrame {
    const char *data;
    // TavoFrames fills this record by position, so a change in field order silently moves its
    // literals: 25 lands in info1, 4096 in info2, 2 in frame_type and 99 in info3.
    uint32_t len, codec, width, height, info1, info2, frame_type, info3;
    uint64_t timestamp;
};
struct TavAudioFrame {
    const char *data;
    uint32_t len, codec, sample_rate, sample_width, info3;
    uint64_t timestamp;
};

} // namespace

TEST(TypeHelper, TavoStatesToChannelStatus)
{
    // States 1 to 3 keep their number and 4 to 10 move up by one, as status 4 has no TAVO state.
    // Anything outside 1 to 10, such as 0, 11 or -1, becomes 17.
    const std::vector<std::pair<int, int>> table = {{1, 1}, {2, 2},  {3, 3},   {4, 5},  {5, 6},   {6, 7},  {7, 8},
                                                    {8, 9}, {9, 10}, {10, 11}, {0, 17}, {11, 17}, {-1, 17}};
    for (const auto &[state, expected] : table) {
        KChannelStatus status = ChannelInit;
        EXPECT_EQ(TypeHelper::transform(state, status), expected) << state;
        EXPECT_EQ(status, expected) << state;
    }
}

TEST(TypeHelper, MercCodesToChannelStatus)
{
    // No fixed offset fits these codes: 112 gives 13 while 113 gives 12, and 119 gives 4. Code 101
    // shows the fallback to 17.
    const std::vector<std::pair<int, int>> table = {{100, 1}, {106, 2},  {112, 13}, {113, 12}, {114, 6},
                                                    {115, 3}, {116, 7},  {117, 8},  {118, 9},  {119, 4},
                                                    {120, 5}, {121, 10}, {133, 11}, {101, 17}};
    for (const auto &[code, expected] : table) {
        KChannelStatus status = ChannelInit;
        EXPECT_EQ(TypeHelper::transformV2(code, status), expected) << code;
    }
}

TEST(TypeHelper, PtzCommandsOutsideTheLibraryRangeAreRefused)
{
    // -7 is a marker no conversion produces: finding it afterwards proves that a refused command
    // leaves the output untouched. The same command, PtzTavoOnly, gives 19 through transform but
    // is refused by transformV2.
    int command = -7;
    EXPECT_TRUE(TypeHelper::transform(PtzTavoOnly, command));
    EXPECT_EQ(command, 19);
    command = -7;
    EXPECT_FALSE(TypeHelper::transformV2(PtzTavoOnly, command));
    EXPECT_EQ(command, -7);
    EXPECT_TRUE(TypeHelper::transformV2(PtzCentre, command));
    EXPECT_EQ(command, 15);
    command = -7;
    EXPECT_FALSE(TypeHelper::transform(static_cast<KPtzCommand>(20), command));
    EXPECT_FALSE(TypeHelper::transform(static_cast<KPtzCommand>(-1), command));
    EXPECT_EQ(command, -7);
}

TEST(TypeHelper, LanTransportToSource)
{
    int source = 0;
    EXPECT_EQ(TypeHelper::transform(TAV_LAN_SRV_MULTICAST, source), 2);
    EXPECT_EQ(source, 2);
    EXPECT_EQ(TypeHelper::transform(TAV_LAN_SRV_LDRP, source), 4);
}

TEST(TypeHelper, TavoFrames)
{
    const char payload[4] = {1, 2, 3, 4};
    const TavVideoFrame v{payload, 4, 1, 1920, 1080, 25, 4096, 2, 99, 123456789ull};
    KVideoFrame out;
    TypeHelper::transformVideo(v, out);
    // The pointer itself is compared, not the bytes: the converted frame refers to the caller's
    // payload, which must therefore outlive it.
    EXPECT_EQ(out.data, reinterpret_cast<const uint8_t *>(payload));
    EXPECT_EQ(out.length, 4u);
    EXPECT_EQ(out.codec, 1u);
    EXPECT_EQ(out.width, 1920u);
    EXPECT_EQ(out.height, 1080u);
    EXPECT_EQ(out.frameRate, 25u);
    EXPECT_EQ(out.extra, 4096u);
    EXPECT_EQ(out.frameType, 2u);
    EXPECT_EQ(out.timestamp, 123456789ull);

    const TavAudioFrame a{payload, 4, 3, 8000, 1, 77, 42};
    KAudioFrame audio;
    TypeHelper::transformAudio(a, audio);
    EXPECT_EQ(audio.bitWidth, 1u);
    // The TAVO record has no channel field, so the conversion supplies 1.
    EXPECT_EQ(audio.channelCount, 1u);
    EXPECT_EQ(audio.sampleRate, 8000u);
    EXPECT_EQ(audio.codec, 3u);
    EXPECT_EQ(audio.timestamp, 42u);
}

TEST(TypeHelper, CodecNumbering)
{
    const std::vector<std::pair<uint32_t, int>> table = {{0, 1}, {1, 2}, {2, 3}, {3, 33}, {4, 34}, {5, 35}};
    for (const auto &[lib, av] : table) {
        EXPECT_EQ(TypeHelper::toAVCodecId(lib), av);
        EXPECT_EQ(TypeHelper::toLibraryCodec(av), static_cast<int>(lib));
    }
    // The two directions signal an unknown codec differently: 0 is free on the AV side, but it is
    // a real library codec, so the way back needs -1.
    EXPECT_EQ(TypeHelper::toAVCodecId(6), 0);
    EXPECT_EQ(TypeHelper::toLibraryCodec(7), -1);
}

#ifdef CAMWIRE_HAVE_LIBMERC
TEST(TypeHelper, MercFrames)
{
    uint8_t payload[8] = {};
    mer_frame_s video{};
    video.type = 2;
    video.length = 8;
    video.data = payload;
    video.timestamp = 5;
    video.codec = 1;
    video.video.width = 704;
    video.video.height = 576;
    video.video.extra = 9;
    video.video.frame_rate = 20;
    KVideoFrame v;
    TypeHelper::transformV2(video, v);
    EXPECT_EQ(v.frameType, 2u);
    EXPECT_EQ(v.codec, 1u);
    EXPECT_EQ(v.width, 704u);
    EXPECT_EQ(v.frameRate, 20u);
    EXPECT_EQ(v.extra, 9u);
    EXPECT_EQ(v.length, 8u);

    mer_frame_s audio{};
    audio.type = 4;
    audio.length = -3; // a broken length never becomes a huge one
    audio.codec = 4;
    audio.audio.channels = 2;
    audio.audio.sample_rate = 16000;
    audio.audio.sample_width = 1;
    KAudioFrame a;
    TypeHelper::transformV2(audio, a);
    // Carried over unchanged into 32 unsigned bits, -3 would read as 4294967293; the conversion
    // gives 0 instead.
    EXPECT_EQ(a.length, 0u);
    EXPECT_EQ(a.channelCount, 2u);
    EXPECT_EQ(a.sampleRate, 16000u);
    EXPECT_EQ(a.bitWidth, 1u);
}
#endif

#ifdef CAMWIRE_HAVE_TAVO_FRAMES
TEST(TypeHelper, TavolinkFrameRecords)
{
    const uint8_t payload[2] = {9, 9};
    tav_video_frame_s v{};
    v.data = payload;
    v.len = 2;
    v.codec = 1;
    v.info1 = 30;
    v.info2 = 7;
    v.info3 = 1234;
    v.frame_type = 0;
    KVideoFrame out;
    // The library's own record goes through the transform overload: info1 (30) becomes the frame
    // rate and info2 (7) the extra value, as in TavoFrames.
    TypeHelper::transform(v, out);
    EXPECT_EQ(out.frameRate, 30u);
    EXPECT_EQ(out.extra, 7u);
    EXPECT_EQ(out.codec, 1u);

    tav_audio_frame_s a{};
    a.sample_width = 1;
    a.sample_rate = 8000;
    KAudioFrame audio;
    TypeHelper::transform(a, audio);
    EXPECT_EQ(audio.bitWidth, 1u);
    EXPECT_EQ(audio.channelCount, 1u);
}
#endif
