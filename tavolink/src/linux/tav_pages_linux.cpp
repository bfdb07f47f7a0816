// tav_pages on anonymous private mappings.
#include "tav_pages.h"

#include <atomic>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define TAV_PAGES_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAV_PAGES_ASAN 1
#endif
#endif
#ifdef TAV_PAGES_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace
{

std::atomic<size_t> g_mapped{0};

size_t pageSize()
{
    static const size_t size = [] {
        const long value = sysconf(_SC_PAGESIZE);
        return value > 0 ? static_cast<size_t>(value) : size_t{4096};
    }();
    return size;
}

} // namespace

bool tav_pages::allocate(size_t size)
{
    release();
    if (size == 0)
        return false;
    const size_t page = pageSize();
    if (size > SIZE_MAX - page)
        return false;
    const size_t mapped = (size + page - 1) / page * page;
    if (mapped > SIZE_MAX - page)
        return false;
    // One inaccessible page after the buffer, so that a read or write past
    // its end faults instead of landing in whatever is mapped next (these
    // buffers hold what cameras send). It is address space only, no memory.
    void *p = mmap(nullptr, mapped + page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return false;
    if (mprotect(p, mapped, PROT_READ | PROT_WRITE) != 0) {
        munmap(p, mapped + page);
        return false;
    }
    data_ = static_cast<uint8_t *>(p);
#ifdef TAV_PAGES_ASAN
    // The sanitizer sees mapped memory as valid: mark the rest of the last
    // page so that an access just past the end is reported as it is for the
    // heap.
    ASAN_POISON_MEMORY_REGION(data_ + size, mapped - size);
#endif
    size_ = size;
    mapped_ = mapped;
    g_mapped += mapped;
    return true;
}

void tav_pages::release()
{
    if (data_ == nullptr)
        return;
#ifdef TAV_PAGES_ASAN
    // The next mapping at this address must not inherit the marks.
    ASAN_UNPOISON_MEMORY_REGION(data_ + size_, mapped_ - size_);
#endif
    munmap(data_, mapped_ + pageSize());
    g_mapped -= mapped_;
    data_ = nullptr;
    size_ = mapped_ = 0;
}

size_t tav_pages_mapped_bytes()
{
    return g_mapped.load();
}
