#pragma once
// One track of an MP4 file: its sample description, its sample table and
// its duration. Called by the thread that writes the MP4 file.
#include <cstddef>
#include <cstdint>
#include <vector>

// Object types of the sample descriptions.
enum : uint8_t {
    kMp4ObjectH264 = 0x21,
    kMp4ObjectH265 = 0x23,
    kMp4ObjectAlaw = 0xFD,
    kMp4ObjectUlaw = 0xFE,
};

struct mp4_sample_s {
    int64_t presentationTime;
    int64_t decodingTime;
    int64_t offset;
    uint32_t size;
    uint8_t sync;
    uint8_t descriptionIndex;
};

struct mp4_sample_description_s {
    uint16_t dataReferenceIndex = 1;
    uint8_t objectType = 0;
    uint16_t width = 0, height = 0;
    uint16_t channels = 0, sampleBits = 0;
    uint32_t sampleRate16x16 = 0;
    std::vector<uint8_t> decoderConfig;
};

struct mp4_track_s {
    mp4_track_s() = default;
    mp4_track_s(const mp4_track_s &) = delete;
    mp4_track_s &operator=(const mp4_track_s &) = delete;
    ~mp4_track_s();

    char sampleEntry[5] = {};
    char handlerType[5] = {};
    const char *handlerName = "";
    uint32_t trackId = 0;
    uint32_t creationTime = 0, modificationTime = 0;
    uint64_t movieDuration = 0;
    uint64_t mediaDuration = 0;
    // How long after the file's earliest sample this track's first sample
    // comes, in the movie timescale; shown by an empty edit in front.
    uint64_t startOffset = 0;
    uint32_t mediaTimescale = 1000;
    uint32_t tkhdFlags = 3;
    uint16_t volume = 0;
    uint32_t width16x16 = 0, height16x16 = 0;
    char language[4] = "und";
    mp4_sample_description_s description;

    mp4_sample_s *samples = nullptr;
    size_t sampleCount = 0;
    size_t sampleCapacity = 0;
    int64_t firstDecodingTime = 0;

    bool isVideo() const { return width16x16 != 0 && height16x16 != 0; }
    // The track's span on the movie timeline: its start offset and its samples.
    uint64_t presentedDuration() const { return startOffset + movieDuration; }
    // Appends a sample, growing the table by 1,024 entries when full; false without memory.
    bool appendSample(const mp4_sample_s &sample);
    // Sets both durations from the decoding times (media and movie timescale).
    void computeDuration(uint32_t movieTimescale);
};

// The duration of a run of decoding times in their own timescale: the span
// plus three quarters of the mean step plus one quarter of the last step.
uint64_t mp4_track_duration(const mp4_sample_s *samples, size_t count);
