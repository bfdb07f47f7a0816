/*
 * Wraps a G7ToAac object for C callers. The handle is the object's own address, cast back in each
 * function, so it must come from Easy_AACEncoder_Init and is invalid after
 * Easy_AACEncoder_Release.
 */
#include "easy_aac_encoder.h"

#include <new>

#include "g7_to_aac.h"

EasyAACEncoder_Handle Easy_AACEncoder_Init(InitParam param)
{
    auto *converter = new (std::nothrow) G7ToAac();
    if (!converter)
        return nullptr;
    // A converter whose reader or encoder failed to start is deleted here, so a non-null handle
    // stands for a fully set up one.
    if (!converter->init(param)) {
        delete converter;
        return nullptr;
    }
    return converter;
}

int32_t Easy_AACEncoder_Encode(EasyAACEncoder_Handle handle, const uint8_t *input, int32_t inputBytes, uint8_t *output,
                               uint32_t *outputBytes)
{
    if (!handle)
        return -1;
    return static_cast<G7ToAac *>(handle)->encode(input, inputBytes, output, outputBytes);
}

void Easy_AACEncoder_Release(EasyAACEncoder_Handle handle)
{
    delete static_cast<G7ToAac *>(handle);
}

int32_t easyAacEncoderFlush(EasyAACEncoder_Handle handle, uint8_t *output, uint32_t *outputBytes)
{
    if (!handle)
        return -1;
    return static_cast<G7ToAac *>(handle)->flush(output, outputBytes);
}
