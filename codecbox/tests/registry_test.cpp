// The handle registries: entries keyed by codec context, the duplicate-key
// message, allocation failure that fails the create call instead of ending
// the process, and creation and destruction from several threads at once.

#include "codecbox.h"
#include "codecbox/codecbox_registry.h"
#include "codecbox_log_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{

// The tables belong to the process and not to the fixture, so each test has to remove what it
// added; later tests compare absolute counts.
class CodecboxRegistry : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_EQ(0, codecbox_init()); }
    // Runs even when an ASSERT has ended the test early, so a failing allocator cannot leak into
    // the next test.
    void TearDown() override { codecbox_registry_set_allocator(nullptr); }

    CodecboxLogCapture log_;
};

// Refuses every size, so the first registry allocation after it is set already fails.
void *failingAllocator(std::size_t)
{
    return nullptr;
}

// The context is the caller's int counter, which shows how often the visit called back.
void countVisit(void *handle, void *context)
{
    EXPECT_NE(nullptr, handle);
    ++*static_cast<int *>(context);
}

} // namespace

TEST_F(CodecboxRegistry, EntriesAreFoundByKeyUntilRemoved)
{
    // Only the addresses matter: two array elements give two different keys, and their values are
    // not used.
    int keys[2] = {};
    int handles[2] = {};
    const auto kind = CodecboxRegistryKind::AudioDecoder;
    // Counting from the current state keeps this test independent of entries that are already
    // there.
    const std::size_t before = codecbox_registry_count(kind);
    ASSERT_EQ(CodecboxRegistryAdd::Added, codecbox_registry_add(kind, &keys[0], &handles[0]));
    ASSERT_EQ(CodecboxRegistryAdd::Added, codecbox_registry_add(kind, &keys[1], &handles[1]));
    EXPECT_EQ(before + 2, codecbox_registry_count(kind));
    int visits = 0;
    EXPECT_TRUE(codecbox_registry_visit(kind, &keys[1], countVisit, &visits));
    EXPECT_EQ(1, visits);
    // The kinds are separate tables.
    EXPECT_FALSE(codecbox_registry_visit(CodecboxRegistryKind::VideoDecoder, &keys[1], countVisit, &visits));
    codecbox_registry_remove(kind, &keys[1]);
    codecbox_registry_remove(kind, &keys[1]); // a second removal does nothing
    EXPECT_FALSE(codecbox_registry_visit(kind, &keys[1], countVisit, &visits));
    codecbox_registry_remove(kind, &keys[0]);
    EXPECT_EQ(before, codecbox_registry_count(kind));
}

// One key is used in turn with all kinds, which works because it is removed at the end of each
// round.
TEST_F(CodecboxRegistry, DuplicateKeyIsRefusedWithItsMessage)
{
    struct Case {
        CodecboxRegistryKind kind;
        const char *pattern;
    };
    const Case cases[] = {
        {CodecboxRegistryKind::VideoDecoder, "decoder %p was existed"},
        {CodecboxRegistryKind::AudioDecoder, "audio decoder %p was existed"},
        {CodecboxRegistryKind::AudioEncoder, "audio decoder %p was existed"},
    };
    int key = 0;
    int first = 0;
    int second = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        // Drops the lines of the setup and of the previous round, since exactly one line is
        // expected below.
        log_.clear();
        ASSERT_EQ(CodecboxRegistryAdd::Added, codecbox_registry_add(c.kind, &key, &first));
        EXPECT_EQ(CodecboxRegistryAdd::AlreadyPresent, codecbox_registry_add(c.kind, &key, &second));
        char expected[128];
        // Formatting the key with %p here as well gives the same pointer text as the log on every
        // platform.
        std::snprintf(expected, sizeof expected, c.pattern, static_cast<void *>(&key));
        const auto lines = log_.lines();
        ASSERT_EQ(1u, lines.size());
        // The message must follow the closing bracket of the prefix directly and end the line.
        EXPECT_NE(std::string::npos, lines[0].find(std::string(") ") + expected + "\n")) << lines[0];
        EXPECT_EQ(0u, lines[0].find("[ERROR] [CodecBox]"));
        codecbox_registry_remove(c.kind, &key);
    }
}

