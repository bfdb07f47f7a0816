#ifndef CAMWIRE_RING_BUFFER_H
#define CAMWIRE_RING_BUFFER_H
// Byte ring used by the stream frame queues: one block holding a 256-byte
// header area and a power-of-two data area, with one mutex.
//
// `in` and `out` are free-running 32-bit counters: the byte at counter c lives
// at data[c & (size - 1)], the used byte count is in - out.
//
// put, get, space, reset and skip take no lock of their own; callers bracket
// them with ring_buffer_lock / ring_buffer_unlock. Every function accepts a
// null ring and then returns 0 or does nothing.
//
// The frame queues use the ring as a single-producer single-consumer ring:
// the writer (under the mutex, which then only serialises writers) copies at
// `in` and publishes the bytes by advancing `in`; the reader copies at `out`
// and hands the bytes back by advancing `out`. The counters are atomics on
// cache lines of their own, so the two sides never write the same line.

#include <pthread.h>
#include <stdint.h>

#include <atomic>

#include "camwire_global.h"

struct ring_buffer_s {
    uint8_t *data;                         // start of the data area: header address + 256
    uint32_t size;                         // capacity in bytes, a power of two
    alignas(64) std::atomic<uint32_t> in;  // write counter
    alignas(64) std::atomic<uint32_t> out; // read counter
    alignas(64) pthread_mutex_t mutex;
};

// Largest ring the module creates (1 GiB): keeps the counters' arithmetic
// within 32 bits.
constexpr uint32_t kRingBufferMaxSize = 1u << 30;
constexpr unsigned kRingBufferHeaderArea = 256;

// Raises `size` to the next power of two (0 becomes 2). Returns null, with a
// message on standard error, when the block cannot be allocated or the size
// is negative or above kRingBufferMaxSize.
CAMWIRE_EXPORT ring_buffer_s *ring_buffer_create(int size);
CAMWIRE_EXPORT void ring_buffer_free(ring_buffer_s *ring);

CAMWIRE_EXPORT unsigned ring_buffer_space(const ring_buffer_s *ring);
CAMWIRE_EXPORT unsigned ring_buffer_used(const ring_buffer_s *ring);

// Copies min(len, free space) bytes in; returns the count.
CAMWIRE_EXPORT unsigned ring_buffer_put(ring_buffer_s *ring, const void *src, unsigned len);
// Copies min(len, used bytes) bytes out; returns the count. Emptying the ring
// sets both counters back to 0.
CAMWIRE_EXPORT unsigned ring_buffer_get(ring_buffer_s *ring, void *dst, unsigned len);
// Like ring_buffer_get without copying: drops min(len, used bytes) bytes.
CAMWIRE_EXPORT unsigned ring_buffer_skip(ring_buffer_s *ring, unsigned len);
CAMWIRE_EXPORT void ring_buffer_reset(ring_buffer_s *ring);

CAMWIRE_EXPORT void ring_buffer_lock(ring_buffer_s *ring);
CAMWIRE_EXPORT void ring_buffer_unlock(ring_buffer_s *ring);

// Raw copies at a counter position, in two pieces across the end of the data
// area; they neither check nor move a counter. The caller owns the range:
// free space for the writer, published bytes for the reader.
void ring_buffer_copy_in(ring_buffer_s *ring, uint32_t at, const void *src, uint32_t n);
void ring_buffer_copy_out(const ring_buffer_s *ring, uint32_t at, void *dst, uint32_t n);
// Asks the cache for the lines of [at, at + n) in a state fit for writing,
// ahead of the copy that will write them. Only a hint: it changes no byte
// and never faults.
void ring_buffer_prefetch_for_write(const ring_buffer_s *ring, uint32_t at, uint32_t n);

#endif
