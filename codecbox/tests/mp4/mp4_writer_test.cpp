// The MP4 writer through fake file operations: creation checks, when the
// video track can start, what goes into mdat, track order, durations, sample
// tables, the error latch and the 32/64-bit mdat header.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

#include "codecbox.h"
#include "debug_output/plat_debug_output.h"
#include "mp4_box_reader.h"
#include "mp4_fake_file.h"
#include "mp4_file.h"
#include "mp4_test_streams.h"

namespace
{

// The header is already written when create returns, so this is both the size of a file without
// samples and the offset of its first sample. The offset stays 48 even when mdat needs a 64-bit
// size, because the 16-byte header then takes the place of the free box as well.
constexpr uint64_t kHeaderSize = 48; // ftyp 32, free 8, mdat header 8

// Collects the debug output lines while it lives.
class DebugLines
{
  public:
    // The hook keeps a raw pointer to this object, so the object must stay at one address until
    // the destructor takes the hook away.
    DebugLines() { plat::setDebugOutputHook(&DebugLines::hook, this); }
    ~DebugLines() { plat::setDebugOutputHook(nullptr, nullptr); }
    std::vector<std::string> lines() const
    {
        // Returns a copy made under the lock, so the caller can compare it without holding the
        // mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

  private:
    // Static because the hook is a plain function pointer; the object comes back through the
    // context argument given at registration.
    static void hook(const char *line, void *context)
    {
        auto *self = static_cast<DebugLines *>(context);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->lines_.emplace_back(line);
    }
    // Mutable because lines() is const and still has to lock.
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// A usable record: the creation cases show that another codec number or a zero width turns it into
// one that is refused.
const mp4_video_params_s kH264{1, 320, 240};
// Codec 1 gives an "alaw" sample entry and codec 2 "ulaw", as the SampleRateField test checks.
const mp4_audio_params_s kAlaw{1, 8000, 16, 1};

// The boxes in root hold offsets and sizes into bytes, so the two are kept together and read
// together.
struct Written {
    std::vector<uint8_t> bytes;
    Mp4Box root;
};

// Closes before reading, because the sample index is written and the mdat header is completed only
// at close. The handle is gone afterwards; the fake has to outlive it, since the writer works
// through its operations until then.
Written finish(mp4_file_s *file, Mp4FakeFile &fake)
{
    mp4_file_close(file);
    Written written;
    written.bytes = fake.contents();
    written.root = mp4_read_root(written.bytes);
    return written;
}

// Hands the result code through unchanged, so the tests can compare it with 0,
// kMp4NeedParameterSets, kMp4Invalid or a latched error.
int writeVideo(mp4_file_s *file, const Mp4Bytes &au, uint64_t pts, bool key)
{
    return mp4_file_write_video(file, au.data(), static_cast<uint32_t>(au.size()), pts, key);
}

int writeAudio(mp4_file_s *file, const Mp4Bytes &samples, uint64_t pts)
{
    return mp4_file_write_audio(file, samples.data(), static_cast<uint32_t>(samples.size()), pts);
}

// Complete enough to start a video track on its own: SPS, PPS and IDR in one unit. In mdat it
// takes (4 + 8) + (4 + 4) + (4 + 6) = 30 bytes.
const Mp4Bytes kKeyFrame = mp4_annexb({{4, kTestSps}, {4, kTestPps}, {4, kTestIdr}});
const Mp4Bytes kDeltaFrame = mp4_annexb({{4, kTestSlice}});

// Each record is judged separately and one usable record is enough for a file. An unusable one
// costs a message and its track, and only when both are unusable does create return null. The
// messages come in the order video, audio.
TEST(Mp4Create, RefusesUnusableRecordsAndPrintsWhy)
{
    const mp4_video_params_s badCodec{3, 320, 240};
    const mp4_video_params_s noWidth{1, 0, 240};
    const mp4_audio_params_s noBits{1, 8000, 0, 1};
    const mp4_audio_params_s noCodec{0, 8000, 16, 1};
    struct Case {
        const char *name;
        const mp4_video_params_s *video;
        const mp4_audio_params_s *audio;
        bool created;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"neither record", nullptr, nullptr, false, {"video param is invalid\n", "audio param is invalid\n"}},
        {"bad codec and no bits", &badCodec, &noBits, false, {"video param is invalid\n", "audio param is invalid\n"}},
        {"video only", &kH264, nullptr, true, {"audio param is invalid\n"}},
        {"audio only, zero width video", &noWidth, &kAlaw, true, {"video param is invalid\n"}},
        {"video with unknown audio codec", &kH264, &noCodec, true, {"audio param is invalid\n"}},
        {"both", &kH264, &kAlaw, true, {}},
    };
    for (const Case &c : cases) {
        // Made anew for each case, so the comparison sees only the lines of this one create call.
        DebugLines debug;
        Mp4FakeFile fake;
        mp4_file_s *file = mp4_file_create(fake.ops(), c.video, c.audio);
        EXPECT_EQ(file != nullptr, c.created) << c.name;
        EXPECT_EQ(debug.lines(), c.lines) << c.name;
        // A refused file is closed at once, having nothing written.
        EXPECT_EQ(fake.closed(), !c.created) << c.name;
        if (file) {
            EXPECT_EQ(fake.size(), kHeaderSize) << c.name;
            mp4_file_close(file);
        } else {
            EXPECT_EQ(fake.size(), 0u) << c.name;
        }
    }
}

// A null and an empty name are refused alike. The first two calls pass no audio record, yet no
// audio message is expected, so the name has to be checked before the records. The third call
// passes two good records, which leaves the failed open as the only thing to report.
TEST(Mp4Create, PathChecks)
{
    DebugLines debug;
    EXPECT_EQ(mp4_file_open(nullptr, &kH264, nullptr), nullptr);
    EXPECT_EQ(mp4_file_open("", &kH264, nullptr), nullptr);
    EXPECT_EQ(mp4_file_open("/nonexistent-dir/x.mp4", &kH264, &kAlaw), nullptr);
    const std::vector<std::string> expected = {"filename is invalid\n", "filename is invalid\n",
                                               "create mp4 file /nonexistent-dir/x.mp4 failed\n"};
    EXPECT_EQ(debug.lines(), expected);
}

TEST(Mp4Create, HeaderBoxes)
{
    Mp4FakeFile fake;
    mp4_file_s *file = mp4_file_create(fake.ops(), &kH264, nullptr);
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> header = fake.contents();
    // The length is given because the text contains zero bytes, which would otherwise end the
    // string at once. The literal is split after \x20 and \x08 since a hex escape takes every hex
    // digit that follows, and the "f" of "ftyp" and "free" is one. The mdat size is still zero
    // here; close fills it in.
    const std::string expected("\0\0\0\x20"
                               "ftypisom\0\0\x02\0isomiso2avc1mp41"
                               "\0\0\0\x08"
                               "free"
                               "\0\0\0\0mdat",
                               48);
    EXPECT_EQ(std::string(header.begin(), header.end()), expected);
    mp4_file_close(file);
}

// Parameter sets gathered from refused key frames are remembered across calls, but refused frames
// leave no bytes in the file.
TEST(Mp4Video, NothingIsWrittenBeforeTheParameterSets)
{
    Mp4FakeFile fake;
    mp4_file_s *file = mp4_file_create(fake.ops(), &kH264, &kAlaw);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(writeVideo(file, kDeltaFrame, 0, false), kMp4NeedParameterSets);
    // A key frame without its parameter sets, or with the SPS alone, cannot start the track.
    EXPECT_EQ(writeVideo(file, mp4_annexb({{4, kTestIdr}}), 40, true), kMp4NeedParameterSets);
    EXPECT_EQ(writeVideo(file, mp4_annexb({{4, kTestSps}, {4, kTestIdr}}), 80, true), kMp4NeedParameterSets);
    // Parameter sets in a delta frame are not taken.
    EXPECT_EQ(writeVideo(file, mp4_annexb({{4, kTestPps}, {4, kTestSlice}}), 120, false), kMp4NeedParameterSets);
    EXPECT_EQ(fake.size(), kHeaderSize);
    // The PPS completes what the earlier key frame left in the store.
    EXPECT_EQ(writeVideo(file, mp4_annexb({{4, kTestPps}, {4, kTestIdr}}), 160, true), 0);
    // Only the units of the accepted call are written: PPS 4 + 4 and IDR 4 + 6 make 18 bytes, so
    // the file is 66 bytes long. The SPS that came with the earlier key frame is not added to this
    // sample.
    EXPECT_EQ(fake.size(), kHeaderSize + mp4_length_prefixed({kTestPps, kTestIdr}).size());
    mp4_file_close(file);
}

// Bad arguments give kMp4Invalid, which is distinct from kMp4NeedParameterSets: the caller can
// cure the second by sending a better key frame. A call for a track that the file was created
// without counts as a bad argument too.
TEST(Mp4Video, ArgumentChecks)
{
    Mp4FakeFile fake;
    mp4_file_s *audioOnly = mp4_file_create(fake.ops(), nullptr, &kAlaw);
    ASSERT_NE(audioOnly, nullptr);
    EXPECT_EQ(writeVideo(nullptr, kKeyFrame, 0, true), kMp4Invalid);
    EXPECT_EQ(writeVideo(audioOnly, kKeyFrame, 0, true), kMp4Invalid);
    EXPECT_EQ(writeAudio(nullptr, Mp4Bytes(8, 0xD5), 0), kMp4Invalid);
    mp4_file_close(audioOnly);
    // Closing a null handle has to be harmless, so callers can close without a check.
    mp4_file_close(nullptr);

    Mp4FakeFile videoFake;
    mp4_file_s *videoOnly = mp4_file_create(videoFake.ops(), &kH264, nullptr);
    EXPECT_EQ(writeAudio(videoOnly, Mp4Bytes(8, 0xD5), 0), kMp4Invalid);
    // Null data with a length, and data with length zero, are both refused.
    EXPECT_EQ(mp4_file_write_video(videoOnly, nullptr, 10, 0, true), kMp4Invalid);
    EXPECT_EQ(mp4_file_write_video(videoOnly, kKeyFrame.data(), 0, 0, true), kMp4Invalid);
    // An access unit without a start code has nothing to record.
    EXPECT_EQ(writeVideo(videoOnly, kTestIdr, 0, true), kMp4Invalid);
    // None of the refused calls may have written anything, so the file still ends after its
    // header.
    EXPECT_EQ(videoFake.size(), kHeaderSize);
    mp4_file_close(videoOnly);
}

// One access unit as the caller passes it, and the bytes its sample must have in mdat.
struct MdatCase {
    const char *name;
    Mp4Bytes accessUnit;
    Mp4Bytes written;
};

// Start codes of either length and zeros behind a unit must vanish, each unit getting a 4-byte
// length instead. A second, delta sample follows in every case, so a wrong size in the first would
// also shift the bytes behind it.
TEST(Mp4Video, SampleIsExactlyTheLengthPrefixedUnits)
{
    Mp4Bytes manySlices;
    std::vector<Mp4Bytes> sliceUnits;
    for (int i = 0; i < 12; ++i) {
        // The second byte runs from 0x80 to 0x8B, so every slice differs and a lost, doubled or
        // swapped one shows in the comparison.
        Mp4Bytes slice = {0x65, static_cast<uint8_t>(0x80 | i), 0x11};
        sliceUnits.push_back(slice);
        Mp4Bytes au = mp4_annexb({{i == 0 ? 4 : 3, slice}});
        manySlices.insert(manySlices.end(), au.begin(), au.end());
    }
    // Built apart from the input in the same order: 12 + 8 bytes for the parameter sets and 12
    // times 4 + 3 for the slices, 104 bytes in all.
    Mp4Bytes manyWritten = mp4_length_prefixed({kTestSps, kTestPps});
    for (const Mp4Bytes &slice : sliceUnits) {
        Mp4Bytes one = mp4_length_prefixed({slice});
        manyWritten.insert(manyWritten.end(), one.begin(), one.end());
    }
    Mp4Bytes manyInput = mp4_annexb({{4, kTestSps}, {4, kTestPps}});
    manyInput.insert(manyInput.end(), manySlices.begin(), manySlices.end());

    const Mp4Bytes sei = {0x06, 0x05, 0x01, 0xAA, 0x80};
    // In the second case the zero behind the SPS and the three-byte start code after it look
    // exactly like a four-byte start code, so the zero must not be counted into the SPS. The three
    // zeros behind the IDR end the access unit, where no start code follows to mark them off.
    const MdatCase cases[] = {
        {"SPS, PPS and IDR behind four-byte start codes", kKeyFrame,
         mp4_length_prefixed({kTestSps, kTestPps, kTestIdr})},
        {"three-byte start codes and trailing zeros",
         mp4_annexb({{3, kTestSps, 1}, {3, kTestPps}, {3, sei, 2}, {3, kTestIdr, 3}}),
         mp4_length_prefixed({kTestSps, kTestPps, sei, kTestIdr})},
        {"twelve slices", manyInput, manyWritten},
    };
    for (const MdatCase &c : cases) {
        Mp4FakeFile fake;
        mp4_file_s *file = mp4_file_create(fake.ops(), &kH264, nullptr);
        ASSERT_EQ(writeVideo(file, c.accessUnit, 0, true), 0) << c.name;
        // A delta frame of two slices, one behind a three-byte start code.
        Mp4Bytes delta = mp4_annexb({{4, kTestSlice}, {3, kTestSlice, 1}});
        ASSERT_EQ(writeVideo(file, delta, 40, false), 0) << c.name;
        Written w = finish(file, fake);
        // Two units of 4 + 5 bytes, so the delta sample is 18 bytes long.
        Mp4Bytes deltaWritten = mp4_length_prefixed({kTestSlice, kTestSlice});
        const Mp4Box *mdat = w.root.find("mdat");
        ASSERT_NE(mdat, nullptr) << c.name;
        Mp4Bytes payload = mp4_box_payload(w.bytes, *mdat);
        Mp4Bytes expected = c.written;
        expected.insert(expected.end(), deltaWritten.begin(), deltaWritten.end());
        EXPECT_EQ(payload, expected) << c.name;
        Mp4SampleTables tables = mp4_read_sample_tables(w.bytes, *w.root.find("moov/trak"));
        EXPECT_EQ(tables.sizes, (std::vector<uint32_t>{static_cast<uint32_t>(c.written.size()),
                                                       static_cast<uint32_t>(deltaWritten.size())}))
            << c.name;
        // Both samples lie next to each other and form one chunk, so there is one offset, that of
        // the first sample.
        EXPECT_EQ(tables.chunkOffsets, std::vector<uint64_t>{kHeaderSize}) << c.name;
        // Sync samples are numbered from 1, and only the first sample was written as a key frame.
        EXPECT_EQ(tables.stss, std::vector<uint32_t>{1}) << c.name;
    }
}

// IDs follow the order of the first accepted samples, not the order of the records or the
// timestamps: all samples here carry time 1000, so only the call order can decide.
TEST(Mp4Tracks, FirstSampleDecidesTheTrackId)
{
    for (bool audioFirst : {true, false}) {
        Mp4FakeFile fake;
        mp4_file_s *file = mp4_file_create(fake.ops(), &kH264, &kAlaw);
        if (audioFirst) {
            ASSERT_EQ(writeAudio(file, Mp4Bytes(320, 0xD5), 1000), 0);
        }
        // Refused video does not take a track ID.
        ASSERT_EQ(writeVideo(file, kDeltaFrame, 1000, false), kMp4NeedParameterSets);
        ASSERT_EQ(writeVideo(file, kKeyFrame, 1000, true), 0);
        if (!audioFirst) {
            ASSERT_EQ(writeAudio(file, Mp4Bytes(320, 0xD5), 1000), 0);
        }
        Written w = finish(file, fake);
        const Mp4Box *moov = w.root.find("moov");
        ASSERT_NE(moov, nullptr);
        std::vector<const Mp4Box *> traks = moov->all("trak");
        ASSERT_EQ(traks.size(), 2u);
        std::vector<std::string> handlers;
        for (const Mp4Box *trak : traks) {
            const Mp4Box *tkhd = trak->find("tkhd");
            const Mp4Box *hdlr = trak->find("mdia/hdlr");
            // The handler type stands at byte 16 of hdlr, behind the box header (8), version and
            // flags (4) and a reserved field (4).
            handlers.emplace_back(reinterpret_cast<const char *>(w.bytes.data() + hdlr->offset + 16), 4);
            // In a version 0 tkhd the track ID is at byte 20, behind two 4-byte times. The handler
            // was appended just before, so the list size is 1 for the first trak and 2 for the
            // second, which is the ID expected.
            EXPECT_EQ(mp4_be32(w.bytes, tkhd->offset + 20), handlers.size()) << "track ID in file order";
        }
        std::vector<std::string> expected =
            audioFirst ? std::vector<std::string>{"soun", "vide"} : std::vector<std::string>{"vide", "soun"};
        EXPECT_EQ(handlers, expected);
        // next_track_ID
        const Mp4Box *mvhd = moov->find("mvhd");
        // It is the last field of mvhd, and with IDs 1 and 2 in use the next free one is 3.
        EXPECT_EQ(mp4_be32(w.bytes, mvhd->offset + mvhd->size - 4), 3u);
    }
}

// With two or more samples the duration is the span, plus a quarter of the last step, plus three
// quarters of the mean step, rounded down. For times 0, 40, 100 that is 100 + 15 + 37 = 152, and
// the last sample lasts 152 - 100 = 52. A single sample has no step, so the duration is 0, though
// its table entry is still 1.
TEST(Mp4Tracks, DurationRule)
{
    struct Case {
        const char *name;
        std::vector<uint64_t> pts;
        uint32_t duration;
        // The last sample lasts what is left of the duration.
        std::vector<std::pair<uint32_t, uint32_t>> stts;
    };
    // In the repeated-time case the mean step is 80 / 3, and three quarters of it are 20; rounding
    // the mean to 26 first would give 19. The last sample gets 110 - 80 = 30: the 1 given to the
    // repeated time is not taken off it. In the last case 400 is treated as 500, so the span is 40
    // and the mean step 20.
    const Case cases[] = {
        {"one sample", {5000}, 0, {{1, 1}}},
        {"two samples", {0, 40}, 40 + 10 + 30, {{2, 40}}},
        {"three at 40 ms", {1000, 1040, 1080}, 80 + 10 + 30, {{3, 40}}},
        // span 100, last step 60 (15), mean step 50 (3/4: 37)
        {"uneven", {0, 40, 100}, 100 + 15 + 37, {{1, 40}, {1, 60}, {1, 52}}},
        {"a repeated time counts 1", {0, 40, 40, 80}, 80 + 10 + 20, {{1, 40}, {1, 1}, {1, 40}, {1, 30}}},
        {"before the first sample is the start", {500, 400, 540}, 40 + 10 + 15, {{1, 1}, {1, 40}, {1, 25}}},
    };
    for (const Case &c : cases) {
        Mp4FakeFile fake;
        mp4_file_s *file = mp4_file_create(fake.ops(), nullptr, &kAlaw);
        for (uint64_t pts : c.pts)
            ASSERT_EQ(writeAudio(file, Mp4Bytes(160, 0xD5), pts), 0) << c.name;
        Written w = finish(file, fake);
        const Mp4Box *trak = w.root.find("moov/trak");
        ASSERT_NE(trak, nullptr) << c.name;
        const Mp4Box *mdhd = trak->find("mdia/mdhd");
        const Mp4Box *tkhd = trak->find("tkhd");
        const Mp4Box *mvhd = w.root.find("moov/mvhd");
        // The version 0 boxes hold the duration at byte 24 in mdhd and mvhd, and at 28 in tkhd,
        // where the track ID and a reserved field come first. The three must be equal, so the
        // movie and the track have to use the same time scale.
        EXPECT_EQ(mp4_be32(w.bytes, mdhd->offset + 24), c.duration) << c.name;
        EXPECT_EQ(mp4_be32(w.bytes, tkhd->offset + 28), c.duration) << c.name;
        EXPECT_EQ(mp4_be32(w.bytes, mvhd->offset + 24), c.duration) << c.name;
        EXPECT_EQ(mp4_read_sample_tables(w.bytes, *trak).stts, c.stts) << c.name;
    }
}

// The video record was accepted at create, but a track appears in moov only once it has a sample.
TEST(Mp4Tracks, TrackWithoutSamplesHasNoTrak)
{
    Mp4FakeFile fake;
    mp4_file_s *file = mp4_file_create(fake.ops(), &kH264, &kAlaw);
    ASSERT_EQ(writeAudio(file, Mp4Bytes(160, 0xD5), 0), 0);
    Written w = finish(file, fake);
    EXPECT_EQ(w.root.find("moov")->all("trak").size(), 1u);
    EXPECT_EQ(w.root.find("moov/trak/mdia/minf/stbl/stss"), nullptr) << "audio has no sync table";
    EXPECT_TRUE(fake.closed());
}

// A chunk ends when a sample of the other track comes between. The call order is V A V A V A V A A
// A A, so each video sample stands alone and only the last four audio samples join up.
TEST(Mp4Tracks, ChunksAreRunsOfAdjacentSamples)
{
    Mp4FakeFile fake;
    mp4_file_s *file = mp4_file_create(fake.ops(), &kH264, &kAlaw);
    // Video, then audio and video alternating, then a run of audio alone.
    ASSERT_EQ(writeVideo(file, kKeyFrame, 0, true), 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(writeAudio(file, Mp4Bytes(320, 0xD5), 40u * i), 0);
        ASSERT_EQ(writeVideo(file, kDeltaFrame, 40u * (i + 1), false), 0);
    }
    // The last sample is shorter, which rules out a single common size and forces the table of
    // sizes checked below.
    for (int i = 3; i < 7; ++i)
        ASSERT_EQ(writeAudio(file, Mp4Bytes(i == 6 ? 100 : 320, 0xD5), 40u * i), 0);
    Written w = finish(file, fake);
    std::vector<const Mp4Box *> traks = w.root.find("moov")->all("trak");
    ASSERT_EQ(traks.size(), 2u);
    Mp4SampleTables video = mp4_read_sample_tables(w.bytes, *traks[0]);
    Mp4SampleTables audio = mp4_read_sample_tables(w.bytes, *traks[1]);
    using Stsc = std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>;
    // An entry is first chunk, samples per chunk, description index. It holds until the next
    // entry, so one entry covers all four video chunks.
    EXPECT_EQ(video.stsc, (Stsc{{1, 1, 1}}));
    EXPECT_EQ(video.chunkOffsets.size(), 4u);
    // Zero means that the sizes differ and are listed one by one: here 30 bytes for the key frame
    // and 9 for each delta frame.
    EXPECT_EQ(video.stszSize, 0u);
    EXPECT_EQ(video.stss, std::vector<uint32_t>{1});
    // Three lone audio samples, then one chunk of four.
    EXPECT_EQ(audio.stsc, (Stsc{{1, 1, 1}, {4, 4, 1}}));
    ASSERT_EQ(audio.chunkOffsets.size(), 4u);
    EXPECT_EQ(audio.sizes, (std::vector<uint32_t>{320, 320, 320, 320, 320, 320, 100}));
    EXPECT_EQ(audio.stszSize, 0u);
}

TEST(Mp4Tracks, EqualSampleSizesNeedNoTable)
{
    Mp4FakeFile fake;
    mp4_file_s *file = mp4_file_create(fake.ops(), nullptr, &kAlaw);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(writeAudio(file, Mp4Bytes(320, 0xD5), 40u * i), 0);
    Written w = finish(file, fake);
    const Mp4Box *stsz = w.root.find("moov/trak/mdia/minf/stbl/stsz");
    ASSERT_NE(stsz, nullptr);
    // A box of 20 bytes is header (8), version and flags (4), common size (4) and sample count
    // (4), with no room for a table behind them.
    EXPECT_EQ(stsz->size, 20u);
    EXPECT_EQ(mp4_be32(w.bytes, stsz->offset + 12), 320u);
    EXPECT_EQ(mp4_be32(w.bytes, stsz->offset + 16), 5u);
    Mp4SampleTables tables = mp4_read_sample_tables(w.bytes, *w.root.find("moov/trak"));
    EXPECT_EQ(tables.chunkOffsets, std::vector<uint64_t>{kHeaderSize});
    EXPECT_EQ(tables.stsc.size(), 1u);
}

// The field is 16.16 fixed point, so the rate is shifted up by 16 bits: 8000 is 0x1F40 and becomes
// 0x1F400000. The largest rate that fits is 65535; from 65536 on the field is written as 0 rather
// than cut off.
TEST(Mp4Tracks, SampleRateField)
{
    struct Case {
        int32_t rate;
        uint32_t field;
    };
    const Case cases[] = {{8000, 0x1F400000},  {16000, 0x3E800000}, {64000, 0xFA000000},
                          {65535, 0xFFFF0000}, {65536, 0},          {96000, 0}};
    for (const Case &c : cases) {
        for (int32_t codec : {1, 2}) {
            const mp4_audio_params_s audio{codec, c.rate, 16, 1};
            Mp4FakeFile fake;
            mp4_file_s *file = mp4_file_create(fake.ops(), nullptr, &audio);
            ASSERT_EQ(writeAudio(file, Mp4Bytes(160, 0xD5), 0), 0);
            Written w = finish(file, fake);
            const Mp4Box *stsd = w.root.find("moov/trak/mdia/minf/stbl/stsd");
            ASSERT_NE(stsd, nullptr);
            // The first sample entry starts behind the box header, version and flags, and the
            // entry count: 8 + 4 + 4 bytes.
            uint64_t entry = stsd->offset + 16;
            // The 36 bytes are a plain audio entry without boxes inside it. The rate is its last
            // field, at byte 32.
            EXPECT_EQ(mp4_be32(w.bytes, entry), 36u);
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(w.bytes.data() + entry + 4), 4),
                      codec == 1 ? "alaw" : "ulaw");
            EXPECT_EQ(mp4_be32(w.bytes, entry + 32), c.field) << c.rate;
        }
    }
}

