#include "ring_buffer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

static_assert(sizeof(ring_buffer_s) <= kRingBufferHeaderArea, "ring header must fit its area");

namespace
{

uint32_t roundUpToPowerOfTwo(uint32_t value)
{
    uint32_t size = 2;
    while (size < value)
        size <<= 1;
    return size;
}

// Copies `n` bytes between the ring at counter `at` and `buffer`, in two
// pieces when the range reaches the end of the data area.
void copyOut(const ring_buffer_s *ring, uint32_t at, uint8_t *buffer, uint32_t n)
{
    const uint32_t offset = at & (ring->size - 1);
    const uint32_t first = n < ring->size - offset ? n : ring->size - offset;
    std::memcpy(buffer, ring->data + offset, first);
    std::memcpy(buffer + first, ring->data, n - first);
}

void copyIn(ring_buffer_s *ring, uint32_t at, const uint8_t *buffer, uint32_t n)
{
    const uint32_t offset = at & (ring->size - 1);
    const uint32_t first = n < ring->size - offset ? n : ring->size - offset;
    std::memcpy(ring->data + offset, buffer, first);
    std::memcpy(ring->data, buffer + first, n - first);
}

void advanceOut(ring_buffer_s *ring, uint32_t n)
{
    ring->out += n;
    if (ring->out == ring->in) {
        ring->in = 0;
        ring->out = 0;
    }
}

} // namespace

ring_buffer_s *ring_buffer_create(int size)
{
    if (size < 0 || static_cast<uint32_t>(size) > kRingBufferMaxSize) {
        std::fprintf(stderr, "invalid ring size %d\n", size);
        return nullptr;
    }
    const uint32_t capacity = roundUpToPowerOfTwo(static_cast<uint32_t>(size));
    auto *block = static_cast<uint8_t *>(std::malloc(kRingBufferHeaderArea + capacity));
    if (!block) {
        std::fprintf(stderr, "failed to malloc memory\n");
        return nullptr;
    }
    std::memset(block, 0, kRingBufferHeaderArea);
    auto *ring = reinterpret_cast<ring_buffer_s *>(block);
    ring->data = block + kRingBufferHeaderArea;
    ring->size = capacity;
    ring->in = 0;
    ring->out = 0;
    if (pthread_mutex_init(&ring->mutex, nullptr) != 0) {
        std::fprintf(stderr, "failed to create ring mutex\n");
        std::free(block);
        return nullptr;
    }
    return ring;
}

void ring_buffer_free(ring_buffer_s *ring)
{
    if (!ring)
        return;
    pthread_mutex_destroy(&ring->mutex);
    std::free(ring);
}

unsigned ring_buffer_space(const ring_buffer_s *ring)
{
    return ring ? ring->size - (ring->in - ring->out) : 0;
}

unsigned ring_buffer_used(const ring_buffer_s *ring)
{
    return ring ? ring->in - ring->out : 0;
}

unsigned ring_buffer_put(ring_buffer_s *ring, const void *src, unsigned len)
{
    if (!ring || !src || len == 0)
        return 0;
    const uint32_t space = ring_buffer_space(ring);
    const uint32_t n = len < space ? len : space;
    copyIn(ring, ring->in, static_cast<const uint8_t *>(src), n);
    ring->in += n;
    return n;
}

unsigned ring_buffer_get(ring_buffer_s *ring, void *dst, unsigned len)
{
    if (!ring || !dst || len == 0)
        return 0;
    const uint32_t used = ring_buffer_used(ring);
    const uint32_t n = len < used ? len : used;
    copyOut(ring, ring->out, static_cast<uint8_t *>(dst), n);
    advanceOut(ring, n);
    return n;
}

unsigned ring_buffer_skip(ring_buffer_s *ring, unsigned len)
{
    if (!ring || len == 0)
        return 0;
    const uint32_t used = ring_buffer_used(ring);
    const uint32_t n = len < used ? len : used;
    advanceOut(ring, n);
    return n;
}

void ring_buffer_reset(ring_buffer_s *ring)
{
    if (!ring)
        return;
    ring->in = 0;
    ring->out = 0;
}

void ring_buffer_lock(ring_buffer_s *ring)
{
    if (ring)
        pthread_mutex_lock(&ring->mutex);
}

void ring_buffer_unlock(ring_buffer_s *ring)
{
    if (ring)
        pthread_mutex_unlock(&ring->mutex);
}
