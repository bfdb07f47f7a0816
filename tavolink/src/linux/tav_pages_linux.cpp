// tav_pages on anonymous private mappings.
#include "tav_pages.h"

#include <atomic>
#include <sys/mman.h>
#include <unistd.h>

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
    void *p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return false;
    data_ = static_cast<uint8_t *>(p);
    size_ = size;
    mapped_ = mapped;
    g_mapped += mapped;
    return true;
}

void tav_pages::release()
{
    if (data_ == nullptr)
        return;
    munmap(data_, mapped_);
    g_mapped -= mapped_;
    data_ = nullptr;
    size_ = mapped_ = 0;
}

size_t tav_pages_mapped_bytes()
{
    return g_mapped.load();
}
