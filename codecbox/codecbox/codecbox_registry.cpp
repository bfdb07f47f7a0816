/*
 * Maps codec context addresses to handles in one uthash table per kind, with adding and removing
 * under an exclusive lock and visiting and counting under a shared one. Entries and uthash's own
 * tables are allocated through one replaceable hook and released with std::free. The registry owns
 * its entries but not the handles, so removing an entry leaves the handle alive.
 */
#include "codecbox/codecbox_registry.h"

#define CODECBOX_LOG_TAG "CodecBox"
#include "codecbox/codecbox_log.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>

namespace
{

// Atomic because registries under different locks can allocate at the same time.
std::atomic<CodecboxRegistryAllocator> registryAllocator{nullptr};

void *registryMalloc(std::size_t size)
{
    // Loaded once, so the null test and the call use the same pointer even if another thread swaps
    // it in between.
    CodecboxRegistryAllocator allocator = registryAllocator.load();
    return allocator ? allocator(size) : std::malloc(size);
}

} // namespace

// A failed table allocation must fail the create call, never end the process:
// uthash reports it through uthash_nonfatal_oom instead of exiting.
#define HASH_NONFATAL_OOM 1
#define uthash_malloc(size) registryMalloc(size)
// A replacement allocator must therefore return memory that std::free accepts.
#define uthash_free(ptr, size) std::free(ptr)
// Expands inside HASH_ADD_PTR, so a function that adds entries needs a local named outOfMemory.
#define uthash_nonfatal_oom(element) (outOfMemory = true)
#include <uthash.h>

namespace
{

struct RegistryEntry {
    const void *key;
    void *handle;
    UT_hash_handle hh;
};

struct Registry {
    std::shared_mutex lock;
    RegistryEntry *table = nullptr; // uthash head; freed by uthash with its last entry
};

// Never destroyed: handles may be destroyed by threads that outlive static
// destruction.
Registry &registry(CodecboxRegistryKind kind)
{
    // The array size must match the number of kinds, since the enum value is the index.
    static auto *registries = new Registry[3];
    return registries[static_cast<int>(kind)];
}

RegistryEntry *findEntry(Registry &reg, const void *key)
{
    RegistryEntry *entry = nullptr;
    // Passes the address of key because uthash hashes the pointer's own bytes; the object it
    // points to is not read.
    HASH_FIND_PTR(reg.table, &key, entry);
    return entry;
}

} // namespace

CodecboxRegistryAdd codecbox_registry_add(CodecboxRegistryKind kind, const void *key, void *handle)
{
    Registry &reg = registry(kind);
    std::unique_lock<std::shared_mutex> lock(reg.lock);
    // HASH_ADD_PTR does not detect duplicates. Searching and adding under one exclusive lock keeps
    // keys unique.
    if (findEntry(reg, key)) {
        if (kind == CodecboxRegistryKind::VideoDecoder)
            CODECBOX_LOGE("decoder %p was existed", key);
        else
            CODECBOX_LOGE("audio decoder %p was existed", key);
        return CodecboxRegistryAdd::AlreadyPresent;
    }
    auto *entry = static_cast<RegistryEntry *>(registryMalloc(sizeof(RegistryEntry)));
    if (!entry) {
        CODECBOX_LOGE("registry allocation failed for %p", key);
        return CodecboxRegistryAdd::OutOfMemory;
    }
    *entry = RegistryEntry{};
    entry->key = key;
    entry->handle = handle;
    bool outOfMemory = false;
    // Here key names the struct field, not the parameter.
    HASH_ADD_PTR(reg.table, key, entry);
    // Whatever uthash did on a failed allocation, the entry counts as added
    // only when it can be found again.
    if (outOfMemory && findEntry(reg, key) != entry) {
        std::free(entry);
        CODECBOX_LOGE("registry allocation failed for %p", key);
        return CodecboxRegistryAdd::OutOfMemory;
    }
    return CodecboxRegistryAdd::Added;
}

void codecbox_registry_remove(CodecboxRegistryKind kind, const void *key)
{
    Registry &reg = registry(kind);
    std::unique_lock<std::shared_mutex> lock(reg.lock);
    RegistryEntry *entry = findEntry(reg, key);
    if (!entry)
        return;
    // Unlinking must precede the free, because uthash reads the links stored inside the entry.
    HASH_DEL(reg.table, entry);
    std::free(entry);
}

bool codecbox_registry_visit(CodecboxRegistryKind kind, const void *key, void (*visit)(void *handle, void *context),
                             void *context)
{
    Registry &reg = registry(kind);
    // A removal of this kind waits until the callback returns, so the callback must not add or
    // remove in the same registry, or it deadlocks.
    std::shared_lock<std::shared_mutex> lock(reg.lock);
    RegistryEntry *entry = findEntry(reg, key);
    if (!entry)
        return false;
    // A null visit turns the call into a plain presence test.
    if (visit)
        visit(entry->handle, context);
    return true;
}

std::size_t codecbox_registry_count(CodecboxRegistryKind kind)
{
    Registry &reg = registry(kind);
    std::shared_lock<std::shared_mutex> lock(reg.lock);
    return HASH_COUNT(reg.table);
}

void codecbox_registry_set_allocator(CodecboxRegistryAllocator allocator)
{
    registryAllocator.store(allocator);
}
