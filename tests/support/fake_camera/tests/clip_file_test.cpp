// The clip reader of the demonstration cameras: Annex-B streams cut into
// access units (parameter sets kept with the key frame that follows them),
// audio cut into whole blocks, and files it must refuse.
#include "clip_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace
{

// Gives each test a fresh folder under /tmp and remembers what write() put there, so that
// TearDown() can empty it; rmdir() removes only an empty folder.
class ClipFile : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char folder[] = "/tmp/clip-file-test.XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
    }
    void TearDown() override
    {
        for (const std::string &path : written_)
            std::remove(path.c_str());
        rmdir(folder_.c_str());
    }
    std::string write(const std::string &name, const std::string &bytes)
    {
        const std::string path = folder_ + "/" + name;
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the reader opens it.
        std::ofstream(path, std::ios::binary) << bytes;
        written_.push_back(path);
        return path;
    }

    std::string folder_;
    std::vector<std::string> written_;
};

// One NAL unit of `type` with a 4-byte (long) or 3-byte start code.
std::string nal(int type, const std::string &payload, bool longStart = true)
{
    // The length is passed explicitly because the start code begins with zero bytes, at which a
    // plain C string would end. Type 5 gives the header byte 0x65.
    return std::string(longStart ? "\0\0\0\1" : "\0\0\1", longStart ? 4 : 3) + char(0x60 | type) + payload;
}

TEST_F(ClipFile, CutsAnAnnexBStreamIntoAccessUnits)
{
    // Both start code lengths are mixed, and the units are compared with their start codes, so a
    // cut that leaves the first zero byte of p2 at the end of p1 fails the test.
    const std::string sps = nal(7, "sps"), pps = nal(8, "pps", false), idr = nal(5, "key"), p1 = nal(1, "p1", false),
                      p2 = nal(1, "p2");
    std::string error;
    const std::vector<ClipUnit> units = readH264Clip(write("a.264", sps + pps + idr + p1 + p2), &error);
    ASSERT_EQ(units.size(), 3u) << error;
    EXPECT_EQ(units[0].data, sps + pps + idr);
    EXPECT_TRUE(units[0].key);
    EXPECT_EQ(units[1].data, p1);
    EXPECT_FALSE(units[1].key);
    EXPECT_EQ(units[2].data, p2);
}

TEST_F(ClipFile, RefusesWhatHoldsNoPicture)
{
    struct Case {
        const char *name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"no start code", "plain text, no stream"},
        {"parameter sets only", nal(7, "sps") + nal(8, "pps")},
    };
    for (const Case &c : cases) {
        std::string error;
        EXPECT_TRUE(readH264Clip(write("b.264", c.bytes), &error).empty()) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    std::string error;
    // A file that cannot be opened must be named in the error.
    EXPECT_TRUE(readH264Clip(folder_ + "/missing.264", &error).empty());
    EXPECT_NE(error.find("missing.264"), std::string::npos) << error;
}

TEST_F(ClipFile, CutsAudioIntoWholeBlocks)
{
    std::string error;
    // Ten bytes in blocks of 4 give two blocks, and the last two bytes are dropped. Three bytes
    // hold no whole block, which counts as a failure.
    const std::vector<std::string> blocks = readAudioBlocks(write("a.alaw", std::string(7, 'x') + "yyy"), 4, &error);
    ASSERT_EQ(blocks.size(), 2u) << error;
    EXPECT_EQ(blocks[0], "xxxx");
    EXPECT_EQ(blocks[1], "xxxy");
    EXPECT_TRUE(readAudioBlocks(write("b.alaw", "abc"), 4, &error).empty());
    EXPECT_FALSE(error.empty());
}

} // namespace
