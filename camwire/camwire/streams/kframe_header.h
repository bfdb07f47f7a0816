#ifndef CAMWIRE_KFRAME_HEADER_H
#define CAMWIRE_KFRAME_HEADER_H
// The 56-byte record in front of every frame in a stream queue and in the
// playback and download queues. Its layout crosses from camwire into the
// audio and video library, so it is fixed (little-endian):
//
//   0 magic  4 frameType  8 length  12 codec  16 width  20 height
//   24 frameRate  28 extra  32 timestamp (u64)  40 padLength  44 reserved
//   48 data: zero in the queue; in a reader's buffer the payload starts here.
//
// For audio: frameType 4, width = sample rate, height = bits per sample,
// frameRate = channel count, extra = rate x channels x bits.

#include <cstddef>
#include <cstdint>

#include "camwire_global.h"
#include "ksdk_records.h"

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "KFrameHeader is stored in host order, which must be little-endian"
#endif

struct KFrameHeader {
    uint32_t magic;
    uint32_t frameType;
    uint32_t length;
    uint32_t codec;
    uint32_t width;
    uint32_t height;
    uint32_t frameRate;
    uint32_t extra;
    uint64_t timestamp;
    uint32_t padLength;
    uint32_t reserved;
    uint8_t data[8];
};

static_assert(sizeof(KFrameHeader) == 56, "KFrameHeader is 56 bytes");
static_assert(offsetof(KFrameHeader, timestamp) == 32, "KFrameHeader layout");
static_assert(offsetof(KFrameHeader, padLength) == 40, "KFrameHeader layout");
static_assert(offsetof(KFrameHeader, data) == 48, "KFrameHeader layout");

constexpr uint32_t kFrameHeaderMagic = 0x12345678;
constexpr uint32_t kFrameHeaderSize = sizeof(KFrameHeader);
// Offset of the payload in a reader's buffer.
constexpr uint32_t kFramePayloadOffset = offsetof(KFrameHeader, data);
constexpr uint32_t kAudioFrameType = 4;

// Fill after a payload of `length` bytes so that payload plus fill is a
// multiple of 8.
constexpr uint32_t framePadLength(uint32_t length)
{
    return (8 - (length & 7)) & 7;
}

// Bits per sample of an audio bit-width code: 1 -> 16, 2 -> 32, else 8.
CAMWIRE_EXPORT int getAudioBitWidth(int code);

CAMWIRE_EXPORT KFrameHeader makeVideoFrameHeader(const KVideoFrame &frame);
CAMWIRE_EXPORT KFrameHeader makeAudioFrameHeader(const KAudioFrame &frame);

#endif
