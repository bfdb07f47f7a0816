#pragma once
// Small hand-made H.264 parameter sets and slices for the MP4 writer's
// tests, and a builder that joins NAL units into an Annex-B access unit.
#include <cstdint>
#include <initializer_list>
#include <vector>

using Mp4Bytes = std::vector<uint8_t>;

// Main profile (77) SPS with id 0, a PPS for it, an IDR and a non-IDR slice.
inline const Mp4Bytes kTestSps = {0x67, 0x4D, 0x40, 0x1E, 0x9A, 0x66, 0x02, 0x80};
inline const Mp4Bytes kTestPps = {0x68, 0xEE, 0x3C, 0x80};
inline const Mp4Bytes kTestIdr = {0x65, 0x88, 0x84, 0x00, 0x21, 0xFF};
inline const Mp4Bytes kTestSlice = {0x41, 0x9A, 0x02, 0x10, 0x7F};
// High profile (100) SPS: id 0, chroma_format_idc 1, bit depths 8.
inline const Mp4Bytes kTestHighSps = {0x67, 0x64, 0x00, 0x28, 0xAC, 0xD9, 0x40};

struct Mp4TestNal {
    int startCodeSize; // 3 or 4
    Mp4Bytes bytes;
    int trailingZeros = 0;
};

inline Mp4Bytes mp4_annexb(std::initializer_list<Mp4TestNal> nals)
{
    Mp4Bytes out;
    for (const Mp4TestNal &nal : nals) {
        if (nal.startCodeSize == 4)
            out.push_back(0);
        out.insert(out.end(), {0, 0, 1});
        out.insert(out.end(), nal.bytes.begin(), nal.bytes.end());
        out.insert(out.end(), static_cast<size_t>(nal.trailingZeros), 0);
    }
    return out;
}

// A 4-byte big-endian length and the unit, as the writer puts it into mdat.
inline Mp4Bytes mp4_length_prefixed(std::initializer_list<Mp4Bytes> units)
{
    Mp4Bytes out;
    for (const Mp4Bytes &unit : units) {
        auto size = static_cast<uint32_t>(unit.size());
        out.insert(out.end(), {static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
                               static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)});
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}
