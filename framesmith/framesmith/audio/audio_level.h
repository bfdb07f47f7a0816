#ifndef FRAMESMITH_AUDIO_LEVEL_H
#define FRAMESMITH_AUDIO_LEVEL_H
// Peak level of one block of interleaved PCM, 0..1, for the level meter.
// Any thread.

#include "framesmith_global.h"

namespace framesmith
{

// sampleSize in bits (8 unsigned; 16 and 32 signed little-endian; other
// sizes read as silence). Whole frames only; a sample at the negative limit
// is full scale. For 8-bit samples the result is shifted down by 0.5.
FRAMESMITH_EXPORT double peakLevel(const char *data, int len, int sampleSize, int channelCount);

} // namespace framesmith

#endif
