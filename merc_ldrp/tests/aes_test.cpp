/*
 * Checks the AES-CBC layer from the bottom up: the bare block transform against published vectors,
 * then the key holder and the IV builder, then the body functions that add and strip padding. The
 * padding tests use the bare transform as a second tool beside the functions under test. With it
 * they look at pad bytes that decryptBody would strip, and build plaintexts with pad values such
 * as 0 or 17 that encryptBody would not write.
 */
#include "ldrp_aes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace ldrp;

// Takes two digits at a time, so "2b7e" gives 0x2b and 0x7e. The i + 1 bound drops an odd digit at
// the end, and a pair such as "zz" makes std::stoi throw.
std::vector<uint8_t> hex(const std::string &text)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

// The text must hold at least 2 * N digits, because the copy takes N bytes without looking at the
// parsed size; further bytes are ignored.
template <size_t N> std::array<uint8_t, N> hexArray(const std::string &text)
{
    std::array<uint8_t, N> out{};
    const auto bytes = hex(text);
    std::copy(bytes.begin(), bytes.begin() + N, out.begin());
    return out;
}

// NIST SP 800-38A, F.2.1 (CBC-AES128.Encrypt) and F.2.2 (CBC-AES128.Decrypt).
const AesKeyBytes kNistKey = hexArray<16>("2b3f4c92420bce57e3989dce43c2c7c5");
const AesIv kNistIv = hexArray<16>("000102030405060708090a0b0c0d0e0f");
// Four blocks, 64 bytes, so the chaining is exercised too: from the second block on, each result
// depends on the ciphertext block before it.
const std::vector<uint8_t> kNistPlain = hex("6bc1bee22e409f96e93d7e117393172a"
                                            "ae2d8a571e03ac9c9eb76fac45af8e51"
                                            "30c81c46a35ce411e5fbc1191a0a52ef"
                                            "f69f2445df4f9b17ad2b417be66c3710");
const std::vector<uint8_t> kNistCipher = hex("7649abac8119b246cee98e9b12e9197d"
                                             "5086cb9b507219ee95db113a917678b2"
                                             "73bed6b8e3c1743b7116e69e22229516"
                                             "3ff1caa1681fac09120eca307586e1a7");

TEST(LdrpAesCbc, NistVectorsEncryptAndDecrypt)
{
    // The bare transform adds no padding: 64 bytes in give 64 bytes out, so one buffer of that
    // size serves both directions.
    std::vector<uint8_t> out(kNistPlain.size());
    ASSERT_TRUE(cbcTransform(true, kNistKey, kNistIv, kNistPlain.data(), kNistPlain.size(), out.data()));
    EXPECT_EQ(out, kNistCipher);
    ASSERT_TRUE(cbcTransform(false, kNistKey, kNistIv, kNistCipher.data(), kNistCipher.size(), out.data()));
    EXPECT_EQ(out, kNistPlain);
}

TEST(LdrpAesCbc, DefaultKeyIsTheProtocolKeyAndCanBeReplaced)
{
    AesKeySetting setting;
    EXPECT_EQ(setting.get(), hexArray<16>("9c41e07d3b52f8a6d19e04c7b36a5f82"));
    setting.set(kNistKey.data());
    EXPECT_EQ(setting.get(), kNistKey);
}

TEST(LdrpAesCbc, IvIsNonceThenFixedBytesAndDiffersPerNonce)
{
    const AesIv a = buildIv(0x0102030405060708ULL);
    // The nonce is stored least significant byte first, so 0x08 lands at index 0 and 0x01 at index
    // 7. Index 8 is the first byte after it and must be the same for different nonces.
    EXPECT_EQ(a[0], 0x08);
    EXPECT_EQ(a[7], 0x01);
    EXPECT_EQ(buildIv(1)[8], a[8]);
    EXPECT_NE(buildIv(1), buildIv(2));
    EXPECT_NE(randomNonce(), randomNonce());
}

