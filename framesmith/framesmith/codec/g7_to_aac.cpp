/*
 * Carries coded audio through three stages: the byte queue, the reader's PCM for one chunk, and
 * the AAC input buffer that the encoder takes when full. init sizes the buffers from the chosen
 * reader and the opened encoder, so it comes before encode and flush. Both share takePcm, and what
 * is left in the queue and the AAC input buffer waits for the next call. flush ends the stream,
 * after which a new init is needed to convert again.
 */
#include "g7_to_aac.h"

#include <cstring>

G7ToAac::G7ToAac()
{
    param.ucAudioCodec = 1;
    param.ucAudioChannel = 1;
    param.u32AudioSamplerate = 8000;
    param.u32PCMBitSize = 16;
    param.g726CodeSize = 0;
}

G7ToAac::~G7ToAac() = default;

bool G7ToAac::init(const InitParam &initParam)
{
    param = initParam;
    switch (param.ucAudioCodec) {
    case 0:
        reader.reset(new G711UToPcm());
        break;
    case 2:
        reader.reset(new PcmToPcm());
        break;
    case 3:
        reader.reset(new G726ToPcm());
        break;
    default:
        reader.reset(new G711AToPcm());
        break;
    }
    if (reader->init(param) != 0)
        return false;
    if (!encoder.open(param.u32AudioSamplerate, param.ucAudioChannel))
        return false;
    // A bit size of zero or less counts as 16. With 1024 input samples, 16 bits and one channel
    // the buffer holds 2048 bytes.
    const uint32_t bytesPerSample = static_cast<uint32_t>(param.u32PCMBitSize > 0 ? param.u32PCMBitSize : 16) / 8;
    aacInput.assign(bytesPerSample * encoder.inputSamples() * param.ucAudioChannel, 0);
    chunk.assign(reader->frameSize(), 0);
    pcm.assign((reader->pcmSize() + 1) / 2, 0);
    queue.assign(kQueueBytes, 0);
    queueFill = 0;
    aacInputFill = 0;
    finished = false;
    return true;
}

int32_t G7ToAac::encode(const uint8_t *input, int32_t inputBytes, uint8_t *output, uint32_t *outputBytes)
{
    // queueFill never exceeds kQueueBytes, so the subtraction cannot wrap. flush passes a null
    // input to convert what is queued without adding to it.
    if (input && inputBytes > 0 && static_cast<uint32_t>(inputBytes) <= kQueueBytes - queueFill) {
        std::memcpy(queue.data() + queueFill, input, static_cast<uint32_t>(inputBytes));
        queueFill += static_cast<uint32_t>(inputBytes);
    }
    uint32_t written = 0;
    if (outputBytes)
        *outputBytes = 0;
    if (!reader || !output || finished)
        return 0;
    const uint32_t chunkBytes = reader->frameSize();
    const uint32_t pcmCapacity = reader->pcmSize();
    uint32_t consumed = 0;
    int32_t result = 0;
    while (queueFill - consumed >= chunkBytes) {
        const uint32_t room = static_cast<uint32_t>(aacInput.size()) - aacInputFill;
        // A chunk that may complete a frame waits when the frame might not fit.
        if (room < pcmCapacity && written + encoder.maxOutputBytes() > EASY_AAC_MAX_OUTPUT_BYTES)
            break;
        std::memcpy(chunk.data(), queue.data() + consumed, chunkBytes);
        // Counted before decoding, so a chunk that fails is still removed from the queue and is
        // not tried again by the next call.
        consumed += chunkBytes;
        std::fill(pcm.begin(), pcm.end(), 0);
        uint32_t pcmBytes = pcmCapacity;
        const int decoded = reader->decode(pcm.data(), &pcmBytes, chunk.data(), chunkBytes);
        if (decoded < 0) {
            result = -1;
            break;
        }
        if (!takePcm(reinterpret_cast<const uint8_t *>(pcm.data()), static_cast<uint32_t>(decoded), output, &written)) {
            result = -1;
            break;
        }
    }
    // Runs after a failure too. The remaining bytes move to the front once per call, with memmove
    // because the two ranges can overlap.
    if (consumed > 0) {
        std::memmove(queue.data(), queue.data() + consumed, queueFill - consumed);
        queueFill -= consumed;
    }
    if (outputBytes)
        *outputBytes = written;
    return result < 0 ? -1 : static_cast<int32_t>(written);
}

// Encodes only when more PCM arrives than fits, so an exactly full buffer waits for the next bytes
// or for flush. With a 2048-byte buffer and 320-byte pieces, six pieces fill 1920; the seventh
// gives 128 bytes to complete the frame and its other 192 start the next one.
bool G7ToAac::takePcm(const uint8_t *pcmData, uint32_t n, uint8_t *output, uint32_t *written)
{
    const uint32_t room = static_cast<uint32_t>(aacInput.size()) - aacInputFill;
    if (room >= n) {
        std::memcpy(aacInput.data() + aacInputFill, pcmData, n);
        aacInputFill += n;
        return true;
    }
    std::memcpy(aacInput.data() + aacInputFill, pcmData, room);
    const int frameBytes =
        encoder.encode(reinterpret_cast<const int16_t *>(aacInput.data()), static_cast<uint32_t>(aacInput.size()) / 2,
                       output + *written, EASY_AAC_MAX_OUTPUT_BYTES - *written);
    if (frameBytes < 0)
        return false;
    *written += static_cast<uint32_t>(frameBytes);
    std::fill(aacInput.begin(), aacInput.end(), 0);
    std::memcpy(aacInput.data(), pcmData + room, n - room);
    aacInputFill = n - room;
    return true;
}

int32_t G7ToAac::flush(uint8_t *output, uint32_t *outputBytes)
{
    if (outputBytes)
        *outputBytes = 0;
    if (!reader || !output || finished)
        return 0;
    // Whole chunks still queued go first, as encode() takes them.
    if (queueFill >= reader->frameSize()) {
        // A non-zero result goes straight back, since these frames may have used up the output.
        // Zero means nothing was written, so the tail below has the whole buffer.
        const int32_t whole = encode(nullptr, 0, output, outputBytes);
        if (whole != 0)
            return whole;
    }
    // Set before the tail is converted, so the next call returns 0 and the caller's loop ends even
    // when the tail fails.
    finished = true;
    uint32_t written = 0;
    bool ok = true;
    // The bytes short of a chunk: what of them makes whole samples.
    if (queueFill > 0) {
        std::fill(pcm.begin(), pcm.end(), 0);
        uint32_t pcmBytes = reader->pcmSize();
        const int decoded = reader->decode(pcm.data(), &pcmBytes, queue.data(), queueFill);
        queueFill = 0;
        if (decoded > 0)
            ok = takePcm(reinterpret_cast<const uint8_t *>(pcm.data()), static_cast<uint32_t>(decoded), output,
                         &written);
    }
    // The partial last frame, then whatever the encoder still holds.
    if (ok) {
        // The fill counts bytes while the encoder takes 16-bit samples, hence the halving.
        const int last = encoder.finish(reinterpret_cast<const int16_t *>(aacInput.data()), aacInputFill / 2,
                                        output + written, EASY_AAC_MAX_OUTPUT_BYTES - written);
        ok = last >= 0;
        if (ok)
            written += static_cast<uint32_t>(last);
    }
    aacInputFill = 0;
    if (outputBytes)
        *outputBytes = written;
    return ok ? static_cast<int32_t>(written) : -1;
}
