/*
 * Turns coded audio bytes into 16-bit samples. The two G.711 readers share one loop and differ in
 * the formula applied to a byte, while the PCM reader only joins byte pairs. The G.726 reader
 * keeps a decoder and leftover bytes between calls, so its init must succeed before decode accepts
 * input. Output capacity is checked before samples are written.
 */
#include "decode_to_pcm.h"

#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include "framesmith_log.h"

int DecodeToPcmBase::init(const InitParam &)
{
    frameBytes = 160;
    return 0;
}

int DecodeToPcmBase::decode(int16_t *out, uint32_t *outBytes, const uint8_t *in, uint32_t inBytes)
{
    if (!out || !outBytes || !in || inBytes == 0)
        return -1;
    if (*outBytes < inBytes * 2)
        return -2;
    for (uint32_t i = 0; i < inBytes; ++i)
        out[i] = decodeSample(in[i]);
    *outBytes = inBytes * 2;
    return static_cast<int>(inBytes * 2);
}

int16_t G711AToPcm::decodeSample(uint8_t code)
{
    // A-law codes travel with every second bit inverted, which the XOR undoes; a set top bit then
    // means positive. Code 0xD5 becomes 0x80 and gives 8, code 0xAA becomes 0xFF and gives (240 +
    // 264) << 6 = 32256.
    const int value = code ^ 0x55;
    const int exponent = (value & 0x70) >> 4;
    int magnitude = (value & 0x0f) << 4;
    if (exponent == 0)
        magnitude += 8;
    else
        magnitude = (magnitude + 0x108) << (exponent - 1);
    return static_cast<int16_t>((value & 0x80) ? magnitude : -magnitude);
}

int16_t G711UToPcm::decodeSample(uint8_t code)
{
    // u-law codes travel with all bits inverted, and the bias 0x84 is added before the shift and
    // taken off after it. Code 0xFF becomes 0 and gives 0; code 0x00 becomes 0xFF and gives -((252
    // << 7) - 132) = -32124.
    const int value = ~code & 0xff;
    int magnitude = (((value & 0x0f) << 3) + 0x84) << ((value & 0x70) >> 4);
    magnitude -= 0x84;
    return static_cast<int16_t>((value & 0x80) ? -magnitude : magnitude);
}

int PcmToPcm::decode(int16_t *out, uint32_t *outBytes, const uint8_t *in, uint32_t inBytes)
{
    if (!out || !outBytes || !in || inBytes == 0)
        return -1;
    if (*outBytes < inBytes)
        return -2;
    // Whole samples only; an odd last byte has no partner.
    const uint32_t bytes = inBytes & ~1u;
    for (uint32_t i = 0; i < bytes / 2; ++i)
        out[i] = static_cast<int16_t>(static_cast<uint16_t>(in[2 * i] | (in[2 * i + 1] << 8)));
    *outBytes = bytes;
    return static_cast<int>(bytes);
}

G726ToPcm::~G726ToPcm()
{
    release();
}

// The FFmpeg free functions accept null and reset the pointer, so this also works after a
// half-finished init and when called twice.
void G726ToPcm::release()
{
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    carryBytes = 0;
}

int G726ToPcm::init(const InitParam &param)
{
    release();
    codeBits = (param.g726CodeSize >= 3 && param.g726CodeSize <= 5) ? param.g726CodeSize : 2;
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_G726);
    if (!codec)
        return -1;
    context = avcodec_alloc_context3(codec);
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!context || !packet || !frame) {
        release();
        return -1;
    }
    context->sample_rate = 8000;
    context->bits_per_coded_sample = codeBits;
    av_channel_layout_default(&context->ch_layout, 1);
    if (avcodec_open2(context, codec, nullptr) < 0) {
        FS_LOG_ERROR(QStringLiteral("(g7toaac) g726 decoder open fail"));
        release();
        return -1;
    }
    return 0;
}

uint32_t G726ToPcm::pcmSize()
{
    // Whole groups of the chunk and of the bytes carried over.
    const uint32_t groups = (frameSize() + static_cast<uint32_t>(codeBits) - 1) / static_cast<uint32_t>(codeBits);
    return groups * 8 * 2;
}

int G726ToPcm::decode(int16_t *out, uint32_t *outBytes, const uint8_t *in, uint32_t inBytes)
{
    if (!out || !outBytes || !in || inBytes == 0 || !context)
        return -1;
    const uint32_t group = static_cast<uint32_t>(codeBits);
    std::vector<uint8_t> bytes(carry, carry + carryBytes);
    bytes.insert(bytes.end(), in, in + inBytes);
    const uint32_t whole = static_cast<uint32_t>(bytes.size()) / group * group;
    const uint32_t samples = whole / group * 8;
    // Tested before the carry changes, so a -2 result leaves the earlier leftover bytes in place.
    if (*outBytes < samples * 2)
        return -2;
    // At 3 bits a first chunk of 160 bytes decodes 159 and carries 1; the next has 161 and carries
    // 2; the third has 162 and carries none.
    carryBytes = static_cast<uint32_t>(bytes.size()) - whole;
    std::memcpy(carry, bytes.data() + whole, carryBytes);
    *outBytes = 0;
    if (whole == 0)
        return 0;
    if (av_new_packet(packet, static_cast<int>(whole)) < 0)
        return -1;
    std::memcpy(packet->data, bytes.data(), whole);
    const int sent = avcodec_send_packet(context, packet);
    av_packet_unref(packet);
    if (sent < 0)
        return -1;
    uint32_t written = 0;
    while (avcodec_receive_frame(context, frame) == 0) {
        const uint32_t size = static_cast<uint32_t>(frame->nb_samples) * 2;
        // A frame beyond the expected size is counted but not copied, so out is never overrun and
        // the total makes the call fail below.
        if (written + size <= samples * 2)
            std::memcpy(reinterpret_cast<uint8_t *>(out) + written, frame->data[0], size);
        written += size;
        av_frame_unref(frame);
    }
    if (written > samples * 2)
        return -1;
    *outBytes = written;
    return static_cast<int>(written);
}