// A failed allocation must come back as a null handle from each of the three create calls, with
// one log line each and no entry left behind.
TEST_F(CodecboxRegistry, AllocationFailureFailsTheCreateCall)
{
    const _tag_vdec_param_s video{CODEC_TYPE_H265, 64, 64, "none"};
    const _tag_adec_param_s adec{CODEC_TYPE_G711A, 8000, 16, 1};
    const _tag_aenc_param_s aenc{CODEC_TYPE_G711U, 8000, 16, 2};
    codecbox_registry_set_allocator(failingAllocator);
    EXPECT_EQ(nullptr, codecbox_create_video_decoder(&video));
    EXPECT_EQ(nullptr, codecbox_create_audio_decoder(&adec));
    EXPECT_EQ(nullptr, codecbox_create_audio_encoder(&aenc));
    EXPECT_EQ(3, log_.count("registry allocation failed"));
    EXPECT_EQ(0u, codecbox_registry_count(CodecboxRegistryKind::VideoDecoder));

    // Null brings back the default allocator. The same parameters now succeed, which shows that
    // the allocator alone caused the refusal above.
    codecbox_registry_set_allocator(nullptr);
    codecbox_vdec_t *decoder = codecbox_create_video_decoder(&video);
    ASSERT_NE(nullptr, decoder);
    EXPECT_EQ(1u, codecbox_registry_count(CodecboxRegistryKind::VideoDecoder));
    EXPECT_EQ(0, codecbox_destroy_video_decoder(decoder));
    EXPECT_EQ(0u, codecbox_registry_count(CodecboxRegistryKind::VideoDecoder));
}

// Four threads do 40 rounds each, so 480 handles are made and destroyed while other threads use
// the same tables.
TEST_F(CodecboxRegistry, HandlesComeAndGoOnSeveralThreads)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 40;
    // The threads count failures instead of asserting: an ASSERT would leave the lambda at once
    // and skip the destroy calls.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing it.
        threads.emplace_back([&failures, t] {
            for (int round = 0; round < kRounds; ++round) {
                const _tag_vdec_param_s video{t % 2 ? CODEC_TYPE_H264 : CODEC_TYPE_H265, 64, 64, "none"};
                const _tag_adec_param_s adec{CODEC_TYPE_G711A, 8000, 16, 1};
                const _tag_aenc_param_s aenc{CODEC_TYPE_G711U, 8000, 16, 1};
                codecbox_vdec_t *v = codecbox_create_video_decoder(&video);
                codecbox_adec_t *d = codecbox_create_audio_decoder(&adec);
                codecbox_aenc_t *e = codecbox_create_audio_encoder(&aenc);
                uint8_t pcm[640] = {};
                _tag_audio_frame_s out{};
                // The encoder is called only if all three handles exist, as the checks before it
                // stop the evaluation.
                if (!v || !d || !e || codecbox_encoder_audio_frame(e, pcm, sizeof pcm, 0, &out) != 0)
                    ++failures;
                // Each handle is destroyed on its own, so a round that failed halfway still leaves
                // no entry for the counts below.
                if (v)
                    codecbox_destroy_video_decoder(v);
                if (d)
                    codecbox_destroy_audio_decoder(d);
                if (e)
                    codecbox_destroy_audio_encoder(e);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(0u, codecbox_registry_count(CodecboxRegistryKind::VideoDecoder));
    EXPECT_EQ(0u, codecbox_registry_count(CodecboxRegistryKind::AudioDecoder));
    EXPECT_EQ(0u, codecbox_registry_count(CodecboxRegistryKind::AudioEncoder));
    // An entry that outlived its codec context could meet a new context at the same address on
    // another thread, and the add would report a duplicate. No such line may appear.
    EXPECT_EQ(0, log_.count("was existed"));
}
