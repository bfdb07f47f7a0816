#pragma once
// The device side's own reading and writing of LDRP messages: 64-byte
// little-endian header, optional body, AES-128-CBC bodies with PKCS#7 pad
// bytes and an IV of the 64-bit nonce followed by eight fixed bytes.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quillet::test::ldrpwire
{

constexpr uint32_t kMagic = 0x6E7F8A9B;
constexpr size_t kHeaderSize = 64;
using Key = std::array<uint8_t, 16>;

// The key devices ship with.
extern const Key kDefaultKey;

struct Header {
    uint32_t magic = kMagic;
    uint16_t version = 1;
    uint8_t encrypted = 0;
    uint16_t subId = 0;
    uint16_t cmd = 0;
    uint32_t result = 0;
    uint32_t param = 0;
    uint64_t cookie = 0;
    uint64_t ivNonce = 0;
    uint64_t sessionId = 0;
    uint32_t bodyLen = 0;

    uint32_t requestId() const { return static_cast<uint32_t>(cmd) << 16 | subId; }
    void setRequestId(uint32_t id)
    {
        cmd = static_cast<uint16_t>(id >> 16);
        subId = static_cast<uint16_t>(id);
    }
};

void writeHeader(const Header &header, uint8_t *out);
// False when fewer than 64 bytes are given.
bool readHeader(const uint8_t *in, size_t length, Header *header);

// Header plus body; the body is encrypted (and body_len set) when `encrypt`.
std::vector<uint8_t> buildMessage(Header header, const std::string &body, bool encrypt, const Key &key);

// Decrypts a body and strips its pad bytes; false on any malformed input.
bool decrypt(const Key &key, uint64_t nonce, const uint8_t *in, size_t length, std::string *plain);
// Encrypts with the given pad byte count (normally 16 - length % 16); a
// wrong count makes a body whose pad bytes do not check.
std::vector<uint8_t> encryptWithPad(const Key &key, uint64_t nonce, const std::string &plain, int padLength,
                                    uint8_t padValue);

} // namespace quillet::test::ldrpwire