// The first failure is returned from then on. Appending after it would put samples where the
// recorded offsets do not point, so the writer stops touching the file, and the index is not
// written at close either.
TEST(Mp4Latch, FailedWriteIsKeptAndNothingMoreIsWritten)
{
    struct Case {
        const char *name;
        Mp4FakeFile::Options options;
        int error;
    };
    Mp4FakeFile::Options failWrite;
    // Each sample adds 160 bytes, so three end at 48 + 480 = 528 and the fourth is the one that
    // reaches byte 548.
    failWrite.failWriteAtByte = kHeaderSize + 500;
    failWrite.writeError = 7;
    Mp4FakeFile::Options failTell;
    failTell.failTellFromCall = 3;
    const Case cases[] = {{"write error", failWrite, 7}, {"position lost", failTell, -1}};
    for (const Case &c : cases) {
        Mp4FakeFile fake(c.options);
        mp4_file_s *file = mp4_file_create(fake.ops(), nullptr, &kAlaw);
        int result = 0;
        int calls = 0;
        // The limit of 10 calls ends the loop if the failure never shows; the check below then
        // fails instead of the test hanging.
        while (result == 0 && calls < 10) {
            result = writeAudio(file, Mp4Bytes(160, 0xD5), 40u * calls);
            ++calls;
        }
        EXPECT_EQ(result, c.error) << c.name;
        // Taken after the first failure, so whatever the failing call itself managed to write is
        // not held against the later calls.
        uint64_t written = fake.bytesWritten();
        int writeCalls = fake.writeCalls();
        EXPECT_EQ(writeAudio(file, Mp4Bytes(160, 0xD5), 1000), c.error) << c.name;
        EXPECT_EQ(fake.bytesWritten(), written) << c.name;
        mp4_file_close(file);
        // The close tries nothing more through the latch, and still closes.
        EXPECT_EQ(fake.writeCalls(), writeCalls) << c.name;
        EXPECT_TRUE(fake.closed()) << c.name;
    }
}

