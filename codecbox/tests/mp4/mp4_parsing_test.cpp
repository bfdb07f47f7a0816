// Access units taken apart at their start codes, and the parameter-set
// stores with the decoder configuration records built from them.
#include <gtest/gtest.h>

#include <string>

#include "mp4_avc_store.h"
#include "mp4_hevc_store.h"
#include "mp4_nal_units.h"
#include "mp4_test_streams.h"

namespace
{

// Copies each pointer-and-size unit into a vector while `data` is still alive, so the results can
// be compared by value.
std::vector<Mp4Bytes> split(const Mp4Bytes &data)
{
    std::vector<mp4_nal_unit_s> units;
    mp4_split_nal_units(data.data(), data.size(), units);
    std::vector<Mp4Bytes> out;
    for (const mp4_nal_unit_s &unit : units)
        out.emplace_back(unit.data, unit.data + unit.size);
    return out;
}

struct SplitCase {
    const char *name;
    Mp4Bytes input;
    std::vector<Mp4Bytes> units;
};

TEST(Mp4NalUnits, SplitsAtEveryStartCode)
{
    // A zero ahead of 00 00 01 may be the long start code's first byte or padding after the
    // previous unit; either way it must not end up in a unit. In the "empty units" input the first
    // and last start codes have nothing behind them, which leaves only 41 01.
    const SplitCase cases[] = {
        {"four-byte start codes",
         mp4_annexb({{4, kTestSps}, {4, kTestPps}, {4, kTestIdr}}),
         {kTestSps, kTestPps, kTestIdr}},
        {"three-byte start codes",
         mp4_annexb({{3, kTestSps}, {3, kTestPps}, {3, kTestIdr}}),
         {kTestSps, kTestPps, kTestIdr}},
        {"mixed, trailing zeros dropped",
         mp4_annexb({{4, kTestSps, 2}, {3, kTestPps, 1}, {3, kTestIdr, 3}}),
         {kTestSps, kTestPps, kTestIdr}},
        {"bytes before the first start code belong to no unit",
         Mp4Bytes{0x12, 0x34, 0, 0, 1, 0x65, 0x10},
         {{0x65, 0x10}}},
        {"empty units skipped", Mp4Bytes{0, 0, 0, 1, 0, 0, 0, 1, 0x41, 0x01, 0, 0, 1}, {{0x41, 0x01}}},
        {"no start code", Mp4Bytes{0x65, 0x88, 0x84}, {}},
        {"only zeros", Mp4Bytes{0, 0, 0, 0}, {}},
        {"too short", Mp4Bytes{0, 0}, {}},
        {"00 00 02 is no start code", Mp4Bytes{0, 0, 1, 0x41, 0, 0, 2, 0x05}, {{0x41, 0, 0, 2, 0x05}}},
    };
    for (const SplitCase &c : cases)
        EXPECT_EQ(split(c.input), c.units) << c.name;
}

TEST(Mp4NalUnits, NoLimitOnUnitsPerAccessUnit)
{
    Mp4Bytes data;
    for (int i = 0; i < 40; ++i) {
        // Four-byte and three-byte start codes alternate. The second byte runs from 1 to 40 and is
        // never 0, since a zero there would be dropped as padding before the next start code.
        Mp4Bytes slice = mp4_annexb({{i % 2 ? 3 : 4, Mp4Bytes{0x41, static_cast<uint8_t>(i + 1)}}});
        data.insert(data.end(), slice.begin(), slice.end());
    }
    EXPECT_EQ(split(data).size(), 40u);
}

// An SPS of `size` bytes for profile 77 with the given id (Exp-Golomb coded).
Mp4Bytes spsWithId(uint32_t id, size_t size = 8)
{
    // NAL header, profile 77, constraint flags and level 30. The set id begins in the fifth byte.
    Mp4Bytes sps = {0x67, 0x4D, 0x40, 0x1E};
    // ue(id): id+1 written in 2*bits-1 bits; ids below 32 fit in 11 bits.
    uint32_t value = id + 1;
    // Ends as the position of the highest set bit in value, which is also the number of leading
    // zeros in the code.
    int bits = 0;
    while ((value >> bits) > 1)
        ++bits;
    uint32_t code = value; // leading zeros are implicit in the width
    int width = 2 * bits + 1;
    // Left-aligns the code in 16 bits. For id 1, value is 2, bits 1 and width 3: 010 and the stop
    // bit give 0x5000. For id 40, width is 11 and the result 0x0530.
    uint32_t packed = code << (16 - width) | (1u << (15 - width)); // stop bit after the code
    sps.push_back(static_cast<uint8_t>(packed >> 8));
    sps.push_back(static_cast<uint8_t>(packed));
    // The filler is not zero, so it cannot form a start code.
    while (sps.size() < size)
        sps.push_back(0x5A);
    return sps;
}

TEST(Mp4AvcStore, StoresReplacesAndRefusesBySetIdentity)
{
    mp4_avc_store store;
    EXPECT_FALSE(store.ready());
    EXPECT_EQ(store.storeSps(kTestSps.data(), 8), mp4_store_result::Stored);
    EXPECT_EQ(store.storeSps(kTestSps.data(), 8), mp4_store_result::Unchanged);
    Mp4Bytes changed = kTestSps;
    // The last byte lies behind the id, so this is the same set with other contents: it has to
    // replace the stored one, not join it.
    changed.back() = 0x81;
    EXPECT_EQ(store.storeSps(changed.data(), 8), mp4_store_result::Replaced);
    // An SPS alone is not enough; the store becomes ready once a PPS is there too.
    EXPECT_FALSE(store.ready());
    EXPECT_EQ(store.storePps(kTestPps.data(), 4), mp4_store_result::Stored);
    EXPECT_TRUE(store.ready());
    // A second SPS id is a new set.
    Mp4Bytes second = spsWithId(1);
    EXPECT_EQ(store.storeSps(second.data(), static_cast<uint32_t>(second.size())), mp4_store_result::Stored);
    // Too short to hold an id, or an id past 31.
    EXPECT_EQ(store.storeSps(kTestSps.data(), 3), mp4_store_result::Refused);
    Mp4Bytes outOfRange = spsWithId(40);
    EXPECT_EQ(store.storeSps(outOfRange.data(), static_cast<uint32_t>(outOfRange.size())), mp4_store_result::Refused);
}

TEST(Mp4AvcStore, PoolOf4096BytesIsNeverPassed)
{
    mp4_avc_store store;
    int stored = 0;
    for (uint32_t id = 0; id < 32; ++id) {
        Mp4Bytes sps = spsWithId(id, 300);
        if (store.storeSps(sps.data(), static_cast<uint32_t>(sps.size())) == mp4_store_result::Stored)
            ++stored;
    }
    // 13 sets take 3900 bytes. The 196 left cannot hold another 300, so the remaining 19 ids are
    // not stored.
    EXPECT_EQ(stored, 4096 / 300);
    // Growing a stored set past the pool is refused too.
    Mp4Bytes bigger = spsWithId(0, 300 + (4096 - 13 * 300) + 1);
    // The new set has 300 + 196 + 1 = 497 bytes. Even with the old 300 given back, 12 * 300 + 497
    // = 4097, one byte too many.
    EXPECT_EQ(store.storeSps(bigger.data(), static_cast<uint32_t>(bigger.size())), mp4_store_result::Refused);
}

TEST(Mp4AvcStore, MainProfileRecordHasNoChromaBytesHighProfileHas)
{
    struct Case {
        const char *name;
        Mp4Bytes sps;
        Mp4Bytes tail; // what follows the PPS
    };
    // The high profile tail is chroma format 1 below six one bits (FD), luma and chroma bit depth
    // minus 8 below five one bits each (F8 F8), and a count of zero SPS extensions.
    const Case cases[] = {
        {"main", kTestSps, {}},
        {"high, 4:2:0, 8 bits", kTestHighSps, {0xFD, 0xF8, 0xF8, 0x00}},
    };
    for (const Case &c : cases) {
        mp4_avc_store store;
        store.storeSps(c.sps.data(), static_cast<uint32_t>(c.sps.size()));
        store.storePps(kTestPps.data(), static_cast<uint32_t>(kTestPps.size()));
        mp4_byte_buffer record;
        ASSERT_TRUE(store.buildRecord(record)) << c.name;
        // Version 1, then profile, compatibility and level copied from the SPS. The low two bits
        // of FF are 3, for four-byte sample lengths; the low five bits of E1 count one SPS, whose
        // 16-bit length follows.
        Mp4Bytes expected = {1, c.sps[1], c.sps[2], c.sps[3], 0xFF, 0xE1, 0, static_cast<uint8_t>(c.sps.size())};
        expected.insert(expected.end(), c.sps.begin(), c.sps.end());
        expected.insert(expected.end(), {1, 0, static_cast<uint8_t>(kTestPps.size())});
        expected.insert(expected.end(), kTestPps.begin(), kTestPps.end());
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(Mp4Bytes(record.data(), record.data() + record.size()), expected) << c.name;
    }
}

TEST(Mp4AvcStore, RecordPastItsBudgetFails)
{
    mp4_avc_store store;
    for (uint32_t id = 0; id < 4; ++id) {
        Mp4Bytes sps = spsWithId(id, 300);
        // The four sets total 1200 bytes and fit the 4096-byte pool, so the failure below comes
        // from the record's own, smaller limit. With a PPS stored as well, a missing set is not
        // the cause.
        ASSERT_EQ(store.storeSps(sps.data(), 300), mp4_store_result::Stored);
    }
    store.storePps(kTestPps.data(), static_cast<uint32_t>(kTestPps.size()));
    mp4_byte_buffer record;
    EXPECT_FALSE(store.buildRecord(record));
}

// HEVC parameter sets of a Main profile, level 2 (60) stream of one layer, as
// the ffmpeg command's x265 wrote them for a 320x240 picture.
const Mp4Bytes kHevcVps = {0x40, 0x01, 0x0C, 0x01, 0xFF, 0xFF, 0x01, 0x60, 0x00, 0x00, 0x03, 0x00,
                           0x90, 0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x00, 0x3C, 0x95, 0x98, 0x09};
// Each 03 after two zeros is an emulation prevention byte and must be removed before the fields
// are read. From the fifth byte, 60 00 00 03 00 90 00 00 03 00 00 03 00 3C then becomes
// compatibility 60000000, constraints 900000000000 and level 3C, which is 60.
const Mp4Bytes kHevcSps = {0x42, 0x01, 0x01, 0x01, 0x60, 0x00, 0x00, 0x03, 0x00, 0x90, 0x00, 0x00, 0x03, 0x00,
                           0x00, 0x03, 0x00, 0x3C, 0xA0, 0x0A, 0x08, 0x0F, 0x16, 0x59, 0x59, 0xA4, 0x93, 0x2B,
                           0xC0, 0x5A, 0x02, 0x00, 0x00, 0x03, 0x00, 0x02, 0x00, 0x00, 0x03, 0x00, 0x32, 0x10};
const Mp4Bytes kHevcPps = {0x44, 0x01, 0xC1, 0x72, 0xB4, 0x62, 0x40};

TEST(Mp4HevcStore, ReadsProfileTierLevelAndFormatFromTheSets)
{
    mp4_hevc_store store;
    EXPECT_FALSE(store.ready());
    EXPECT_EQ(store.store(32, kHevcVps.data(), static_cast<uint32_t>(kHevcVps.size())), mp4_store_result::Stored);
    EXPECT_EQ(store.store(33, kHevcSps.data(), static_cast<uint32_t>(kHevcSps.size())), mp4_store_result::Stored);
    EXPECT_EQ(store.store(34, kHevcPps.data(), static_cast<uint32_t>(kHevcPps.size())), mp4_store_result::Stored);
    // The repeated PPS must not add an entry; the record size checked at the end counts it once.
    EXPECT_EQ(store.store(34, kHevcPps.data(), static_cast<uint32_t>(kHevcPps.size())), mp4_store_result::Unchanged);
    const mp4_hevc_fields_s &f = store.fields();
    EXPECT_EQ(f.profileSpace, 0);
    EXPECT_EQ(f.tierFlag, 0);
    EXPECT_EQ(f.profileIdc, 1);
    EXPECT_EQ(f.profileCompatibility, 0x60000000u);
    EXPECT_EQ(f.constraintIndicator, 0x900000000000ULL);
    EXPECT_EQ(f.levelIdc, 60);
    EXPECT_EQ(f.chromaFormat, 1);
    EXPECT_EQ(f.bitDepthLumaMinus8, 0);
    EXPECT_EQ(f.bitDepthChromaMinus8, 0);
    // The SPS's third byte, 01, holds the layer count minus 1 (0) in three bits and the nesting
    // flag in the lowest.
    EXPECT_EQ(f.numTemporalLayers, 1);
    EXPECT_EQ(f.temporalIdNested, 1);

    mp4_byte_buffer record;
    ASSERT_TRUE(store.buildRecord(record));
    Mp4Bytes bytes(record.data(), record.data() + record.size());
    ASSERT_GE(bytes.size(), 23u);
    // One temporal layer, the nesting flag, and 3 for four-byte sample lengths, 15 in all.
    EXPECT_EQ(bytes[21], (1 << 3) | (1 << 2) | 3);
    EXPECT_EQ(bytes[22], 3); // VPS, SPS and PPS arrays
    // The top bit marks the array as complete; 32 is the VPS type, so that array comes first.
    EXPECT_EQ(bytes[23], 0x80 | 32);
    // A 23-byte head, 3 bytes of type and count per array, and a 2-byte length per set: 23 + 9 + 6
    // + 24 + 42 + 7 = 111.
    EXPECT_EQ(bytes.size(), 23u + 3 * 3 + 3 * 2 + kHevcVps.size() + kHevcSps.size() + kHevcPps.size());
}

TEST(Mp4HevcStore, RefusesSetsItCannotRead)
{
    mp4_hevc_store store;
    // Ten bytes end at the 90 that opens the constraint flags, before the level.
    const Mp4Bytes truncated(kHevcSps.begin(), kHevcSps.begin() + 10);
    EXPECT_EQ(store.store(33, truncated.data(), static_cast<uint32_t>(truncated.size())), mp4_store_result::Refused);
    // Two bytes are only the NAL header.
    EXPECT_EQ(store.store(33, kHevcSps.data(), 2), mp4_store_result::Refused);
    EXPECT_FALSE(store.ready());
}

} // namespace
