/*
 * Turns 16-bit samples into ADTS frames through one FFmpeg frame and one packet that are reused
 * for the whole stream. open() has to succeed first; until then encode() and finish() return -1.
 * Both convert samples into the frame, send it and collect whatever packets are ready, so output
 * lags behind input. finish() also puts the encoder into draining, after which a new stream needs
 * another open().
 */
#include "pcm_aac_encoder.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include "framesmith_log.h"

namespace
{

// The sampling-frequency indexes of the ADTS header.
constexpr int kAdtsRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

// The position in the table is the value the header carries: 44100 gives 4, 8000 gives 11. A rate
// outside the table gives -1, which makes open() fail.
int adtsRateIndex(int sampleRate)
{
    for (int i = 0; i < static_cast<int>(sizeof(kAdtsRates) / sizeof(kAdtsRates[0])); ++i)
        if (kAdtsRates[i] == sampleRate)
            return i;
    return -1;
}

} // namespace

PcmAacEncoder::~PcmAacEncoder()
{
    close();
}

// Works in whatever state open() left behind: the free functions accept null and set the pointers
// back to null, so a half-built encoder or a second close is no problem. After finish() the
// encoder refuses another null frame and the drain loop is skipped.
void PcmAacEncoder::close()
{
    // Frames still inside an encoder closed without finish() are drained
    // and dropped.
    if (context && packet && avcodec_send_frame(context, nullptr) >= 0)
        while (avcodec_receive_packet(context, packet) == 0)
            av_packet_unref(packet);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
}

bool PcmAacEncoder::open(int sampleRate, int channels)
{
    close();
    rateIndex = adtsRateIndex(sampleRate);
    // ADTS carries at most 7 channels in its 3-bit configuration.
    if (rateIndex < 0 || channels < 1 || channels > 7)
        return false;
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec)
        return false;
    context = avcodec_alloc_context3(codec);
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!context || !frame || !packet) {
        close();
        return false;
    }
    channelCount = channels;
    // FFmpeg's AAC encoder takes planar float samples, hence the conversion in fillFrame(). The
    // bit rate grows with the channels: stereo gets 64000.
    context->sample_rate = sampleRate;
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->profile = FF_PROFILE_AAC_LOW;
    context->bit_rate = 32000LL * channels;
    av_channel_layout_default(&context->ch_layout, channels);
    if (avcodec_open2(context, codec, nullptr) < 0) {
        close();
        return false;
    }
    // frame_size is filled in by avcodec_open2, so it can be read only from here on.
    samplesPerFrame = static_cast<uint32_t>(context->frame_size > 0 ? context->frame_size : 1024);
    // 6144 bits per channel bound one raw AAC frame.
    frame->pts = 0;
    // 6144 bits are 768 bytes, so mono allows 775 bytes with the header and stereo 1543.
    maxOutput = 768u * static_cast<uint32_t>(channels) + kAdtsHeaderBytes;
    frame->nb_samples = static_cast<int>(samplesPerFrame);
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = sampleRate;
    // av_frame_get_buffer sizes the planes from format, sample count and layout, so all three must
    // be set before it.
    if (av_channel_layout_copy(&frame->ch_layout, &context->ch_layout) < 0 || av_frame_get_buffer(frame, 0) < 0) {
        close();
        return false;
    }
    return true;
}

bool PcmAacEncoder::writeAdtsHeader(uint8_t *header, uint32_t payloadBytes) const
{
    // The length field has 13 bits and counts the header too. For 200 payload bytes at 8000 Hz
    // mono the length is 207, and bytes 2 to 5 become 0x6c, 0x40, 0x19 and 0xff.
    const uint32_t length = payloadBytes + kAdtsHeaderBytes;
    if (length > 0x1fff)
        return false;
    const uint32_t profile = 1; // low complexity (object type 2)
    header[0] = 0xff;
    header[1] = 0xf9; // sync, MPEG-2, layer 0, no CRC
    header[2] = static_cast<uint8_t>((profile << 6) | (static_cast<uint32_t>(rateIndex) << 2) |
                                     ((static_cast<uint32_t>(channelCount) >> 2) & 1));
    header[3] = static_cast<uint8_t>(((static_cast<uint32_t>(channelCount) & 3) << 6) | (length >> 11));
    header[4] = static_cast<uint8_t>((length >> 3) & 0xff);
    // The low five bits here and the top six of the next byte are the buffer fullness, all ones
    // for a variable rate. The last two bits, zero, mean one AAC block per ADTS frame.
    header[5] = static_cast<uint8_t>(((length & 7) << 5) | 0x1f);
    header[6] = 0xfc;
    return true;
}

