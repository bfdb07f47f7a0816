// Message format: checks, building, media frame records, the log writer, the
// password digest and the send-ring arithmetic. No network.
#include "tav_log.h"
#include "tav_msg.h"
#include "tavo_sdk.h"
#include "tavo_test_support.h"
#include "tcp_ring.h"
#include "utl_encrypt.h"

#include <cstring>
#include <vector>

using namespace tavo_test;

namespace
{

// Builds a buffer of totalLen bytes whose header may lie: flag and bodyLen are stored as given,
// whatever the real size. The flag is set after tav_msg_build_header, which would otherwise decide
// it. The copy is cut to totalLen, so a buffer shorter than a header is not overrun.
std::vector<uint8_t> message(uint16_t flag, uint32_t bodyLen, size_t totalLen, uint16_t id = 0x3485)
{
    std::vector<uint8_t> m(totalLen, 0);
    tav_msg_header_s h;
    tav_msg_build_header(&h, tav_msg_class(id), tav_msg_sub_id(id), 0, 0, bodyLen);
    h.flag = flag;
    std::memcpy(m.data(), &h, std::min(totalLen, sizeof(h)));
    return m;
}

// totalLen is the length told to the checker, which need not be the size of the buffer behind it.
// logText is a part of the expected line, not the whole of it.
struct CheckCase {
    const char *name;
    uint16_t flag;
    uint32_t bodyLen;
    int totalLen;
    bool nullBuffer;
    bool valid;
    const char *logText; // expected line, empty when valid
};

} // namespace

