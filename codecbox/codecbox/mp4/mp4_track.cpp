/*
 * Keeps a track's samples in one array that grows by realloc and is freed by the destructor, and
 * derives the durations from the first and the last two decoding times. Samples are expected in
 * decoding order.
 */
#include "mp4_track.h"

#include <cstdlib>

mp4_track_s::~mp4_track_s()
{
    free(samples);
}

bool mp4_track_s::appendSample(const mp4_sample_s &sample)
{
    if (sampleCount == sampleCapacity) {
        size_t capacity = sampleCapacity + 1024;
        auto *grown = static_cast<mp4_sample_s *>(realloc(samples, capacity * sizeof(mp4_sample_s)));
        // A failed realloc leaves the old table in place, so the samples recorded so far stay
        // usable.
        if (!grown)
            return false;
        samples = grown;
        sampleCapacity = capacity;
    }
    if (sampleCount == 0)
        firstDecodingTime = sample.decodingTime;
    samples[sampleCount++] = sample;
    return true;
}

uint64_t mp4_track_duration(const mp4_sample_s *samples, size_t count)
{
    if (count < 2)
        return 0;
    int64_t first = samples[0].decodingTime;
    int64_t last = samples[count - 1].decodingTime;
    int64_t lastStep = last - samples[count - 2].decodingTime;
    int64_t duration = (last - first) + lastStep / 4;
    // Times 0, 40, 80, 120: span 120, plus 40 / 4 = 10, plus 3 * 120 / 3 / 4 = 30, gives 160.
    if (last > first)
        duration += static_cast<int64_t>(((3 * static_cast<uint64_t>(last - first)) / (count - 1)) / 4);
    // Times that run backwards can leave nothing to play.
    return duration > 0 ? static_cast<uint64_t>(duration) : 0;
}

void mp4_track_s::computeDuration(uint32_t movieTimescale)
{
    mediaDuration = mp4_track_duration(samples, sampleCount);
    movieDuration = mediaDuration * movieTimescale / mediaTimescale;
}