bool PcmAacEncoder::fillFrame(const int16_t *pcm, uint32_t perChannel)
{
    // The encoder may still hold a reference to the previous buffer; writing into it would alter
    // samples it has yet to use.
    if (perChannel > samplesPerFrame || av_frame_make_writable(frame) < 0)
        return false;
    for (int ch = 0; ch < channelCount; ++ch) {
        auto *plane = reinterpret_cast<float *>(frame->data[ch]);
        // The whole plane is written, so a short input ends in silence instead of the previous
        // frame's samples. In stereo, sample 3 of channel 1 comes from pcm[7].
        for (uint32_t i = 0; i < samplesPerFrame; ++i)
            plane[i] = i < perChannel
                           ? pcm[i * static_cast<uint32_t>(channelCount) + static_cast<uint32_t>(ch)] / 32768.0f
                           : 0.0f;
    }
    return true;
}

int PcmAacEncoder::takePackets(uint8_t *output, uint32_t outputSize)
{
    uint32_t written = 0;
    while (avcodec_receive_packet(context, packet) == 0) {
        const uint32_t payload = static_cast<uint32_t>(packet->size);
        // The room is checked before the header is written, so nothing lands beyond outputSize.
        if (written + payload + kAdtsHeaderBytes > outputSize || !writeAdtsHeader(output + written, payload)) {
            av_packet_unref(packet);
            FS_LOG_ERROR(QStringLiteral("(g7toaac) aac frame of %1 bytes does not fit").arg(payload));
            return -1;
        }
        std::memcpy(output + written + kAdtsHeaderBytes, packet->data, payload);
        written += payload + kAdtsHeaderBytes;
        av_packet_unref(packet);
    }
    return static_cast<int>(written);
}

int PcmAacEncoder::encode(const int16_t *pcm, uint32_t sampleCount, uint8_t *output, uint32_t outputSize)
{
    if (!context || !pcm || !output)
        return -1;
    // sampleCount covers all channels: 2048 in stereo is one frame of 1024. More than a frame is
    // refused, less is padded with silence.
    if (!fillFrame(pcm, sampleCount / static_cast<uint32_t>(channelCount)) || avcodec_send_frame(context, frame) < 0)
        return -1;
    frame->pts += samplesPerFrame;
    return takePackets(output, outputSize);
}

int PcmAacEncoder::finish(const int16_t *pcm, uint32_t sampleCount, uint8_t *output, uint32_t outputSize)
{
    if (!context || !output)
        return -1;
    const uint32_t perChannel = sampleCount / static_cast<uint32_t>(channelCount);
    int written = 0;
    if (pcm && perChannel > 0) {
        // The encoder takes a short last frame: no silence is added.
        if (!fillFrame(pcm, perChannel))
            return -1;
        frame->nb_samples = static_cast<int>(perChannel);
        const int sent = avcodec_send_frame(context, frame);
        // The frame is reused, and a later reallocation takes its size from nb_samples, so the
        // full count is restored even if sending failed.
        frame->nb_samples = static_cast<int>(samplesPerFrame);
        if (sent < 0)
            return -1;
        frame->pts += perChannel;
        written = takePackets(output, outputSize);
        if (written < 0)
            return -1;
    }
    if (avcodec_send_frame(context, nullptr) < 0)
        return -1;
    // The drained frames follow those of the tail, within the room that is left.
    const int drained = takePackets(output + written, outputSize - static_cast<uint32_t>(written));
    return drained < 0 ? -1 : written + drained;
}