// Runs against the real file operations: on Linux this device opens normally, but writing to it
// fails for lack of space. Create still succeeds because the 48 header bytes only reach the stdio
// buffer.
TEST(Mp4Latch, FullDiskIsAnError)
{
    mp4_file_s *file = mp4_file_open("/dev/full", nullptr, &kAlaw);
    ASSERT_NE(file, nullptr);
    int result = 0;
    // stdio holds a few KiB before the first real write fails.
    for (int i = 0; i < 2000 && result == 0; ++i)
        result = writeAudio(file, Mp4Bytes(1000, 0xD5), 40u * i);
    EXPECT_NE(result, 0);
    EXPECT_EQ(writeAudio(file, Mp4Bytes(1000, 0xD5), 100000), result);
    mp4_file_close(file);
}

// Payloads on both sides of the 32-bit mdat size, through a writer that
// only counts the large writes.
TEST(Mp4LargeFile, MdatHeaderSwitchesToLargeSizeAtTheBoundary)
{
    // Writes of 16 MiB reach 4 GiB in 256 calls, and one buffer serves for all of them.
    constexpr uint32_t kChunk = 16u << 20;
    std::vector<uint8_t> chunk(kChunk, 0xD5);
    struct Case {
        uint64_t payload;
        bool large;
        bool co64;
    };
    // The 32-bit size counts its own 8-byte header, so 4294967287 + 8 = 4294967295 is the last
    // payload that fits, and one byte more needs the large form. The third payload makes three
    // more samples start beyond 4 GiB, the first at 4294967344.
    const Case cases[] = {
        {4294967287ULL, false, false},
        {4294967288ULL, true, false},
        {4294967296ULL + 3 * kChunk, true, true},
    };
    for (const Case &c : cases) {
        Mp4FakeFile::Options options;
        // The header and the index stay below 1 MiB and are kept, so they can be read back. The
        // last piece of each payload is nearly or exactly 16 MiB, so no sample data is stored.
        options.keepWritesUpTo = 1 << 20;
        Mp4FakeFile fake(options);
        mp4_file_s *file = mp4_file_create(fake.ops(), nullptr, &kAlaw);
        uint64_t left = c.payload;
        uint64_t pts = 0;
        while (left > 0) {
            auto size = static_cast<uint32_t>(left < kChunk ? left : kChunk);
            ASSERT_EQ(mp4_file_write_audio(file, chunk.data(), size, pts), 0);
            left -= size;
            pts += 40;
        }
        mp4_file_close(file);
        ASSERT_EQ(fake.size() > kHeaderSize + c.payload, true);
        if (c.large) {
            // A 32-bit size of 1 says that the real size follows the type as 64 bits, high byte
            // first. It counts the 16-byte header: 4294967288 + 16 is 0x100000008.
            Mp4Bytes expected = {0, 0, 0, 1, 'm', 'd', 'a', 't'};
            uint64_t size = c.payload + 16;
            for (int shift = 56; shift >= 0; shift -= 8)
                expected.push_back(static_cast<uint8_t>(size >> shift));
            EXPECT_EQ(fake.bytesAt(32, 16), expected) << c.payload;
        } else {
            Mp4Bytes expected = {0, 0, 0, 8, 'f', 'r', 'e', 'e', 0xFF, 0xFF, 0xFF, 0xFF, 'm', 'd', 'a', 't'};
            EXPECT_EQ(fake.bytesAt(32, 16), expected) << c.payload;
        }
        // The index follows the samples and ends with the 11-byte free box.
        uint64_t moovAt = kHeaderSize + c.payload;
        // The first 8 bytes give the size needed to fetch the whole box.
        Mp4Bytes moovHead = fake.bytesAt(moovAt, 8);
        uint32_t moovSize = mp4_be32(moovHead, 0);
        ASSERT_EQ(std::string(moovHead.begin() + 4, moovHead.end()), "moov");
        EXPECT_EQ(fake.size(), moovAt + moovSize + 11);
        Mp4Bytes moov = fake.bytesAt(moovAt, moovSize);
        // Only moov is parsed, so box positions count from its start, while the chunk offsets
        // inside it remain file offsets.
        Mp4Box root = mp4_read_root(moov);
        const Mp4Box *trak = root.find("moov/trak");
        ASSERT_NE(trak, nullptr);
        Mp4SampleTables tables = mp4_read_sample_tables(moov, *trak);
        EXPECT_EQ(tables.co64, c.co64) << c.payload;
        ASSERT_EQ(tables.chunkOffsets.size(), 1u);
        EXPECT_EQ(tables.chunkOffsets[0], kHeaderSize);
        EXPECT_EQ(fake.bytesAt(fake.size() - 11, 11), (Mp4Bytes{0, 0, 0, 11, 'f', 'r', 'e', 'e', 'm', 'p', '4'}));
    }
}

