/*
 * Checks the byte ring on its own, in one thread: creation sizes, null arguments, and tables of
 * operations. Each table row starts from an empty ring with chosen counters, runs its steps under
 * the ring's lock and mirrors them in a deque that serves as the reference. After each step the
 * return value, both counters and the used and free space must agree with the table and the deque.
 * The counters run on past the ring size and return to zero when a read, skip or reset empties the
 * ring.
 */
#include "ring_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Lets the smart pointer release the ring through its own free function, also when a fatal check
// leaves the test early.
struct RingDeleter {
    void operator()(ring_buffer_s *ring) const { ring_buffer_free(ring); }
};
using RingPtr = std::unique_ptr<ring_buffer_s, RingDeleter>;

struct SizeCase {
    int requested;
    uint32_t expected; // 0: creation refused
};

TEST(RingBufferCreate, RoundsUpToPowerOfTwo)
{
    // Sizes round up to a power of two, with 2 as the minimum: 1000 becomes 1024, and 0x200001
    // becomes 0x400000. A negative size is refused, and so is one above 2^30, whose next power
    // does not fit a positive int.
    const SizeCase cases[] = {{0, 2},
                              {1, 2},
                              {2, 2},
                              {3, 4},
                              {1000, 1024},
                              {3000, 4096},
                              {0x80000, 0x80000},
                              {0x200000, 0x200000},
                              {0x200001, 0x400000},
                              {-1, 0},
                              {(1 << 30) + 1, 0}};
    for (const SizeCase &c : cases) {
        RingPtr ring(ring_buffer_create(c.requested));
        if (c.expected == 0) {
            EXPECT_EQ(ring, nullptr) << c.requested;
            continue;
        }
        ASSERT_NE(ring, nullptr) << c.requested;
        EXPECT_EQ(ring->size, c.expected) << c.requested;
        // The bytes lie at a fixed distance from the ring's own address, so the pointer must match
        // that offset.
        EXPECT_EQ(ring->data, reinterpret_cast<uint8_t *>(ring.get()) + kRingBufferHeaderArea);
        EXPECT_EQ(ring->in, 0u);
        EXPECT_EQ(ring->out, 0u);
        EXPECT_EQ(ring_buffer_space(ring.get()), c.expected);
    }
}

TEST(RingBufferNull, EveryFunctionAcceptsNull)
{
    uint8_t byte = 0;
    EXPECT_EQ(ring_buffer_space(nullptr), 0u);
    EXPECT_EQ(ring_buffer_used(nullptr), 0u);
    EXPECT_EQ(ring_buffer_put(nullptr, &byte, 1), 0u);
    EXPECT_EQ(ring_buffer_get(nullptr, &byte, 1), 0u);
    EXPECT_EQ(ring_buffer_skip(nullptr, 1), 0u);
    ring_buffer_reset(nullptr);
    ring_buffer_lock(nullptr);
    ring_buffer_unlock(nullptr);
    ring_buffer_free(nullptr);

    // On a valid ring, a null buffer or a zero length moves nothing and reports 0.
    RingPtr ring(ring_buffer_create(8));
    EXPECT_EQ(ring_buffer_put(ring.get(), nullptr, 4), 0u);
    EXPECT_EQ(ring_buffer_put(ring.get(), &byte, 0), 0u);
    EXPECT_EQ(ring_buffer_get(ring.get(), nullptr, 4), 0u);
    EXPECT_EQ(ring_buffer_get(ring.get(), &byte, 0), 0u);
}

enum Op { Put, Get, Skip, Reset };

// The counters are not reduced to the ring size; their difference is the number of bytes held. In
// a ring of 8, in 11 and out 4 mean 7 bytes used.
struct Step {
    Op op;
    unsigned len;
    unsigned result; // return value (Reset: ignored)
    uint32_t in;     // counters after the step
    uint32_t out;
};

struct ScenarioCase {
    const char *name;
    int size;
    uint32_t startCounter; // in = out = this before the first step
    std::vector<Step> steps;
};

class RingBufferScenario : public ::testing::TestWithParam<ScenarioCase>
{
};

