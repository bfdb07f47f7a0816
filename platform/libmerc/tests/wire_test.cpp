// The message header and the stream splitter: byte layout and every check
// made before a peer's length is believed.
#include "merc_wire.h"

#include <gtest/gtest.h>

namespace wire = merc::wire;

// Checks the bytes against a hand-written array, then decodes them again, so an error made alike
// in encoder and decoder would still show.
TEST(MercWire, HeaderBytesAreLittleEndianAtFixedOffsets)
{
    wire::Header h;
    h.type = 0x10;
    h.flags = wire::kFlagReply;
    h.requestId = 0x11223344;
    h.channel = 2;
    h.stream = 1;
    h.result = 115;
    h.bodyLength = 0x0102;
    const auto b = wire::encodeHeader(h);
    // By offset: magic 0, version 4, type 5, flags 6, request id 8, channel 12, stream 13,
    // reserved word 14, result 16, body length 20, for 24 bytes in all. The low byte comes first,
    // so 0x0102 is stored as 02 01 00 00.
    const std::vector<uint8_t> expected = {'M', 'E', 'R', 'C', 1,   0x10, 0x01, 0x00, 0x44, 0x33, 0x22, 0x11,
                                           2,   1,   0,   0,   115, 0,    0,    0,    0x02, 0x01, 0,    0};
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.end()), expected);

    wire::Header back;
    ASSERT_EQ(wire::decodeHeader(b.data(), b.size(), back), wire::HeaderError::None);
    EXPECT_EQ(back.type, h.type);
    EXPECT_TRUE(back.isReply());
    EXPECT_EQ(back.requestId, h.requestId);
    EXPECT_EQ(back.channel, 2);
    EXPECT_EQ(back.stream, 1);
    EXPECT_EQ(back.result, 115);
    EXPECT_EQ(back.bodyLength, 0x0102u);
}

// Each round spoils one byte of a valid header, so only one check can be the cause. Offset 23 is
// the top byte of the length, where 0x80 makes it 0x80000000.
TEST(MercWire, MalformedHeadersAreRefused)
{
    struct Case {
        const char *name;
        size_t offset;
        uint8_t value;
        wire::HeaderError error;
    };
    const Case cases[] = {
        {"magic", 0, 'X', wire::HeaderError::BadMagic},
        {"version", 4, 2, wire::HeaderError::BadVersion},
        {"unknown flag", 7, 0x80, wire::HeaderError::BadReserved},
        {"reserved word", 14, 1, wire::HeaderError::BadReserved},
        {"length above the maximum", 23, 0x80, wire::HeaderError::TooLong},
    };
    for (const Case &c : cases) {
        auto b = wire::encodeHeader(wire::Header{});
        b[c.offset] = c.value;
        wire::Header out;
        // A marker value that must survive the refused decode.
        out.type = 0x77;
        EXPECT_EQ(wire::decodeHeader(b.data(), b.size(), out), c.error) << c.name;
        EXPECT_EQ(out.type, 0x77) << c.name << ": nothing is filled from a refused header";
    }
    const auto b = wire::encodeHeader(wire::Header{});
    wire::Header out;
    // A header one byte short has no error value of its own here; it is reported as bad magic.
    EXPECT_EQ(wire::decodeHeader(b.data(), wire::kHeaderSize - 1, out), wire::HeaderError::BadMagic);
}

// The limit is inclusive. The oversized-header test below covers the other side with kMaxBody + 1.
TEST(MercWire, LargestBodyIsAccepted)
{
    wire::Header h;
    h.bodyLength = wire::kMaxBody;
    const auto b = wire::encodeHeader(h);
    wire::Header out;
    EXPECT_EQ(wire::decodeHeader(b.data(), b.size(), out), wire::HeaderError::None);
}

// The stream is 27 bytes (header and 3 of body) followed by a bare 24-byte header, so the ids must
// come out after bytes 27 and 51, with nothing left in the buffer.
TEST(MercWire, ReaderJoinsMessagesSplitAcrossReads)
{
    wire::Header h;
    h.type = 0x23;
    h.requestId = 7;
    const uint8_t body1[] = {'a', 'b', 0};
    std::vector<uint8_t> stream = wire::encodeMessage(h, body1, sizeof body1);
    h.requestId = 8;
    const auto second = wire::encodeMessage(h, nullptr, 0);
    stream.insert(stream.end(), second.begin(), second.end());

    wire::FrameReader reader;
    wire::Header out;
    std::vector<uint8_t> body;
    wire::HeaderError error;
    std::vector<uint32_t> ids;
    for (uint8_t byte : stream) { // one byte at a time
        reader.append(&byte, 1);
        // Loops because one append can in general complete several messages; next() ends the loop
        // once no whole message is left.
        while (reader.next(out, body, error) == wire::FrameReader::Next::Message)
            ids.push_back(out.requestId);
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{7, 8}));
    EXPECT_EQ(reader.buffered(), 0u);
}

// Only the header is appended. Asking for more data here would make the reader buffer up to
// whatever length a peer claims.
TEST(MercWire, ReaderStopsAtAnOversizedHeaderWithoutWaitingForItsBody)
{
    wire::Header h;
    h.bodyLength = wire::kMaxBody + 1;
    const auto head = wire::encodeHeader(h);
    wire::FrameReader reader;
    reader.append(head.data(), head.size());
    wire::Header out;
    std::vector<uint8_t> body;
    wire::HeaderError error;
    EXPECT_EQ(reader.next(out, body, error), wire::FrameReader::Next::Fault);
    EXPECT_EQ(error, wire::HeaderError::TooLong);
}

// Each comparison changes one input against base. The two nonces differ in their first byte only.
TEST(MercWire, LoginDigestDependsOnPasswordNonceAndUser)
{
    const uint8_t nonceA[16] = {1};
    const uint8_t nonceB[16] = {2};
    const auto base = wire::loginDigest("pw", nonceA, 16, "admin");
    EXPECT_EQ(base, wire::loginDigest("pw", nonceA, 16, "admin"));
    EXPECT_NE(base, wire::loginDigest("pw2", nonceA, 16, "admin"));
    EXPECT_NE(base, wire::loginDigest("pw", nonceB, 16, "admin"));
    EXPECT_NE(base, wire::loginDigest("pw", nonceA, 16, "root"));
}
