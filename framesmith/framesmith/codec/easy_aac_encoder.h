#ifndef FRAMESMITH_EASY_AAC_ENCODER_H
#define FRAMESMITH_EASY_AAC_ENCODER_H
/*
 * G.711 (A-law, u-law), G.726 and 16-bit PCM to AAC conversion: the input
 * is queued, cut into chunks of 160 bytes (160 samples for PCM), expanded
 * to 16-bit PCM and encoded one AAC frame
 * (1024 samples per channel, low complexity) at a time; every frame leaves
 * with a 7-byte ADTS header. A converter belongs to one thread (the
 * recorder's writing thread); the functions keep no global state.
 */
#include <stdint.h>

#include "framesmith_global.h"

#ifdef __cplusplus
extern "C" {
#endif

/* codec: 0 G.711 u-law, 1 G.711 A-law, 2 16-bit little-endian PCM,
 * 3 G.726, any other number A-law; g726CodeSize: bits per G.726 code (2..5,
 * others 2). */
typedef struct InitParam {
    uint8_t ucAudioCodec;
    uint8_t ucAudioChannel;
    int32_t u32AudioSamplerate;
    int32_t u32PCMBitSize;
    int32_t g726CodeSize;
} InitParam;

typedef void *EasyAACEncoder_Handle;

/* A converter, or NULL when the AAC encoder cannot be opened. */
FRAMESMITH_EXPORT EasyAACEncoder_Handle Easy_AACEncoder_Init(InitParam param);
/* Largest number of bytes one Easy_AACEncoder_Encode call writes. */
#define EASY_AAC_MAX_OUTPUT_BYTES 16384

/* Queues inputBytes bytes (dropped whole when they do not fit the 131,072
 * bytes of the queue) and converts the complete chunks. Returns the AAC bytes
 * written to output (also stored in *outputBytes), 0 when nothing is complete
 * yet, -1 for a null handle or a chunk that cannot be read. output must hold
 * EASY_AAC_MAX_OUTPUT_BYTES: a call stops before a frame that might not fit,
 * and the rest of the queued input waits for the next call. */
FRAMESMITH_EXPORT int32_t Easy_AACEncoder_Encode(EasyAACEncoder_Handle handle, const uint8_t *input, int32_t inputBytes,
                                                 uint8_t *output, uint32_t *outputBytes);
/* NULL is ignored. */
FRAMESMITH_EXPORT void Easy_AACEncoder_Release(EasyAACEncoder_Handle handle);

#ifdef __cplusplus
}
#endif

#endif