// Runs the steps against a reference queue of bytes: every byte read must be
// the byte written at that position.
TEST_P(RingBufferScenario, MatchesReference)
{
    const ScenarioCase &c = GetParam();
    RingPtr ring(ring_buffer_create(c.size));
    ASSERT_NE(ring, nullptr);
    // Equal counters mean an empty ring whatever their value, so a row can begin just below 2^32.
    ring->in = ring->out = c.startCounter;
    std::deque<uint8_t> model;
    uint8_t next = 1;
    int index = 0;
    for (const Step &s : c.steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        std::vector<uint8_t> buffer(s.len);
        unsigned result = 0;
        ring_buffer_lock(ring.get());
        switch (s.op) {
        case Put:
            for (auto &b : buffer)
                b = next++;
            result = ring_buffer_put(ring.get(), buffer.data(), s.len);
            // Only the accepted bytes enter the reference. Of 10 bytes offered to an empty ring of
            // 8, the last two are lost and must not be expected later.
            model.insert(model.end(), buffer.begin(), buffer.begin() + result);
            break;
        case Get:
            result = ring_buffer_get(ring.get(), buffer.data(), s.len);
            for (unsigned i = 0; i < result; ++i) {
                ASSERT_EQ(buffer[i], model.front()) << "byte " << i;
                model.pop_front();
            }
            break;
        case Skip:
            result = ring_buffer_skip(ring.get(), s.len);
            model.erase(model.begin(), model.begin() + result);
            break;
        case Reset:
            ring_buffer_reset(ring.get());
            model.clear();
            // Reset returns nothing, so the expected value is copied to let the common check below
            // pass.
            result = s.result;
            break;
        }
        ring_buffer_unlock(ring.get());
        EXPECT_EQ(result, s.result);
        EXPECT_EQ(ring->in, s.in);
        EXPECT_EQ(ring->out, s.out);
        EXPECT_EQ(ring_buffer_used(ring.get()), model.size());
        EXPECT_EQ(ring_buffer_space(ring.get()), ring->size - model.size());
    }
}

// In WrapAroundTheEnd, 6 bytes go in and 4 come out, then 5 more start at position 6: two fill the
// end and three go to the front, leaving in at 11. Reading the 7 held bytes empties the ring and
// zeroes both counters. In CountersOverflow, 0xFFFFFFFC plus 6 wraps to 2, yet the unsigned
// difference is still 6. Reading 5 then wraps out to 1.
INSTANTIATE_TEST_SUITE_P(
    Tables, RingBufferScenario,
    ::testing::Values(
        ScenarioCase{"PutBeyondSpaceCopiesWhatFits", 8, 0, {{Put, 10, 8, 8, 0}, {Put, 1, 0, 8, 0}, {Get, 8, 8, 0, 0}}},
        ScenarioCase{"ExactFit", 8, 0, {{Put, 5, 5, 5, 0}, {Put, 3, 3, 8, 0}, {Get, 3, 3, 8, 3}, {Get, 5, 5, 0, 0}}},
        ScenarioCase{"GetThatEmptiesResetsCounters", 16, 0, {{Put, 3, 3, 3, 0}, {Get, 3, 3, 0, 0}}},
        ScenarioCase{"GetMoreThanUsed", 16, 0, {{Put, 4, 4, 4, 0}, {Get, 10, 4, 0, 0}, {Get, 1, 0, 0, 0}}},
        ScenarioCase{
            "WrapAroundTheEnd", 8, 0, {{Put, 6, 6, 6, 0}, {Get, 4, 4, 6, 4}, {Put, 5, 5, 11, 4}, {Get, 7, 7, 0, 0}}},
        ScenarioCase{"WrapPartialPutAndGet",
                     8,
                     0,
                     {{Put, 7, 7, 7, 0}, {Get, 6, 6, 7, 6}, {Put, 9, 7, 14, 6}, {Get, 3, 3, 14, 9}, {Get, 5, 5, 0, 0}}},
        ScenarioCase{
            "SkipDropsBytes", 8, 0, {{Put, 6, 6, 6, 0}, {Skip, 2, 2, 6, 2}, {Get, 2, 2, 6, 4}, {Skip, 9, 2, 0, 0}}},
        ScenarioCase{
            "ResetEmpties", 8, 0, {{Put, 5, 5, 5, 0}, {Get, 1, 1, 5, 1}, {Reset, 0, 0, 0, 0}, {Put, 8, 8, 8, 0}}},
        // Free-running counters passing 2^32 keep working.
        ScenarioCase{"CountersOverflow",
                     8,
                     0xFFFFFFFCu,
                     {{Put, 6, 6, 2, 0xFFFFFFFCu}, {Get, 5, 5, 2, 1}, {Put, 7, 7, 9, 1}, {Get, 8, 8, 0, 0}}}),
    [](const ::testing::TestParamInfo<ScenarioCase> &info) { return std::string(info.param.name); });

} // namespace
