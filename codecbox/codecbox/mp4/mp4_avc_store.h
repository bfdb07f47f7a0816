#pragma once
// The H.264 parameter sets of a video track (up to 32 SPS and 255 PPS in
// 4,096 bytes) and the avcC record built from them. Called by the thread
// that writes the MP4 file.
#include <cstdint>
#include <vector>

#include "mp4_byte_buffer.h"

enum class mp4_store_result { Stored, Replaced, Unchanged, Refused };

class mp4_avc_store
{
  public:
    static constexpr int kMaxSps = 32;
    static constexpr int kMaxPps = 255;
    static constexpr size_t kPoolSize = 4096;
    static constexpr size_t kMaxRecordSize = 1024;

    // Stores an SPS (NAL type 7) or PPS (8), the NAL header byte included.
    mp4_store_result storeSps(const uint8_t *nal, uint32_t size);
    mp4_store_result storePps(const uint8_t *nal, uint32_t size);

    bool ready() const { return !sps_.empty() && !pps_.empty(); }
    uint8_t profile() const { return profile_; }
    // The avcC payload; false when the sets do not fit.
    bool buildRecord(mp4_byte_buffer &record) const;

  private:
    struct Set {
        uint32_t id;
        uint32_t spsId;
        std::vector<uint8_t> bytes;
    };
    mp4_store_result store(std::vector<Set> &sets, size_t limit, Set set);

    std::vector<Set> sps_;
    std::vector<Set> pps_;
    size_t poolUsed_ = 0;
    uint8_t profile_ = 0;
    uint8_t compatibility_ = 0;
    uint8_t level_ = 0;
};
