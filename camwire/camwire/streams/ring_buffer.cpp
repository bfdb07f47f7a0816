/*
 * A single-block byte ring whose fill level is the distance between two counters that run on past
 * the ring's size. put and get clamp the length to what ring_buffer_used reports, copy, and only
 * then move a counter, so bytes are not published or freed before their copy is done. get and skip
 * go through advanceOut, which also rewinds both counters once the ring is empty; as that writes
 * the writer's counter too, writers must be held off with the ring's lock. The frame queue moves
 * the counters itself and uses the raw copies for its frames.
 */
#include "ring_buffer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

static_assert(sizeof(ring_buffer_s) <= kRingBufferHeaderArea, "ring header must fit its area");

namespace
{

// Gives 2 for 0 to 2, and 1024 for both 1000 and 1024. A value above 2^31 would shift `size` to 0
// and the loop would never end; the limit in ring_buffer_create rules that out.
uint32_t roundUpToPowerOfTwo(uint32_t value)
{
    uint32_t size = 2;
    while (size < value)
        size <<= 1;
    return size;
}

void advanceOut(ring_buffer_s *ring, uint32_t n)
{
    const uint32_t out = ring->out.load(std::memory_order_relaxed) + n;
    if (out == ring->in.load(std::memory_order_relaxed)) {
        ring->in.store(0, std::memory_order_relaxed);
        ring->out.store(0, std::memory_order_release);
    } else {
        ring->out.store(out, std::memory_order_release);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// PREFETCHW takes a line exclusive; a processor without it may not know the
// instruction, so it is used only where the processor says it has it.
bool processorHasPrefetchW()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) && (ecx & bit_PRFCHW) != 0;
}

// Asked once at start-up, not for each line.
const bool kHasPrefetchW = processorHasPrefetchW();
#endif

void prefetchLineForWrite(const uint8_t *line)
{
#if defined(__x86_64__) || defined(__i386__)
    if (kHasPrefetchW) {
        asm volatile("prefetchw %0" : : "m"(*line));
        return;
    }
#endif
    __builtin_prefetch(line, 1, 3);
}

} // namespace

ring_buffer_s *ring_buffer_create(int size)
{
    if (size < 0 || static_cast<uint32_t>(size) > kRingBufferMaxSize) {
        std::fprintf(stderr, "invalid ring size %d\n", size);
        return nullptr;
    }
    const uint32_t capacity = roundUpToPowerOfTwo(static_cast<uint32_t>(size));
    // Cache-line aligned, so that the counters' lines are the ring's own.
    void *memory = nullptr;
    // The header area is a multiple of 64, so the data area is line aligned too, which the
    // prefetch relies on.
    if (posix_memalign(&memory, 64, kRingBufferHeaderArea + capacity) != 0)
        memory = nullptr;
    auto *block = static_cast<uint8_t *>(memory);
    if (!block) {
        std::fprintf(stderr, "failed to malloc memory\n");
        return nullptr;
    }
    std::memset(block, 0, kRingBufferHeaderArea);
    // The header sits at the start of the block, so ring_buffer_free can pass the ring pointer
    // itself to free().
    auto *ring = new (block) ring_buffer_s;
    ring->data = block + kRingBufferHeaderArea;
    ring->size = capacity;
    ring->in.store(0, std::memory_order_relaxed);
    ring->out.store(0, std::memory_order_relaxed);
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
    ring->~ring_buffer_s();
    std::free(ring);
}

unsigned ring_buffer_space(const ring_buffer_s *ring)
{
    return ring ? ring->size - ring_buffer_used(ring) : 0;
}

unsigned ring_buffer_used(const ring_buffer_s *ring)
{
    if (!ring)
        return 0;
    // `out` comes first: read the other way round, a reader could move `out` past the older `in`
    // and the difference would wrap. Unsigned subtraction stays right when `in` has wrapped: in =
    // 5 and out = 2^32 - 5 give 10.
    const uint32_t out = ring->out.load(std::memory_order_acquire);
    return ring->in.load(std::memory_order_acquire) - out;
}

unsigned ring_buffer_put(ring_buffer_s *ring, const void *src, unsigned len)
{
    if (!ring || !src || len == 0)
        return 0;
    const uint32_t space = ring_buffer_space(ring);
    const uint32_t n = len < space ? len : space;
    const uint32_t in = ring->in.load(std::memory_order_relaxed);
    ring_buffer_copy_in(ring, in, src, n);
    ring->in.store(in + n, std::memory_order_release);
    return n;
}

unsigned ring_buffer_get(ring_buffer_s *ring, void *dst, unsigned len)
{
    if (!ring || !dst || len == 0)
        return 0;
    const uint32_t used = ring_buffer_used(ring);
    const uint32_t n = len < used ? len : used;
    ring_buffer_copy_out(ring, ring->out.load(std::memory_order_relaxed), dst, n);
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

// Needs both sides stopped. StreamFrameQueue::reset also clears its cached copies of the counters,
// which would otherwise no longer match.
void ring_buffer_reset(ring_buffer_s *ring)
{
    if (!ring)
        return;
    ring->in.store(0, std::memory_order_relaxed);
    ring->out.store(0, std::memory_order_release);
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

void ring_buffer_copy_in(ring_buffer_s *ring, uint32_t at, const void *src, uint32_t n)
{
    const uint32_t offset = at & (ring->size - 1);
    // With size 1024, at 1000 and n 56, 24 bytes go to the end and 32 to the start. n must not
    // exceed the size.
    const uint32_t first = n < ring->size - offset ? n : ring->size - offset;
    const auto *bytes = static_cast<const uint8_t *>(src);
    std::memcpy(ring->data + offset, bytes, first);
    if (n > first)
        std::memcpy(ring->data, bytes + first, n - first);
}

void ring_buffer_copy_out(const ring_buffer_s *ring, uint32_t at, void *dst, uint32_t n)
{
    const uint32_t offset = at & (ring->size - 1);
    const uint32_t first = n < ring->size - offset ? n : ring->size - offset;
    auto *bytes = static_cast<uint8_t *>(dst);
    std::memcpy(bytes, ring->data + offset, first);
    if (n > first)
        std::memcpy(bytes + first, ring->data, n - first);
}

void ring_buffer_prefetch_for_write(const ring_buffer_s *ring, uint32_t at, uint32_t n)
{
    constexpr uint32_t kLine = 64;
    if (n == 0)
        return;
    const uint32_t mask = ring->size - 1;
    // From the start of the line holding `at` to the line holding the last
    // byte; the data area is line aligned, so counter lines are memory lines.
    const uint32_t first = at & ~(kLine - 1);
    // For at = 100 and n = 56, first is 64 and span 92, so the lines at 64 and 128 are asked for.
    const uint32_t span = at + n - first;
    for (uint32_t done = 0; done < span; done += kLine)
        prefetchLineForWrite(ring->data + ((first + done) & mask));
}
