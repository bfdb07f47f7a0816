// What dispatch does with each kind of received message, fed directly to a
// library instance (no transport is started, so nothing leaves the process).
#include "fake_ldrp_wire.h"
#include "ldrp_library.h"
#include "ldrp_test_sink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{

using ldrptest::Sink;
namespace wire = quillet::test::ldrpwire;

struct Built {
    std::vector<uint8_t> bytes;
};

wire::Header headerFor(uint32_t requestId)
{
    wire::Header h;
    h.setRequestId(requestId);
    return h;
}

// Builds a well-formed message with the default key. The nonce goes into the header only for an
// encrypted body; a plain message carries 0.
std::vector<uint8_t> message(uint32_t requestId, const std::string &body, bool encrypt = false, uint64_t nonce = 7)
{
    wire::Header h = headerFor(requestId);
    h.ivNonce = encrypt ? nonce : 0;
    return wire::buildMessage(h, body, encrypt, wire::kDefaultKey);
}

// Changes the length field in the header and nothing else, so the stated and the real size can
// disagree. With 0xFFFFFFC0 the sum with the 64-byte header wraps to 0 in 32 bits, which the
// length check must not be taken in by.
std::vector<uint8_t> withBodyLen(std::vector<uint8_t> m, uint32_t bodyLen)
{
    wire::Header h;
    wire::readHeader(m.data(), m.size(), &h);
    h.bodyLen = bodyLen;
    wire::writeHeader(h, m.data());
    return m;
}

// Lets the caller choose how many pad bytes follow the text and what value they hold, which a
// well-formed message would not allow. "abc" with 13 pad bytes fills one block of 16, and with 29
// it fills two.
std::vector<uint8_t> encryptedWithPad(uint32_t requestId, const std::string &plain, int padLength, uint8_t padValue)
{
    wire::Header h = headerFor(requestId);
    h.encrypted = 1;
    h.ivNonce = 99;
    const std::vector<uint8_t> body = wire::encryptWithPad(wire::kDefaultKey, h.ivNonce, plain, padLength, padValue);
    // The length is that of the encrypted body, so the message passes the length check and a
    // refusal comes from the padding.
    h.bodyLen = static_cast<uint32_t>(body.size());
    std::vector<uint8_t> m(wire::kHeaderSize);
    wire::writeHeader(h, m.data());
    m.insert(m.end(), body.begin(), body.end());
    return m;
}

class LdrpDispatch : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Sink::instance().reset();
        const merc_ldrp_ops_s ops = ldrptest::sinkOps();
        // A failed assertion here keeps the test body from running on a library that was not
        // initialised.
        ASSERT_EQ(library.init(&ops), MER_RET_OK);
        // The sender given to dispatch; the callbacks must hand back this record byte for byte.
        from = ldrp::makeUdpAddr("none0", 0x0200000A, 0x3412);
    }

    ldrp::Library library;
    merc_ldrp_addr_s from{};
};

