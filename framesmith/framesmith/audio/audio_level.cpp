/*
 * Finds the largest sample magnitude in a block and divides it by the largest value of its format.
 * The length is first rounded down to whole frames, so a partial frame at the end is not read.
 * Null data, or a length, channel count or byte size that is not positive, gives 0.
 */
#include "audio_level.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <QtGlobal>

namespace framesmith
{

double peakLevel(const char *data, int len, int sampleSize, int channelCount)
{
    const int bytesPerFrame = channelCount * (sampleSize / 8);
    if (!data || len <= 0 || channelCount <= 0 || bytesPerFrame <= 0)
        return 0.0;
    const int frames = len / bytesPerFrame;
    const int samples = frames * channelCount;
    quint32 peak = 0;
    quint32 maximum = 2147483647u;
    switch (sampleSize) {
    case 8:
        maximum = 255;
        for (int i = 0; i < samples; ++i)
            peak = std::max<quint32>(peak, static_cast<quint8>(data[i]));
        break;
    case 16:
        maximum = 32767;
        for (int i = 0; i < samples; ++i) {
            int16_t sample;
            // Copied bytewise because the data may not be aligned for the sample type.
            std::memcpy(&sample, data + 2 * i, sizeof(sample));
            peak = std::max<quint32>(peak, static_cast<quint32>(std::abs(static_cast<int32_t>(sample))));
        }
        break;
    case 32:
        for (int i = 0; i < samples; ++i) {
            int32_t sample;
            std::memcpy(&sample, data + 4 * i, sizeof(sample));
            // Negated in 64 bits, because -2147483648 has no positive counterpart in 32.
            const quint32 magnitude =
                sample < 0 ? static_cast<quint32>(-(static_cast<int64_t>(sample))) : static_cast<quint32>(sample);
            peak = std::max(peak, magnitude);
        }
        break;
    default:
        break;
    }
    double level = static_cast<double>(std::min(peak, maximum)) / maximum;
    if (sampleSize == 8)
        level -= 0.5;
    return level;
}

} // namespace framesmith
