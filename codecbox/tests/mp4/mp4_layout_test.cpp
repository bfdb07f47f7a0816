// Golden bytes of a small file: two video and two audio samples, times fixed.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "mp4_fake_file.h"
#include "mp4_file.h"
#include "mp4_test_streams.h"

namespace
{

// Hex digits and quoted four-character codes ('mdat'); spaces are ignored.
Mp4Bytes golden(std::initializer_list<const char *> lines)
{
    // Text between quotes is copied as its characters and the rest is read two hex digits at a
    // time, so "0008 'free'" gives 00 08 66 72 65 65. Spaces may separate bytes but must not split
    // a digit pair.
    Mp4Bytes out;
    for (const char *line : lines) {
        std::string text(line);
        for (size_t i = 0; i < text.size();) {
            if (isspace(static_cast<unsigned char>(text[i]))) {
                ++i;
            } else if (text[i] == '\'') {
                // The quoted part is taken whole, so the space in 'url ' is kept as a byte. The
                // closing quote has to be in the same string.
                size_t end = text.find('\'', i + 1);
                out.insert(out.end(), text.begin() + static_cast<ptrdiff_t>(i + 1),
                           text.begin() + static_cast<ptrdiff_t>(end));
                i = end + 1;
            } else {
                out.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
                i += 2;
            }
        }
    }
    return out;
}

// The identity matrix, used by mvhd and both tkhd boxes: nine 32-bit values, where 1.0 is 00010000
// in 16.16 fixed point and 40000000 in the last column's 2.30.
const char *const kMatrix = "00010000 00000000 00000000 00000000 00010000 00000000 00000000 00000000 40000000";
// Creation time, then modification time, 32 bits each as in version 0 boxes. Must match the values
// the test sets on the writer.
const char *const kTimes = "01020304 01020304";

TEST(Mp4Layout, GoldenBytesOfASmallFile)
{
    Mp4FakeFile fake;
    // The picture size comes back twice in the expected bytes: as 16.16 in tkhd (01400000
    // 00F00000) and as plain 16-bit numbers in avc1 (0140 00F0).
    const mp4_video_params_s video{1, 320, 240};
    const mp4_audio_params_s audio{1, 8000, 16, 1};
    mp4_file_s *file = mp4_file_create(fake.ops(), &video, &audio);
    ASSERT_NE(file, nullptr);
    // Four different bytes, so a field written in the wrong byte order shows up.
    file->writer->creationTime = 0x01020304;
    file->writer->modificationTime = 0x01020304;
    // Each start code turns into a four-byte length in mdat. The key sample is therefore 4 + 8 + 4
    // + 4 + 4 + 6 = 30 bytes (1E in stsz), and the parameter sets are expected both there and in
    // avcC.
    const Mp4Bytes key = mp4_annexb({{4, kTestSps}, {4, kTestPps}, {4, kTestIdr}});
    const Mp4Bytes delta = mp4_annexb({{4, kTestSlice}});
    // Both audio samples have 4 bytes, so the audio stsz holds one common size and no table, while
    // the video's 30 and 9 are listed one by one.
    const Mp4Bytes alaw(4, 0xD5);
    // The times fix the durations: both tracks step by 40 ms (28 in stts), and the last sample is
    // given the same step, making 80 ms (50) per track. The audio length comes from these times,
    // not from its bytes, as 4 bytes at 8000 per second would last half a millisecond. The audio
    // starts 7000 - 5000 = 2000 ms late, the 7D0 of its empty edit.
    ASSERT_EQ(mp4_file_write_video(file, key.data(), static_cast<uint32_t>(key.size()), 5000, 1), 0);
    ASSERT_EQ(mp4_file_write_audio(file, alaw.data(), 4, 7000), 0);
    // Video and audio alternate, so each sample becomes a chunk of its own and stco has two
    // offsets per track: 30 and 52 (48 and 82) for video, 4E and 5B (78 and 91) for audio.
    ASSERT_EQ(mp4_file_write_video(file, delta.data(), static_cast<uint32_t>(delta.size()), 5040, 0), 0);
    ASSERT_EQ(mp4_file_write_audio(file, alaw.data(), 4, 7040), 0);
    mp4_file_close(file);

    // Each box starts with its size, header included: mdat is 8 + 30 + 4 + 9 + 4 = 55, or 37 in
    // hex. Adding bytes to an inner box therefore means raising the size of every box around it,
    // up to moov. The chunk offsets stay as they are, because mdat comes before moov.
    const Mp4Bytes expected = golden({
        "00000020 'ftyp' 'isom' 00000200 'isom' 'iso2' 'avc1' 'mp41'",
        "00000008 'free'",
        "00000037 'mdat'",
        "  00000008 674D401E9A660280 00000004 68EE3C80 00000006 65888400 21FF", // video 1 at 48
        "  D5D5D5D5",                                                           // audio 1 at 78
        "  00000005 419A02107F",                                                // video 2 at 82
        "  D5D5D5D5",                                                           // audio 2 at 91
        "0000045B 'moov'",
        "  0000006C 'mvhd' 00000000",
        kTimes,
        // the movie lasts until the audio's end: 2000 + 80
        "  000003E8 00000820 00010000 0100 0000 00000000 00000000",
        kMatrix,
        "  00000000 00000000 00000000 00000000 00000000 00000000 00000003",
        // video track: ID 1, 320x240, duration 40 + 10 + 30
        "  00000226 'trak'",
        "    0000005C 'tkhd' 00000003",
        kTimes,
        "    00000001 00000000 00000050 00000000 00000000 0000 0000 0000 0000",
        kMatrix,
        "    01400000 00F00000",
        "    00000024 'edts' 0000001C 'elst' 00000000 00000001 00000050 00000000 0001 0000",
        "    0000019E 'mdia'",
        "      00000020 'mdhd' 00000000",
        kTimes,
        "      000003E8 00000050 55C4 0000",
        "      0000002D 'hdlr' 00000000 00000000 'vide' 00000000 00000000 00000000 'VideoHandler' 00",
        "      00000149 'minf'",
        "        00000014 'vmhd' 00000001 0000 000000000000",
        "        00000024 'dinf' 0000001C 'dref' 00000000 00000001 0000000C 'url ' 00000001",
        "        00000109 'stbl'",
        "          00000085 'stsd' 00000000 00000001",
        "            00000075 'avc1' 000000000000 0001 00000000000000000000000000000000 0140 00F0",
        "            00480000 00480000 00000000 0001",
        "            0000000000000000000000000000000000000000000000000000000000000000 0018 FFFF",
        "            0000001F 'avcC' 01 4D 40 1E FF E1 0008 674D401E9A660280 01 0004 68EE3C80",
        "          00000018 'stts' 00000000 00000001 00000002 00000028",
        "          00000014 'stss' 00000000 00000001 00000001",
        "          0000001C 'stsc' 00000000 00000001 00000001 00000001 00000001",
        "          0000001C 'stsz' 00000000 00000000 00000002 0000001E 00000009",
        "          00000018 'stco' 00000000 00000002 00000030 00000052",
        // audio track: ID 2, A-law 8 kHz mono, 2000 ms after the video: an
        // empty edit keeps its place
        "  000001C1 'trak'",
        "    0000005C 'tkhd' 00000003",
        kTimes,
        "    00000002 00000000 00000820 00000000 00000000 0000 0000 0100 0000",
        kMatrix,
        "    00000000 00000000",
        "    00000030 'edts' 00000028 'elst' 00000000 00000002",
        "      000007D0 FFFFFFFF 0001 0000",
        "      00000050 00000000 0001 0000",
        "    0000012D 'mdia'",
        "      00000020 'mdhd' 00000000",
        kTimes,
        "      000003E8 00000050 55C4 0000",
        "      0000002D 'hdlr' 00000000 00000000 'soun' 00000000 00000000 00000000 'SoundHandler' 00",
        "      000000D8 'minf'",
        "        00000010 'smhd' 00000000 0000 0000",
        "        00000024 'dinf' 0000001C 'dref' 00000000 00000001 0000000C 'url ' 00000001",
        "        0000009C 'stbl'",
        "          00000034 'stsd' 00000000 00000001",
        "            00000024 'alaw' 000000000000 0001 0000000000000000 0001 0010 0000 0000 1F400000",
        "          00000018 'stts' 00000000 00000001 00000002 00000028",
        "          0000001C 'stsc' 00000000 00000001 00000001 00000001 00000001",
        "          00000014 'stsz' 00000000 00000004 00000002",
        "          00000018 'stco' 00000000 00000002 0000004E 0000005B",
        "0000000B 'free' 'mp4'",
    });
    Mp4Bytes written = fake.contents();
    // Does not stop the test, so a wrong length still gets the position of the first difference
    // below.
    EXPECT_EQ(written.size(), expected.size());
    for (size_t i = 0; i < std::min(written.size(), expected.size()); ++i) {
        if (written[i] != expected[i]) {
            ADD_FAILURE() << "first difference at byte " << i;
            // One missing or extra byte shifts all that follow, so later differences would say
            // nothing new.
            break;
        }
    }
}

} // namespace
