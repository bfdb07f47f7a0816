#ifndef FRAMESMITH_AAC_CONVERTER_H
#define FRAMESMITH_AAC_CONVERTER_H
// The MP4 recorder's hold on one G.711/PCM to AAC converter: created by the
// producer's open(), used and released by the recorder's thread. Output is
// ADTS-framed AAC; a feed never writes past the given capacity.

#include <cstdint>
#include <memory>

class AacConverter
{
  public:
    // converterCodec: 0 G.711 mu-law, 1 G.711 A-law, 2 16-bit PCM. Null when
    // the encoder cannot be opened.
    static std::unique_ptr<AacConverter> create(int converterCodec, int channels, int sampleRate);
    ~AacConverter();
    AacConverter(const AacConverter &) = delete;
    AacConverter &operator=(const AacConverter &) = delete;

    // Feeds `length` input bytes and writes the AAC bytes that became ready to
    // `out`; returns their count (0: no whole frame yet) or -1 on a failure.
    // Input is fed in pieces small enough that `capacity` bytes always hold
    // what a piece can yield; input beyond what fits is dropped.
    int encode(const uint8_t *input, int length, uint8_t *out, int capacity);
    // At the end of a file: writes the AAC of the input still held (queued
    // bytes, a partial frame, the encoder's delay) to `out`, at most
    // `capacity` bytes per call; called until it returns 0 (or -1 on a
    // failure). Nothing can be encoded afterwards.
    int flush(uint8_t *out, int capacity);

  private:
    explicit AacConverter(void *handle) : handle_(handle) {}
    void *handle_;
};

#endif
