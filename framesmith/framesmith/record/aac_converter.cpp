#include "aac_converter.h"

#include "easy_aac_encoder.h"
#include "g7_to_aac.h"

#include <algorithm>

namespace
{

// Input per converter call: 2048 G.711 bytes give at most two AAC frames per
// channel, far below the output bound the converter keeps itself.
constexpr int kFeedBytes = 2048;

} // namespace

std::unique_ptr<AacConverter> AacConverter::create(int converterCodec, int channels, int sampleRate)
{
    InitParam param{};
    param.ucAudioCodec = static_cast<uint8_t>(converterCodec);
    param.ucAudioChannel = static_cast<uint8_t>(channels);
    param.u32AudioSamplerate = sampleRate;
    param.u32PCMBitSize = 16;
    param.g726CodeSize = 0;
    void *handle = Easy_AACEncoder_Init(param);
    if (!handle)
        return nullptr;
    return std::unique_ptr<AacConverter>(new AacConverter(handle));
}

AacConverter::~AacConverter()
{
    Easy_AACEncoder_Release(handle_);
}

int AacConverter::encode(const uint8_t *input, int length, uint8_t *out, int capacity)
{
    if (!input || length <= 0 || !out || capacity < EASY_AAC_MAX_OUTPUT_BYTES)
        return capacity < EASY_AAC_MAX_OUTPUT_BYTES ? -1 : 0;
    uint8_t scratch[EASY_AAC_MAX_OUTPUT_BYTES];
    int written = 0;
    for (int offset = 0; offset < length; offset += kFeedBytes) {
        const int piece = std::min(kFeedBytes, length - offset);
        uint32_t produced = 0;
        const int32_t ret = Easy_AACEncoder_Encode(handle_, input + offset, piece, scratch, &produced);
        if (ret < 0)
            return written > 0 ? written : -1;
        // Whatever does not fit the caller's buffer any more is dropped; the
        // audio clock of the file does not depend on it.
        if (ret > 0 && written + ret <= capacity) {
            std::copy(scratch, scratch + ret, out + written);
            written += ret;
        }
    }
    return written;
}

int AacConverter::flush(uint8_t *out, int capacity)
{
    if (!out || capacity < EASY_AAC_MAX_OUTPUT_BYTES)
        return -1;
    uint32_t produced = 0;
    return easyAacEncoderFlush(handle_, out, &produced);
}
