// The page buffer of the large session buffers: zero pages of its own, given
// back to the system on release.
#include "tav_pages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace
{

size_t page()
{
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// True while the page holding `p` is mapped in this process.
bool mapped(const void *p)
{
    auto addr = reinterpret_cast<uintptr_t>(p) & ~(page() - 1);
    unsigned char state = 0;
    return mincore(reinterpret_cast<void *>(addr), page(), &state) == 0;
}

} // namespace

TEST(TavPages, HoldsZeroWholePagesUntilReleased)
{
    const size_t cases[] = {1, page() - 1, page(), page() + 1, (size_t{1} << 20) + 1};
    for (size_t size : cases) {
        SCOPED_TRACE(size);
        const size_t before = tav_pages_mapped_bytes();
        const size_t whole = (size + page() - 1) / page() * page();
        uint8_t *data = nullptr;
        bool mappedAfter = true;
        {
            tav_pages pages;
            ASSERT_TRUE(pages.allocate(size));
            data = pages.data();
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(pages.size(), size);
            EXPECT_EQ(tav_pages_mapped_bytes(), before + whole);
            EXPECT_EQ(pages[0], 0);
            EXPECT_EQ(pages[size - 1], 0);
            pages[size - 1] = 0x5a;
            EXPECT_EQ(data[size - 1], 0x5a);
            EXPECT_TRUE(mapped(data));
            pages.release();
            // Read at once: nothing else here maps memory in between.
            mappedAfter = mapped(data);
            EXPECT_EQ(pages.data(), nullptr);
            EXPECT_EQ(pages.size(), 0u);
        }
        EXPECT_FALSE(mappedAfter) << "the pages went back to the system";
        EXPECT_EQ(tav_pages_mapped_bytes(), before);
    }
}

TEST(TavPages, RefusalsHoldNothing)
{
    const size_t before = tav_pages_mapped_bytes();
    tav_pages pages;
    EXPECT_FALSE(pages.allocate(0));
    EXPECT_EQ(pages.data(), nullptr);
    EXPECT_EQ(pages.size(), 0u);
    EXPECT_FALSE(pages.allocate(SIZE_MAX));
    EXPECT_FALSE(pages.allocate(SIZE_MAX / 2)) << "more than the address space can map";
    EXPECT_EQ(pages.data(), nullptr);
    EXPECT_EQ(tav_pages_mapped_bytes(), before);

    ASSERT_TRUE(pages.allocate(100));
    EXPECT_FALSE(pages.allocate(0)) << "a refused allocate still lets go of the old pages";
    EXPECT_EQ(pages.data(), nullptr);
    EXPECT_EQ(tav_pages_mapped_bytes(), before);
}

TEST(TavPages, AllocateAgainReplacesThePages)
{
    const size_t before = tav_pages_mapped_bytes();
    tav_pages pages;
    ASSERT_TRUE(pages.allocate(3 * page()));
    ASSERT_TRUE(pages.allocate(page()));
    EXPECT_EQ(tav_pages_mapped_bytes(), before + page()) << "the old pages went back";
    pages.release();
    pages.release();
    EXPECT_EQ(tav_pages_mapped_bytes(), before);
    {
        tav_pages scoped;
        ASSERT_TRUE(scoped.allocate(page()));
    }
    EXPECT_EQ(tav_pages_mapped_bytes(), before) << "the destructor gives the pages back";
}

// These buffers hold what cameras send: an access past the end must fault,
// not read or overwrite the next mapping. Whole pages end at a guard page;
// under AddressSanitizer the rest of a part-used page is marked as well.
TEST(TavPagesDeathTest, AccessPastTheEndFaults)
{
    // ctest runs each test in a process of its own: no other thread is about.
    GTEST_FLAG_SET(death_test_style, "fast");
    std::vector<size_t> sizes = {page(), 2 * page()};
#if defined(__SANITIZE_ADDRESS__)
    sizes.push_back(100);
    sizes.push_back(page() + 1);
#endif
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        tav_pages pages;
        ASSERT_TRUE(pages.allocate(size));
        volatile uint8_t *data = pages.data();
        EXPECT_DEATH(data[size] = 1, "");
        data[size - 1] = 1; // the last byte is the buffer's own
    }
}
