#pragma once
// A byte buffer in whole pages mapped for it alone, for the large per-session
// buffers (send ring, receive buffer). Taken from and given back to the system
// directly, never through malloc: sessions are made on one thread and ended on
// another, and malloc would keep such megabyte blocks in whichever thread's
// arena they came from once its adaptive mapping threshold has grown past
// them, so every mass reconnect of a large fleet left the process bigger.
// The pages start zero and count in the resident size only once touched.
#include <cstddef>
#include <cstdint>

class tav_pages
{
  public:
    tav_pages() = default;
    ~tav_pages() { release(); }
    tav_pages(const tav_pages &) = delete;
    tav_pages &operator=(const tav_pages &) = delete;

    // Maps at least `size` zero bytes (size > 0), releasing what was held
    // before. False, holding nothing, when the system refuses.
    bool allocate(size_t size);
    void release();

    uint8_t *data() const { return data_; }
    size_t size() const { return size_; }
    uint8_t &operator[](size_t i) const { return data_[i]; }

  private:
    uint8_t *data_ = nullptr;
    size_t size_ = 0;   // as asked for
    size_t mapped_ = 0; // whole pages
};

// Bytes held by every tav_pages of the process (whole pages): a diagnostic,
// and the figure that shows ended sessions gave their buffers back.
size_t tav_pages_mapped_bytes();