// Handles keep no shared state: files written at once on several threads
// come out as the same file written alone.
TEST(Mp4Threads, HandlesOnDifferentThreadsShareNothing)
{
    auto writeOne = [](Mp4FakeFile &fake) {
        mp4_file_s *file = mp4_file_create(fake.ops(), &kH264, &kAlaw);
        if (!file)
            return;
        // The files are compared byte by byte, so the times are set to one fixed value. This has
        // to happen before close, which writes the index.
        file->writer->creationTime = file->writer->modificationTime = 1;
        for (int i = 0; i < 200; ++i) {
            writeVideo(file, i % 25 == 0 ? kKeyFrame : kDeltaFrame, 40u * i, i % 25 == 0);
            // Each sample is filled with its own number, so samples mixed up between files or out
            // of order would show.
            writeAudio(file, Mp4Bytes(320, static_cast<uint8_t>(i)), 40u * i);
        }
        mp4_file_close(file);
    };
    Mp4FakeFile alone;
    writeOne(alone);
    // Sized once and never grown, since the threads hold references to the elements. They are
    // passed with std::ref because std::thread copies its arguments.
    std::vector<Mp4FakeFile> fakes(4);
    std::vector<std::thread> threads;
    for (Mp4FakeFile &fake : fakes)
        threads.emplace_back(writeOne, std::ref(fake));
    for (std::thread &thread : threads)
        thread.join();
    for (const Mp4FakeFile &fake : fakes)
        EXPECT_EQ(fake.contents(), alone.contents());
}

// This program never initialises the library: creation is refused like every
// other create, and nothing is made on disk.
TEST(Mp4Interface, CreationIsRefusedBeforeInit)
{
    // The process ID keeps runs at the same time from using one path.
    const std::string path = "/tmp/codecbox_mp4_refused_" + std::to_string(getpid()) + ".mp4";
    const _tag_mp4_video_param_s video{CODEC_TYPE_H264, 320, 240};
    EXPECT_EQ(codecbox_create_mp4_file(path.c_str(), &video, nullptr), nullptr);
    // A result other than 0 means that the file does not exist, so the refusal comes before the
    // path is opened.
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    // The null handle is accepted by close, while both write calls report it with -1.
    codecbox_close_mp4_file(nullptr);
    EXPECT_EQ(codecbox_write_mp4_video(nullptr, kKeyFrame.data(), 10, 0, 1), -1);
    EXPECT_EQ(codecbox_write_mp4_audio(nullptr, kKeyFrame.data(), 10, 0), -1);
}

} // namespace
