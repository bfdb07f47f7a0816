#pragma once
// The box writer of one MP4 file: the file operations behind an error latch,
// the header, the tracks with their sample tables, and the end of the file
// (mdat size, moov, trailing free box). Used by one thread at a time.
#include <cstdint>
#include <memory>
#include <vector>

#include "mp4_byte_buffer.h"
#include "mp4_file_ops.h"
#include "mp4_track.h"

// What a failed position query latches.
constexpr int kMp4TellError = -1;
// Result of a sample table that could not grow.
constexpr int kMp4NoMemory = -12;

struct mp4_writer_s {
    mp4_file_ops_s ops{};
    int error = 0;

    char majorBrand[5] = "isom";
    uint32_t minorVersion = 512;
    char compatibleBrands[4][5] = {"isom", "iso2", "avc1", "mp41"};
    uint32_t creationTime = 0, modificationTime = 0;
    uint32_t movieTimescale = 1000;
    uint64_t movieDuration = 0;
    uint32_t nextTrackId = 1;
    std::vector<std::unique_ptr<mp4_track_s>> tracks;
    uint64_t mdatPayload = 0;
    int64_t mdatHeaderOffset = 0;

    // Latched file operations: after the first failure nothing more is
    // written or moved and the error stays.
    int write(const void *bytes, size_t count);
    int seek(int64_t offset);
    int64_t tell();

    // Writes ftyp, an 8-byte free box and an mdat header of size 0.
    int writeHeader();
    // Adds a track with the next track ID; its index, or -1 without memory.
    int addTrack(const mp4_sample_description_s &description, uint32_t width, uint32_t height);
    // Records a sample of `size` bytes starting at the current position; 0,
    // -2 for an unknown track, -12 without memory.
    int appendSample(int trackIndex, int64_t time, uint32_t size, bool sync);
    // Sets a track's start on the movie timeline, in milliseconds after the
    // file's earliest sample; an unknown track is ignored.
    void setTrackStart(int trackIndex, uint64_t milliseconds);
    // mdat size, durations, moov and the trailing free box.
    void finish();
};

// The moov box of the writer's tracks, with their durations set.
void mp4_build_moov(const mp4_writer_s &writer, mp4_byte_buffer &out);

// The mdat header that fits the payload: 8 bytes with a 32-bit size, or 16
// with the large size that takes the place of the free box in front of it.
bool mp4_mdat_needs_large_size(uint64_t payload);