// Encrypting: plain length -> padded length, or refused when it does not fit 1280 bytes.
TEST(LdrpAesPadding, EncryptedLengthsAndRoundTrip)
{
    // The padded length is (plain / 16 + 1) * 16, so a full block gains a whole pad block: 16
    // becomes 32. 1279 is the longest input that fits, while 1280 would need 1296 bytes.
    struct Case {
        size_t plain;
        CryptoResult result;
        size_t encrypted;
    } cases[] = {
        {1, CryptoResult::Ok, 16},       {15, CryptoResult::Ok, 16},     {16, CryptoResult::Ok, 32},
        {17, CryptoResult::Ok, 32},      {1279, CryptoResult::Ok, 1280}, {1280, CryptoResult::OutputTooSmall, 0},
        {0, CryptoResult::NullInput, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.plain);
        // The extra byte keeps data() a real pointer when the length is 0, so that refusal is
        // caused by the length alone.
        std::vector<uint8_t> plain(c.plain + 1, 0x5A);
        std::vector<uint8_t> cipher(1280);
        size_t encrypted = 0;
        ASSERT_EQ(encryptBody(kDefaultAesKey, kNistIv, plain.data(), c.plain, cipher.data(), cipher.size(), &encrypted),
                  c.result);
        if (c.result != CryptoResult::Ok)
            continue;
        EXPECT_EQ(encrypted, c.encrypted);
        // The pad bytes: every one holds the pad length.
        std::vector<uint8_t> raw(encrypted);
        // The bare transform leaves the padding in place, which decryptBody would remove.
        ASSERT_TRUE(cbcTransform(false, kDefaultAesKey, kNistIv, cipher.data(), encrypted, raw.data()));
        const size_t pad = encrypted - c.plain;
        for (size_t i = c.plain; i < encrypted; ++i)
            EXPECT_EQ(raw[i], pad);
        std::vector<uint8_t> back(1280);
        // Goes in as the capacity of the buffer and comes back as the length of the plaintext.
        size_t backLength = back.size();
        ASSERT_EQ(decryptBody(kDefaultAesKey, &kNistIv, cipher.data(), encrypted, back.data(), &backLength),
                  CryptoResult::Ok);
        EXPECT_EQ(backLength, c.plain);
        EXPECT_TRUE(std::equal(back.begin(), back.begin() + c.plain, plain.begin()));
    }
}

// Decrypting: the last plain byte names the pad length and is checked first.
TEST(LdrpAesPadding, DecryptChecksPadBeforeTrustingIt)
{
    struct Case {
        const char *what;
        size_t length;   // encrypted length
        int lastByte;    // value of the last plain byte (-1: leave as is)
        size_t capacity; // output capacity
        CryptoResult result;
        size_t plain;
    } cases[] = {
        {"pad 1", 16, 1, 1280, CryptoResult::Ok, 15},
        {"pad 16, whole block", 16, 16, 1280, CryptoResult::Ok, 0},
        {"pad 16 of 32", 32, 16, 1280, CryptoResult::Ok, 16},
        {"pad 0", 16, 0, 1280, CryptoResult::BadPadding, 0},
        {"pad 17", 32, 17, 1280, CryptoResult::BadPadding, 0},
        {"pad 255", 16, 255, 1280, CryptoResult::BadPadding, 0},
        {"not a block multiple", 15, -1, 1280, CryptoResult::NotBlockMultiple, 0},
        {"longer than the buffer", 1296, 1, 1280, CryptoResult::OutputTooSmall, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> plain(c.length, 0x33);
        // The other bytes stay 0x33, yet the pad 16 cases expect Ok: the last byte alone decides,
        // and it must lie between 1 and 16.
        if (c.lastByte >= 0)
            plain.back() = static_cast<uint8_t>(c.lastByte);
        std::vector<uint8_t> cipher(c.length);
        // CBC needs whole blocks, so the 15-byte case hands over zeros; it must be refused for its
        // length, whatever the content.
        if (c.length % 16 == 0) {
            ASSERT_TRUE(cbcTransform(true, kDefaultAesKey, kNistIv, plain.data(), c.length, cipher.data()));
        }
        std::vector<uint8_t> out(c.capacity);
        size_t outLength = c.capacity;
        EXPECT_EQ(decryptBody(kDefaultAesKey, &kNistIv, cipher.data(), c.length, out.data(), &outLength), c.result);
        if (c.result == CryptoResult::Ok) {
            // The length left is the encrypted length minus the pad: 32 - 16 = 16, and 16 - 16 =
            // 0, which is a success with an empty body.
            EXPECT_EQ(outLength, c.plain);
        }
    }
}

// Each call spoils one argument and keeps the others usable, so the result must name that one. A
// zero length counts as missing input, like a null pointer.
TEST(LdrpAesPadding, MissingArgumentsAreRefused)
{
    uint8_t buffer[32] = {};
    size_t length = sizeof buffer;
    EXPECT_EQ(decryptBody(kDefaultAesKey, nullptr, buffer, 16, buffer, &length), CryptoResult::NullIv);
    EXPECT_EQ(decryptBody(kDefaultAesKey, &kNistIv, nullptr, 16, buffer, &length), CryptoResult::NullInput);
    EXPECT_EQ(decryptBody(kDefaultAesKey, &kNistIv, buffer, 0, buffer, &length), CryptoResult::NullInput);
    EXPECT_EQ(decryptBody(kDefaultAesKey, &kNistIv, buffer, 16, nullptr, &length), CryptoResult::NullOutput);
}

} // namespace
