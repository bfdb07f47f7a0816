#pragma once
// Reads the bits of a parameter set: emulation-prevention bytes are removed
// from (at most) the first bytes of the set, then fixed-width fields and
// Exp-Golomb codes are read from them. Reading past the end sets failed().
// Any thread.
#include <cstddef>
#include <cstdint>
#include <vector>

class mp4_rbsp_reader
{
  public:
    // `data` starts behind the NAL unit header; `limit` caps the bytes taken.
    mp4_rbsp_reader(const uint8_t *data, size_t size, size_t limit = 256);

    uint32_t bits(int count);
    uint64_t bits64(int count);
    void skip(int count);
    uint32_t ue();
    bool failed() const { return failed_; }

  private:
    std::vector<uint8_t> rbsp_;
    size_t bitPos_ = 0;
    bool failed_ = false;
};
