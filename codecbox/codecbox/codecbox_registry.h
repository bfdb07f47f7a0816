#pragma once
// The three process-wide handle registries (video decoders, audio decoders,
// audio encoders), keyed by the address of a handle's FFmpeg codec context,
// each a hash table under its own read-write lock. Any thread; a visit runs
// its callback under the read lock.

#include <cstddef>

enum class CodecboxRegistryKind { VideoDecoder = 0, AudioDecoder = 1, AudioEncoder = 2 };

enum class CodecboxRegistryAdd {
    Added,
    AlreadyPresent, // logged; the handle was not entered
    OutOfMemory     // logged; the handle was not entered
};

CodecboxRegistryAdd codecbox_registry_add(CodecboxRegistryKind kind, const void *key, void *handle);
// Removing a key that is not present does nothing.
void codecbox_registry_remove(CodecboxRegistryKind kind, const void *key);

// Calls visit(handle, context) under the read lock when key is present.
// Returns whether it was.
bool codecbox_registry_visit(CodecboxRegistryKind kind, const void *key, void (*visit)(void *handle, void *context),
                             void *context);

std::size_t codecbox_registry_count(CodecboxRegistryKind kind);

// Tests make the registry's allocations fail with this; nullptr restores malloc.
using CodecboxRegistryAllocator = void *(*)(std::size_t size);
void codecbox_registry_set_allocator(CodecboxRegistryAllocator allocator);
