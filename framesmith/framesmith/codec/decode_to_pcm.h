#ifndef FRAMESMITH_DECODE_TO_PCM_H
#define FRAMESMITH_DECODE_TO_PCM_H
// The readers that expand one chunk of G.711 or G.726 bytes into 16-bit PCM
// for the AAC conversion. A reader belongs to one converter and so to one
// thread (the recorder's writing thread).

#include <cstdint>

#include "easy_aac_encoder.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class IDecodeToPcm
{
  public:
    virtual ~IDecodeToPcm() = default;
    virtual int init(const InitParam &param) = 0;
    // Expands inBytes bytes into out (capacity *outBytes bytes); stores and
    // returns the PCM bytes written, -1 for a missing or empty input, -2 for
    // too small an output.
    virtual int decode(int16_t *out, uint32_t *outBytes, const uint8_t *in, uint32_t inBytes) = 0;
    // Most PCM bytes one chunk can yield.
    virtual uint32_t pcmSize() = 0;
    // Input bytes per chunk.
    virtual uint32_t frameSize() = 0;
};

// One byte of input per sample.
class DecodeToPcmBase : public IDecodeToPcm
{
  public:
    int init(const InitParam &param) override;
    int decode(int16_t *out, uint32_t *outBytes, const uint8_t *in, uint32_t inBytes) override;
    uint32_t pcmSize() override { return frameBytes * 2; }
    uint32_t frameSize() override { return frameBytes; }
    virtual int16_t decodeSample(uint8_t code) = 0;

  private:
    uint32_t frameBytes = 160;
};

class G711AToPcm : public DecodeToPcmBase
{
  public:
    int16_t decodeSample(uint8_t code) override;
};

class G711UToPcm : public DecodeToPcmBase
{
  public:
    int16_t decodeSample(uint8_t code) override;
};

// 16-bit little-endian PCM, which needs no expansion: a chunk of 160
// samples is handed on as it came.
class PcmToPcm : public IDecodeToPcm
{
  public:
    int init(const InitParam &) override { return 0; }
    int decode(int16_t *out, uint32_t *outBytes, const uint8_t *in, uint32_t inBytes) override;
    uint32_t pcmSize() override { return kChunkBytes; }
    uint32_t frameSize() override { return kChunkBytes; }

  private:
    static constexpr uint32_t kChunkBytes = 320;
};

// G.726 codes packed most significant first, 2 to 5 bits each, decoded by
// FFmpeg's G.726 decoder. The decoder takes whole groups of 8 codes (code
// size bytes); the bytes of an incomplete group wait for the next chunk, so
// no code is lost between chunks.
class G726ToPcm : public IDecodeToPcm
{
  public:
    ~G726ToPcm() override;
    int init(const InitParam &param) override;
    int decode(int16_t *out, uint32_t *outBytes, const uint8_t *in, uint32_t inBytes) override;
    uint32_t pcmSize() override;
    uint32_t frameSize() override { return 160; }

  private:
    void release();

    int codeBits = 2;
    AVCodecContext *context = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    uint8_t carry[8] = {};
    uint32_t carryBytes = 0;
};

#endif
