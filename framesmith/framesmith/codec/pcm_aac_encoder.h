#ifndef FRAMESMITH_PCM_AAC_ENCODER_H
#define FRAMESMITH_PCM_AAC_ENCODER_H
// Encodes interleaved 16-bit PCM into AAC (low complexity) with FFmpeg's AAC
// encoder, one frame of inputSamples() samples per channel at a time, and
// puts a 7-byte ADTS header in front of every frame. Belongs to one
// converter, one thread.

#include <cstdint>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class PcmAacEncoder
{
  public:
    static constexpr uint32_t kAdtsHeaderBytes = 7;

    PcmAacEncoder() = default;
    ~PcmAacEncoder();
    PcmAacEncoder(const PcmAacEncoder &) = delete;
    PcmAacEncoder &operator=(const PcmAacEncoder &) = delete;

    bool open(int sampleRate, int channels);
    void close();
    // Samples per channel of one frame (1024).
    uint32_t inputSamples() const { return samplesPerFrame; }
    // Largest ADTS frame one encode can produce.
    uint32_t maxOutputBytes() const { return maxOutput; }
    // Encodes sampleCount interleaved samples (all channels); writes the ADTS
    // frames that come out (none during the encoder's start-up delay) to
    // output and returns their bytes, or -1.
    int encode(const int16_t *pcm, uint32_t sampleCount, uint8_t *output, uint32_t outputSize);
    // Ends the stream: encodes sampleCount interleaved samples (fewer than a
    // frame, possibly none) as a short last frame, then drains the frames the
    // encoder still holds. Returns the bytes written, or -1.
    int finish(const int16_t *pcm, uint32_t sampleCount, uint8_t *output, uint32_t outputSize);

  private:
    bool writeAdtsHeader(uint8_t *header, uint32_t payloadBytes) const;
    // Copies planar samples in; perChannel samples of each channel.
    bool fillFrame(const int16_t *pcm, uint32_t perChannel);
    // Writes the packets the encoder has ready as ADTS frames; -1 when one does not fit.
    int takePackets(uint8_t *output, uint32_t outputSize);

    AVCodecContext *context = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    int channelCount = 1;
    int rateIndex = 11;
    uint32_t samplesPerFrame = 1024;
    uint32_t maxOutput = 0;
};

#endif