TEST(TavoMessageCheck, TableOfCases)
{
    // A message is valid when the flag is 0xFFE8 and 40 plus bodyLen equals the total, as in 40 +
    // 5 = 45. The length rows miss that by one on either side. 0xFFFFFFF0 appears as -16 in the
    // log because the line prints the field as a signed number.
    const CheckCase cases[] = {
        {"header only", 0xFFE8, 0, 40, false, true, ""},
        {"with body", 0xFFE8, 5, 45, false, true, ""},
        {"null buffer", 0xFFE8, 0, 40, true, false, "invalid msg (nil)-40"},
        {"39 bytes", 0xFFE8, 0, 39, false, false, "-39"},
        {"bad flag", 0xE8FF, 0, 40, false, false, "invalid msg flag e8ff"},
        {"body one short", 0xFFE8, 6, 45, false, false, "invalid msg length 40, 6, 45"},
        {"body one long", 0xFFE8, 4, 45, false, false, "invalid msg length 40, 4, 45"},
        {"huge body_len", 0xFFE8, 0xFFFFFFF0u, 40, false, false, "invalid msg length 40, -16, 40"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // The buffer has at least 40 bytes even in the 39-byte row, so that row is refused for the
        // length passed in and not for a damaged header.
        std::vector<uint8_t> m = message(c.flag, c.bodyLen, static_cast<size_t>(c.totalLen < 40 ? 40 : c.totalLen));
        const int rc = _check_msg_valid(c.nullBuffer ? nullptr : m.data(), c.totalLen);
        EXPECT_EQ(rc, c.valid ? 0 : -1);
        if (c.valid) {
            EXPECT_TRUE(log.lines().empty());
        } else {
            // Exactly one line per refusal: the first check that fails ends the work.
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_NE(log.lines()[0].find(c.logText), std::string::npos) << log.lines()[0];
            EXPECT_NE(log.lines()[0].find("[ERROR] [TAVO]"), std::string::npos);
        }
    }
}

TEST(TavoMessageCheck, ShortMessageLogsPointerAndLength)
{
    LogCapture log;
    uint8_t buf[39] = {};
    EXPECT_EQ(_check_msg_valid(buf, 39), -1);
    char expected[64];
    // The pointer text is made with the same %p, since its value changes from run to run.
    std::snprintf(expected, sizeof(expected), "invalid msg %p-%d", static_cast<void *>(buf), 39);
    EXPECT_TRUE(log.contains(expected));
}

TEST(TavoMessageBuild, HeaderBytesOnTheWire)
{
    const char body[] = "{\"a\":1}";
    uint8_t out[64];
    // The 0xAA fill shows that the builder writes the zero bytes of the header as well, instead of
    // relying on a cleared buffer.
    memset(out, 0xAA, sizeof(out));
    const int len = tav_msg_build(out, sizeof(out), 0x34, 0x85, 0x01020304, 0x1122334455667788ull, body, sizeof(body));
    ASSERT_EQ(len, 40 + static_cast<int>(sizeof(body)));
    // Numbers go out low byte first: the sub id 0x85 at offset 16 comes before the class 0x34, the
    // 32-bit value starts at offset 20 and the 64-bit one at 24. The body length at offset 36 is
    // 8, because sizeof(body) counts the NUL after 7 characters.
    const uint8_t expected[40] = {0xE8, 0xFF, 1,    0,    0, 0, 0,    0,    0,    0,    0,    0,    0,    0,
                                  0,    0,    0x85, 0x34, 0, 0, 0x04, 0x03, 0x02, 0x01, 0x88, 0x77, 0x66, 0x55,
                                  0x44, 0x33, 0x22, 0x11, 0, 0, 0,    0,    8,    0,    0,    0};
    EXPECT_EQ(0, memcmp(out, expected, 40));
    EXPECT_EQ(0, memcmp(out + 40, body, sizeof(body)));
    EXPECT_EQ(_check_msg_valid(out, len), 0);
    // The message needs 40 + 8 = 48 bytes, so 47 is the largest size that must be refused.
    EXPECT_EQ(tav_msg_build(out, 47, 0x34, 0x85, 0, 0, body, sizeof(body)), -1) << "does not fit";
    EXPECT_EQ(tav_msg_build(out, sizeof(out), 0x34, 0x85, 0, 0, nullptr, 3), -1) << "missing body";
}

namespace
{

// Builds a video body of bodyLen bytes with head and payload lengths that need not add up to it.
// Bytes after the sub-header stay 0x5A.
std::vector<uint8_t> videoBody(uint32_t headLen, uint32_t payloadLen, size_t bodyLen)
{
    std::vector<uint8_t> b(bodyLen, 0x5A);
    if (bodyLen >= sizeof(tav_video_subheader_s)) {
        tav_video_subheader_s s{headLen, 1, 1920, 1080, 7, 8, 0, payloadLen, 9, 0x0102030405060708ull};
        memcpy(b.data(), &s, sizeof(s));
    } else if (bodyLen > 0) {
        // Whatever fits of a sub-header that claims a valid split.
        uint32_t fields[2] = {0, static_cast<uint32_t>(bodyLen)};
        memcpy(b.data(), fields, std::min(bodyLen, sizeof(fields)));
    }
    return b;
}

// A split is accepted when head and payload lengths add up exactly to the body and the sub-header
// fits in it. A head longer than 32 bytes is allowed.
struct MediaCase {
    const char *name;
    uint32_t headLen;
    uint32_t payloadLen;
    size_t bodyLen;
    bool accepted;
};

} // namespace

TEST(TavoMediaFrame, VideoTableOfCases)
{
    // Two rows aim at 32-bit overflow. 200 + (0xFFFFFFFF - 199 + 132) and 0xFFFFFF00 + (0x100 +
    // 132) both wrap round to 132, the real body size. Comparing the plain sum would accept them,
    // so the head length must also be checked against the body.
    const MediaCase cases[] = {
        {"exact", 32, 100, 132, true},
        {"longer head", 40, 92, 132, true},
        {"empty payload", 32, 0, 32, true},
        {"one byte short", 32, 99, 132, false},
        {"one byte over", 32, 101, 132, false},
        {"head past the body", 200, 0xFFFFFFFFu - 199 + 132, 132, false},
        {"head_len beyond body, sum wraps", 0xFFFFFF00u, 0x100u + 132, 132, false},
        {"body shorter than sub-header", 0, 20, 20, false},
        {"empty body", 0, 0, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> body = videoBody(c.headLen, c.payloadLen, c.bodyLen);
        tav_video_frame_s f{};
        // data() of an empty vector may be null. Passing the address of an empty literal makes the
        // zero length the thing under test.
        const bool ok = tav_msg_video_frame(body.empty() ? reinterpret_cast<const uint8_t *>("") : body.data(),
                                            static_cast<uint32_t>(body.size()), &f);
        EXPECT_EQ(ok, c.accepted);
        if (ok) {
            // The frame points into the body and copies nothing, so body must outlive f. With a
            // head of 40 the data starts at byte 40, not straight after the sub-header.
            EXPECT_EQ(f.data, body.data() + c.headLen);
            EXPECT_EQ(f.len, c.payloadLen);
            EXPECT_EQ(f.codec, 1u);
            EXPECT_EQ(f.width, 1920u);
            EXPECT_EQ(f.height, 1080u);
            EXPECT_EQ(f.info1, 7u);
            EXPECT_EQ(f.info2, 8u);
            EXPECT_EQ(f.frame_type, 0u);
            EXPECT_EQ(f.info3, 9u);
            EXPECT_EQ(f.timestamp, 0x0102030405060708ull);
        }
    }
}

TEST(TavoMediaFrame, AudioTableOfCases)
{
    // The third row has a head one byte longer than the body and no payload, so it is refused on
    // the head alone. The last body is one byte short of a 32-byte sub-header.
    const MediaCase cases[] = {
        {"exact", 32, 160, 192, true},
        {"one byte short", 32, 159, 192, false},
        {"head past the body", 193, 0, 192, false},
        {"body shorter than sub-header", 0, 31, 31, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> body(c.bodyLen, 0xD5);
        // A shorter body cannot hold the sub-header, so it keeps its 0xD5 fill.
        if (c.bodyLen >= 32) {
            tav_audio_subheader_s s{c.headLen, 4, 8000, 1, c.payloadLen, 77, 12345};
            memcpy(body.data(), &s, sizeof(s));
        }
        tav_audio_frame_s f{};
        const bool ok = tav_msg_audio_frame(body.data(), static_cast<uint32_t>(body.size()), &f);
        EXPECT_EQ(ok, c.accepted);
        if (ok) {
            EXPECT_EQ(f.data, body.data() + 32);
            EXPECT_EQ(f.len, c.payloadLen);
            EXPECT_EQ(f.codec, 4u);
            EXPECT_EQ(f.sample_rate, 8000u);
            EXPECT_EQ(f.sample_width, 1u);
            EXPECT_EQ(f.info3, 77u);
            EXPECT_EQ(f.timestamp, 12345u);
        }
    }
}

TEST(TavoLogWriter, LineLayoutLevelsAndCut)
{
    LogCapture log;
    tav_log_write(TAV_LOG_WARN, "TC", "C:\\src\\tcp_client.c", "fn", 42, "value %d", 7);
    tav_log_write(TAV_LOG_ASSERT, "X", "/a/b/c.cpp", "g", 1, "a");
    // Level 9 is written as VERBOSE instead of being dropped.
    tav_log_write(9, "X", "c.cpp", "g", 1, "b");
    std::string longText(5000, 'z');
    tav_log_write(TAV_LOG_INFO, "X", "c.cpp", "g", 1, "%s", longText.c_str());
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 4u);
    // "[WARN] [TC] [YYYY-MM-DD hh:mm:ss] (tcp_client.c fn:42) value 7\n"
    EXPECT_EQ(lines[0].substr(0, 12), "[WARN] [TC] ");
    // Only the size is compared, because the time differs per run while its width is fixed.
    EXPECT_EQ(lines[0].size(), std::string("[WARN] [TC] [2026-01-01 00:00:00] (tcp_client.c fn:42) value 7\n").size());
    EXPECT_NE(lines[0].find("] (tcp_client.c fn:42) value 7\n"), std::string::npos);
    EXPECT_EQ(lines[1].rfind("[ASSERT] [X] [", 0), 0u);
    EXPECT_NE(lines[1].find("(c.cpp g:1) a\n"), std::string::npos);
    EXPECT_EQ(lines[2].rfind("[VERBOSE] [X] [", 0), 0u);
    // Of 5000 characters exactly 4095 are kept and the newline still follows. The first check
    // proves at least that many, the second that there are no more.
    EXPECT_NE(lines[3].find(std::string(4095, 'z') + "\n"), std::string::npos);
    EXPECT_EQ(lines[3].find(std::string(4096, 'z')), std::string::npos);
}

// Expected digests were worked out outside this code base, with python3's
// hashlib at authoring time: MD5(A|B|MD5(in)[|C|MD5(key)|D|MD5("%x"%ver)]|E)
// with the labels "Qv7#k" "m2Rz" "x9Lp" "T4wn" "j8e", folded 2 bytes per char
// ((h[2i]+h[2i+1]) % 62 -> 0-9A-Za-z).
TEST(TavoPasswordDigest, KnownValues)
{
    // "secret" appears without a key and with one key under versions 1 and 2, giving three
    // different digests, so both key and version matter.
    struct Case {
        const char *input;
        const char *key;
        int version;
        const char *expected;
    } cases[] = {
        {"admin", nullptr, 1, "MJbVzuju"},
        {"secret", nullptr, 1, "0gv61nAb"},
        {"00012345", nullptr, 1, "B94rXt3B"},
        {"n0nce", "AbCd1234", 2, "g5EpWrV6"},
        {"secret", "Zz09Yy18", 2, "RQ2dB1vA"},
        {"secret", "Zz09Yy18", 1, "pWPxkPgO"},
        {"pppppppppppppppppppppppppppppppp", nullptr, 1, "iG4IiDV5"},
        {"x", "k", 26, "07jdt1CX"}, // version text is lower-case hex: "1a"
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        char out[16];
        // The Q fill makes any byte the function leaves alone show up in the loop over bytes 8 to
        // 15.
        memset(out, 'Q', sizeof(out));
        ASSERT_EQ(utl_encrypt_pwd(c.input, c.key, c.version, out, sizeof(out)), 0);
        EXPECT_STREQ(out, c.expected);
        for (size_t i = 8; i < sizeof(out); ++i)
            EXPECT_EQ(out[i], '\0') << "output cleared over its whole size";
    }
}

TEST(TavoPasswordDigest, RefusedArguments)
{
    LogCapture log;
    // Nine bytes hold the 8 characters and their terminator. An empty password is refused like a
    // null one, while the null key used here is allowed, as the known values show.
    char out[9];
    EXPECT_EQ(utl_encrypt_pwd(nullptr, nullptr, 1, out, sizeof(out)), -1);
    EXPECT_TRUE(log.contains("invalid password null"));
    EXPECT_EQ(utl_encrypt_pwd("", nullptr, 1, out, sizeof(out)), -1);
    EXPECT_EQ(utl_encrypt_pwd("a", nullptr, 1, nullptr, 9), -1);
    EXPECT_TRUE(log.contains("invalid output (nil), 9"));
    EXPECT_EQ(utl_encrypt_pwd("a", nullptr, 1, out, 7), -1) << "no room for 8 characters";
    EXPECT_TRUE(log.contains("[Encrypt]"));
}

TEST(TavoSendRing, EntrySizes)
{
    // An entry costs 56 bytes plus the data rounded up to a multiple of 8: 9 bytes take 56 + 16 =
    // 72.
    EXPECT_EQ(tcp_ring_data_entry_size(0), 56u);
    EXPECT_EQ(tcp_ring_data_entry_size(1), 64u);
    EXPECT_EQ(tcp_ring_data_entry_size(8), 64u);
    EXPECT_EQ(tcp_ring_data_entry_size(9), 72u);
    // The storage sizes expected here are powers of two. 1000000 becomes 2 to the 20th, 4096 stays
    // as it is, and zero or a negative request also gives 2 to the 20th.
    EXPECT_EQ(tcp_ring_storage_size(1000000), 1048576u);
    EXPECT_EQ(tcp_ring_storage_size(0), 1048576u);
    EXPECT_EQ(tcp_ring_storage_size(-3), 1048576u);
    EXPECT_EQ(tcp_ring_storage_size(4096), 4096u);
}

TEST(TavoSendRing, WrapsAndRestartsWhenEmpty)
{
    tcp_ring ring;
    ASSERT_TRUE(ring.allocate(16));
    uint8_t a[12];
    for (int i = 0; i < 12; ++i)
        a[i] = static_cast<uint8_t>(i);
    ring.put(a, 12);
    // Bytes 8 to 11 stay in use, so 16 - 4 = 12 are free although only 4 of them lie before the
    // end of the storage.
    ring.take(8);
    EXPECT_EQ(ring.free(), 12u);
    ring.put(a, 10); // wraps
    tcp_ring::Piece p[2];
    // Offsets count from the oldest byte, here at position 8. Offset 4 is therefore position 12,
    // and the 10 bytes lie as 4 at positions 12 to 15 and 6 at positions 0 to 5. peek joins both
    // parts in order.
    EXPECT_EQ(ring.pieces(4, 10, p), 2);
    uint8_t back[10];
    ring.peek(4, back, 10);
    EXPECT_EQ(0, memcmp(back, a, 10));
    ring.take(ring.used());
    EXPECT_EQ(ring.used(), 0u);
    uint8_t full[16] = {};
    // Emptying stopped at position 6, so without a restart these 16 bytes would lie in two pieces.
    // The put also shows that the whole capacity can be filled.
    ring.put(full, 16);
    EXPECT_EQ(ring.pieces(0, 16, p), 1) << "an empty ring starts over at the front";
}

TEST(TavoInit, SessionCountClampedAndSecondInitRefused)
{
    // The session count is clamped to 0 to 256: -5 gives 0 and, further down, 300 gives 256. The
    // SDK state is shared by the process, so each successful init here is paired with a release
    // before the next one.
    ASSERT_EQ(TAVO_Init("a", -5, 0, 0, onConnect, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), TAV_RET_OK);
    EXPECT_EQ(tcp_client_idle_count(), 0u);
    LogCapture log;
    EXPECT_EQ(TAVO_Init("b", 3, 0, 0, onConnect, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              TAV_RET_ALREADY_INITED);
    EXPECT_TRUE(log.contains("net sdk is running already"));
    EXPECT_EQ(tcp_client_idle_count(), 0u) << "a refused init changes nothing";
    TAVO_Release();
    EXPECT_EQ(TAVO_Init("c", 300, 0, 0, onConnect, onVideo, onAudio, onEncode, onEventData, onDiskFormat, onNotify),
              TAV_RET_OK);
    EXPECT_EQ(tcp_client_idle_count(), 256u);
    TAVO_Release();
}

TEST(TavoInit, ConnectCallbackRequiredOthersWarned)
{
    LogCapture log;
    // The refused call must leave the SDK uninitialised; otherwise the next init would return
    // TAV_RET_ALREADY_INITED.
    EXPECT_EQ(TAVO_Init("a", 0, 0, 0, nullptr, onVideo, onAudio, onEncode, onEventData, onDiskFormat, onNotify),
              TAV_RET_INVALID_PARAM);
    EXPECT_TRUE(log.contains("connect callback function can not be null"));
    EXPECT_EQ(TAVO_Init("a", 0, 0, 0, onConnect, onVideo, nullptr, onEncode, onEventData, onDiskFormat, onNotify),
              TAV_RET_OK);
    EXPECT_TRUE(log.contains("some callback function is null"));
    // Serves as a probe of the state: accepted while initialised, TAV_RET_NOT_INITED after the
    // release.
    EXPECT_EQ(TAVO_SetAutoReconnect(1, 0), TAV_RET_OK);
    TAVO_Release();
    EXPECT_EQ(TAVO_SetAutoReconnect(1, 5), TAV_RET_NOT_INITED);
}
