#pragma once
// An MP4 file being written: H.264 or H.265 access units in Annex-B form and
// G.711 audio, sample by sample, into one mdat; the index is written when the
// file is closed. A handle is used by one thread at a time.
#include <cstdint>
#include <vector>

#include "mp4_avc_store.h"
#include "mp4_file_ops.h"
#include "mp4_hevc_store.h"
#include "mp4_nal_units.h"
#include "mp4_writer.h"

// Codec numbers inside the writer: video 1 H.264, 2 H.265; audio 1 A-law, 2 μ-law.
struct mp4_video_params_s {
    int32_t codec;
    int32_t width;
    int32_t height;
};

struct mp4_audio_params_s {
    int32_t codec;
    int32_t sampleRate;
    int32_t bits;
    int32_t channels;
};

// Result codes besides 0 and the latched file error.
enum : int {
    kMp4Invalid = -1,
    kMp4NeedParameterSets = -2,
};

struct mp4_file_s {
    bool hasVideo = false;
    bool hasAudio = false;
    mp4_video_params_s video{};
    mp4_audio_params_s audio{};
    mp4_writer_s *writer = nullptr;
    mp4_hevc_store hevcSets;
    mp4_avc_store avcSets;
    int videoTrack = -1;
    int audioTrack = -1;
    uint64_t firstVideoPts = 0;
    uint64_t firstAudioPts = 0;
    // Reused by every access unit, so writing allocates nothing per frame.
    std::vector<mp4_nal_unit_s> units;
};

// Takes the operations (and closes them on failure); NULL when neither
// parameter record is valid or memory is short. A NULL record counts as zeros.
mp4_file_s *mp4_file_create(const mp4_file_ops_s &ops, const mp4_video_params_s *video,
                            const mp4_audio_params_s *audio);
// Opens `path` ("wb+") and creates the file on it.
mp4_file_s *mp4_file_open(const char *path, const mp4_video_params_s *video, const mp4_audio_params_s *audio);
int mp4_file_write_video(mp4_file_s *file, const uint8_t *data, uint32_t len, uint64_t pts, bool isKey);
int mp4_file_write_audio(mp4_file_s *file, const uint8_t *data, uint32_t len, uint64_t pts);
// Finishes the file and frees everything; NULL does nothing.
void mp4_file_close(mp4_file_s *file);
