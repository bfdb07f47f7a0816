#pragma once
// Big-endian byte building for boxes and decoder configuration records. A
// box is opened with its type and closed once its content is in, which
// fills in its size. Used by the thread that writes one MP4 file.
#include <cstddef>
#include <cstdint>
#include <vector>

class mp4_byte_buffer
{
  public:
    void put8(uint32_t value) { bytes_.push_back(static_cast<uint8_t>(value)); }
    void put16(uint32_t value);
    void put24(uint32_t value);
    void put32(uint32_t value);
    void put64(uint64_t value);
    void putFourcc(const char *fourcc);
    void putBytes(const void *data, size_t size);
    void putZeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }

    // Opens a box and returns its start; endBox() writes the size there.
    size_t beginBox(const char *type);
    size_t beginFullBox(const char *type, uint8_t version, uint32_t flags);
    void endBox(size_t start);
    // Replaces bytes already put, e.g. a count known only at the end.
    void overwrite(size_t at, const void *data, size_t size);

    const uint8_t *data() const { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }
    void clear() { bytes_.clear(); }

  private:
    std::vector<uint8_t> bytes_;
};
