#pragma once
// Reads the box tree of an MP4 file in tests: sizes (32- and 64-bit),
// offsets, children of the container boxes, and big-endian fields.
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

struct Mp4Box {
    std::string type;
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t headerSize = 8;
    std::vector<Mp4Box> children;

    // The first descendant along a path such as "moov/trak/mdia"; null when absent.
    const Mp4Box *find(const std::string &path) const;
    std::vector<const Mp4Box *> all(const std::string &type) const;
};

// The top-level boxes of `bytes` (an empty list when a size is wrong).
std::vector<Mp4Box> mp4_read_boxes(const std::vector<uint8_t> &bytes);
// The top level as one root box, for find().
Mp4Box mp4_read_root(const std::vector<uint8_t> &bytes);

uint32_t mp4_be16(const std::vector<uint8_t> &bytes, uint64_t at);
uint32_t mp4_be32(const std::vector<uint8_t> &bytes, uint64_t at);
uint64_t mp4_be64(const std::vector<uint8_t> &bytes, uint64_t at);
// The payload of a box (after its header).
std::vector<uint8_t> mp4_box_payload(const std::vector<uint8_t> &bytes, const Mp4Box &box);

// The tables of a track's stbl, decoded.
struct Mp4SampleTables {
    std::vector<std::pair<uint32_t, uint32_t>> stts;            // count, delta
    std::vector<uint32_t> stss;                                 // sample numbers
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> stsc; // first chunk, samples, description
    uint32_t stszSize = 0;
    std::vector<uint32_t> sizes; // one per sample
    std::vector<uint64_t> chunkOffsets;
    bool co64 = false;
    bool hasStss = false;
};
Mp4SampleTables mp4_read_sample_tables(const std::vector<uint8_t> &bytes, const Mp4Box &trak);
