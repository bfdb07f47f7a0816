/*
 * Fills the frame header for video and audio from the library's frame records; the queue then
 * stores it in front of the payload, setting the magic and padding again itself.
 */
#include "kframe_header.h"

#include <cstring>

int getAudioBitWidth(int code)
{
    switch (code) {
    case 1:
        return 16;
    case 2:
        return 32;
    default:
        return 8;
    }
}

KFrameHeader makeVideoFrameHeader(const KVideoFrame &frame)
{
    KFrameHeader header;
    // Clears `reserved` and `data`, which are not set below.
    std::memset(&header, 0, sizeof header);
    header.magic = kFrameHeaderMagic;
    header.frameType = frame.frameType;
    header.length = frame.length;
    header.codec = frame.codec;
    header.width = frame.width;
    header.height = frame.height;
    header.frameRate = frame.frameRate;
    header.extra = frame.extra;
    header.timestamp = frame.timestamp;
    // 13 bytes get 3 of fill, 16 get none.
    header.padLength = framePadLength(frame.length);
    return header;
}

KFrameHeader makeAudioFrameHeader(const KAudioFrame &frame)
{
    KFrameHeader header;
    std::memset(&header, 0, sizeof header);
    const uint32_t bits = static_cast<uint32_t>(getAudioBitWidth(static_cast<int>(frame.bitWidth)));
    header.magic = kFrameHeaderMagic;
    header.frameType = kAudioFrameType;
    header.length = frame.length;
    header.codec = frame.codec;
    header.width = frame.sampleRate;
    header.height = bits;
    header.frameRate = frame.channelCount;
    // Bits per second of the raw sound: 8000 Hz, 1 channel and code 1, hence 16 bits, give 128000.
    header.extra = frame.sampleRate * frame.channelCount * bits;
    header.timestamp = frame.timestamp;
    header.padLength = framePadLength(frame.length);
    return header;
}
