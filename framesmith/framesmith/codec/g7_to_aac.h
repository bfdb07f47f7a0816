#ifndef FRAMESMITH_G7_TO_AAC_H
#define FRAMESMITH_G7_TO_AAC_H
// One G.711/G.726 to AAC converter: an input queue, a PCM reader chosen by
// codec, and an AAC encoder fed one full frame of PCM at a time. Used by one
// thread (the recorder's writing thread).

#include <cstdint>
#include <memory>
#include <vector>

#include "decode_to_pcm.h"
#include "easy_aac_encoder.h"
#include "pcm_aac_encoder.h"

class G7ToAac
{
  public:
    static constexpr uint32_t kQueueBytes = 131072;

    G7ToAac();
    virtual ~G7ToAac();
    G7ToAac(const G7ToAac &) = delete;
    G7ToAac &operator=(const G7ToAac &) = delete;

    bool init(const InitParam &param);
    int32_t encode(const uint8_t *input, int32_t inputBytes, uint8_t *output, uint32_t *outputBytes);
    // Ends the stream: converts what is still queued (the input short of a
    // chunk too) and the PCM short of a frame, and drains the encoder. Each
    // call writes at most EASY_AAC_MAX_OUTPUT_BYTES and returns the bytes
    // written, or -1; called until it returns 0. Nothing is encoded
    // afterwards.
    int32_t flush(uint8_t *output, uint32_t *outputBytes);

  private:
    // Adds n bytes of PCM to the AAC input; a frame that fills up is encoded
    // into output at *written. False when the encoder fails.
    bool takePcm(const uint8_t *pcmData, uint32_t n, uint8_t *output, uint32_t *written);

    InitParam param;
    std::vector<uint8_t> queue;
    uint32_t queueFill = 0;
    std::unique_ptr<IDecodeToPcm> reader;
    std::vector<uint8_t> chunk;
    std::vector<int16_t> pcm;
    PcmAacEncoder encoder;
    std::vector<uint8_t> aacInput;
    uint32_t aacInputFill = 0;
    bool finished = false;
};

// G7ToAac::flush() of the converter behind a handle; inside the library only
// (the exported functions stay the three of easy_aac_encoder.h). A null
// handle gives -1.
int32_t easyAacEncoderFlush(EasyAACEncoder_Handle handle, uint8_t *output, uint32_t *outputBytes);

#endif
