#pragma once
// The H.265 parameter sets of a video track (up to 64 VPS, SPS and PPS in
// 4,096 bytes) and the hvcC record built from them. Called by the thread
// that writes the MP4 file.
#include <cstdint>
#include <vector>

#include "mp4_avc_store.h"
#include "mp4_byte_buffer.h"

// The hvcC fields read from the stored VPS and SPS.
struct mp4_hevc_fields_s {
    uint8_t profileSpace = 0;
    uint8_t tierFlag = 0;
    uint8_t profileIdc = 0;
    uint32_t profileCompatibility = 0xFFFFFFFF;
    uint64_t constraintIndicator = 0xFFFFFFFFFFFFULL;
    uint8_t levelIdc = 0;
    uint8_t chromaFormat = 1;
    uint8_t bitDepthLumaMinus8 = 0;
    uint8_t bitDepthChromaMinus8 = 0;
    uint8_t numTemporalLayers = 0;
    uint8_t temporalIdNested = 0;
};

class mp4_hevc_store
{
  public:
    static constexpr int kMaxSets = 64;
    static constexpr size_t kPoolSize = 4096;
    static constexpr size_t kMaxRecordSize = 1024;
    static constexpr int kVps = 32, kSps = 33, kPps = 34;

    // Stores a VPS, SPS or PPS, the two NAL header bytes included.
    mp4_store_result store(int nalType, const uint8_t *nal, uint32_t size);

    bool ready() const { return !sets_.empty(); }
    const mp4_hevc_fields_s &fields() const { return fields_; }
    // The hvcC payload; false when it would pass 1,024 bytes.
    bool buildRecord(mp4_byte_buffer &record) const;

  private:
    struct Set {
        int type;
        uint32_t id;
        uint32_t parentId;
        std::vector<uint8_t> bytes;
    };
    void updateFields();

    std::vector<Set> sets_;
    size_t poolUsed_ = 0;
    mp4_hevc_fields_s fields_;
};