// Each case builds one message, feeds it to dispatch and states how many callbacks it causes, with
// which body and which log text. Refused messages expect no callback at all, and so do valid ones
// that are not meant for this side, such as a search request from another client.
TEST_F(LdrpDispatch, EachKindOfMessage)
{
    const std::string json = R"({"SerialNo":"A1"})";
    // The largest text that can be sent encrypted: one pad byte brings it to 1280. A text of 1280
    // would need a whole block more, 1296 in all, and is refused in a later case.
    const std::string big(1279, 'x');
    struct Case {
        const char *what;
        std::function<std::vector<uint8_t>()> make;
        bool activator;
        int searches;     // search callbacks expected
        int activations;  // activation callbacks expected
        std::string body; // body the callback receives
        const char *log;  // log text expected (empty: none checked)
    } cases[] = {
        {"search reply", [&] { return message(0x10010000, json); }, false, 1, 0, json, ""},
        {"search reply without body", [&] { return message(0x10010005, ""); }, false, 1, 0, "", ""},
        {"encrypted search reply", [&] { return message(0x10010000, json, true); }, false, 1, 0, json, ""},
        {"encrypted, 1279 bytes", [&] { return message(0x10010000, big, true); }, false, 1, 0, big, ""},
        {"shorter than a header", [&] { return std::vector<uint8_t>(63, 0); }, false, 0, 0, "", "invalid msg "},
        {"wrong magic",
         [&] {
             auto m = message(0x10010000, json);
             // Flipping the lowest bit of the first byte turns 9B into 9A, hence the 6e7f8a9a in
             // the expected log line.
             m[0] ^= 1;
             return m;
         },
         false, 0, 0, "", "invalid msg flag 6e7f8a9a"},
        {"body_len one too many", [&] { return withBodyLen(message(0x10010000, ""), 1); }, false, 0, 0, "",
         "invalid msg length 64, 1, 64"},
        {"body_len one too few", [&] { return withBodyLen(message(0x10010000, "ab"), 1); }, false, 0, 0, "",
         "invalid msg length 64, 1, 66"},
        {"body_len wrapping around", [&] { return withBodyLen(message(0x10010000, ""), 0xFFFFFFC0u); }, false, 0, 0, "",
         "invalid msg length"},
        {"pad byte 0", [&] { return encryptedWithPad(0x10010000, "abc", 13, 0); }, false, 0, 0, "",
         "invalid pad bytes"},
        {"pad byte 17", [&] { return encryptedWithPad(0x10010000, "abc", 29, 17); }, false, 0, 0, "",
         "invalid pad bytes"},
        {"pad longer than the body", [&] { return encryptedWithPad(0x10010000, "", 16, 200); }, false, 0, 0, "",
         "invalid pad bytes"},
        {"encrypted body not in blocks",
         [&] {
             // Starts from correct padding, 3 + 13 = 16 bytes, then drops the last byte. The
             // header is set to 15 to match, because otherwise the length check would refuse the
             // message before the block size is looked at.
             auto m = encryptedWithPad(0x10010000, "abc", 13, 13);
             m.pop_back();
             return withBodyLen(m, 15);
         },
         false, 0, 0, "", "input len should be mutiples of 16 bytes"},
        {"encrypted body over 1280 bytes", [&] { return message(0x10010000, std::string(1280, 'y'), true); }, false, 0,
         0, "", ""},
        {"search request from another client", [&] { return message(0x10000000, ""); }, false, 0, 0, "", ""},
        {"activation request, no activator", [&] { return message(0x102A1001, json, true); }, false, 0, 0, "", ""},
        {"activation request", [&] { return message(0x102A1001, json, true); }, true, 0, 1, json, ""},
        {"activation request, plain body", [&] { return message(0x102A1001, json); }, true, 0, 1, json, ""},
        {"activation request, empty body", [&] { return message(0x102A1001, ""); }, true, 0, 0, "", ""},
        {"activation probe", [&] { return message(0x102A1000, json); }, true, 0, 0, "", ""},
        {"activation, other sub id", [&] { return message(0x102A1005, json); }, true, 0, 0, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Sink::instance().reset();
        // Called for every case, with null where no activator is wanted, so that a callback set by
        // an earlier case does not carry over.
        library.startActivator(c.activator ? &Sink::activate : nullptr);
        const std::vector<uint8_t> bytes = c.make();
        // Dispatch runs on this thread and the results are read right after it without waiting, so
        // the callbacks must have been made before it returns.
        library.dispatch(from, bytes.data(), bytes.size());
        const auto searches = Sink::instance().searches();
        const auto activations = Sink::instance().activations();
        ASSERT_EQ(static_cast<int>(searches.size()), c.searches);
        ASSERT_EQ(static_cast<int>(activations.size()), c.activations);
        // No case expects both kinds of callback, so at most one delivery needs checking.
        const ldrptest::Delivery *d = !searches.empty()      ? &searches[0]
                                      : !activations.empty() ? &activations[0]
                                                             : nullptr;
        if (d) {
            EXPECT_EQ(d->body, c.body);
            // An empty body must reach the callback as a null pointer, not as an empty string.
            EXPECT_EQ(d->bodyNull, c.body.empty());
            EXPECT_EQ(std::memcmp(&d->from, &from, sizeof from), 0);
            EXPECT_EQ(std::memcmp(&d->copy, &from, sizeof from), 0);
        }
        if (*c.log) {
            EXPECT_TRUE(Sink::instance().logContains(c.log));
        }
    }
}

// A reply is looked up among the waiting requests only if it carries this library's session id and
// a cookie other than 0. The first two cases fail one condition each and must be dropped without
// the log line; the third meets both, finds no request and logs that.
TEST_F(LdrpDispatch, RepliesCountOnlyWithThisSessionAndALiveCookie)
{
    wire::Header h = headerFor(0x1012100C);
    h.result = 100;
    struct Case {
        const char *what;
        uint64_t session;
        uint64_t cookie;
        bool logsNoUserdata;
    } cases[] = {
        {"another library's session", library.sessionId() ^ 1, 5, false},
        {"cookie 0", library.sessionId(), 0, false},
        {"no request waiting", library.sessionId(), 12345, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Sink::instance().reset();
        h.sessionId = c.session;
        h.cookie = c.cookie;
        const auto bytes = wire::buildMessage(h, "", false, wire::kDefaultKey);
        library.dispatch(from, bytes.data(), bytes.size());
        // Compares both ways, so a log line where none is due fails the case as well.
        EXPECT_EQ(Sink::instance().logContains("found no userdata"), c.logsNoUserdata);
    }
}

// Ties the header to fixed byte positions, so that encoder and decoder cannot change together
// unnoticed. Request id 0x1012100C must lie at bytes 16 to 19 as 0C 10 12 10, and the cookie must
// begin at byte 32 with its lowest byte, 88.
TEST(LdrpMessageHeader, EncodesLittleEndianAndChecksLength)
{
    ldrp::MsgHeader h;
    h.setRequestId(0x1012100C);
    h.param = 3;
    h.cookie = 0x1122334455667788ULL;
    h.bodyLen = 0;
    uint8_t out[64];
    ldrp::encodeHeader(h, out);
    const uint8_t magic[] = {0x9B, 0x8A, 0x7F, 0x6E};
    EXPECT_EQ(std::memcmp(out, magic, 4), 0);
    EXPECT_EQ(out[16], 0x0C);
    EXPECT_EQ(out[17], 0x10);
    EXPECT_EQ(out[18], 0x12);
    EXPECT_EQ(out[19], 0x10);
    EXPECT_EQ(out[32], 0x88);
    const ldrp::MsgHeader back = ldrp::decodeHeader(out);
    EXPECT_EQ(back.requestId(), 0x1012100Cu);
    EXPECT_EQ(back.cookie, h.cookie);
    EXPECT_EQ(ldrp::checkMessage(out, 64), ldrp::MsgCheck::Valid);
    // The header states a body of 0, so a single byte beyond the 64 is already an error.
    EXPECT_EQ(ldrp::checkMessage(out, 65), ldrp::MsgCheck::BadLength);
    // A null pointer is refused even though the given length would be enough for a header.
    EXPECT_EQ(ldrp::checkMessage(nullptr, 64), ldrp::MsgCheck::TooShort);
}

TEST(LdrpMsgPool, NodesAreReusedButCookiesAreNot)
{
    ldrp::Logger logger;
    ldrp::MsgPool pool(logger);
    EXPECT_EQ(pool.freeCount(), ldrp::MsgPool::kInitialNodes);
    std::vector<ldrp::RequestNode *> taken;
    // Takes two nodes more than the pool starts with, so it has to grow instead of refusing.
    for (size_t i = 0; i < ldrp::MsgPool::kInitialNodes + 2; ++i)
        taken.push_back(pool.acquire(i + 1));
    EXPECT_EQ(pool.totalNodes(), ldrp::MsgPool::kInitialNodes + 2);
    for (ldrp::RequestNode *node : taken)
        pool.release(node, false);
    // The two added nodes go back to the free list like the others; the pool does not shrink to
    // its first size.
    EXPECT_EQ(pool.freeCount(), ldrp::MsgPool::kInitialNodes + 2);
    // A released node answers to no cookie any more.
    std::lock_guard<std::mutex> lock(pool.busyMutex());
    EXPECT_EQ(pool.findBusy(1), nullptr);
}

} // namespace
