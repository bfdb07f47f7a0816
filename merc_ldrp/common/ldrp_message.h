#pragma once
// LDRP message header: 64 bytes, little-endian, then body_len body bytes.
#include <cstddef>
#include <cstdint>

namespace ldrp
{

constexpr uint32_t kMagic = 0x6E7F8A9B;
constexpr size_t kHeaderSize = 64;
constexpr size_t kMaxBody = 1280;
constexpr size_t kMaxMessage = kHeaderSize + kMaxBody; // 1344

// Request ids: cmd << 16 | sub_id.
enum RequestId : uint32_t {
    kReqSearch = 0x10000000,
    kReqSetBaseInfo = 0x10121000,
    kReqSetModel = 0x10121001,
    kReqSetLanguage = 0x10121002,
    kReqSetVideoOsd = 0x1012100A,
    kReqSetEth = 0x1012100C,
    kReqFactoryTest = 0x10221000,
    kReqBindDevice = 0x102C0000,
    kReqActivate = 0x102A1002,
    kReqActivateProbeAck = 0x102B1000,
    kReqActivateRequestAck = 0x102B1001,
};

enum Command : uint16_t {
    kCmdSearch = 0x1000,
    kCmdSearchReply = 0x1001,
    kCmdActivate = 0x102A,
    kCmdActivateReply = 0x102B,
};

enum ActivateSubId : uint16_t { kSubActivateProbe = 0x1000, kSubActivateRequest = 0x1001 };

struct MsgHeader {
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
        subId = static_cast<uint16_t>(id & 0xFFFF);
    }
};

// Writes the 64 header bytes (reserved bytes zero).
void encodeHeader(const MsgHeader &header, uint8_t *out);
// Reads the 64 header bytes; the caller has checked there are 64.
MsgHeader decodeHeader(const uint8_t *in);

// Field offsets used when a received message is patched in place.
constexpr size_t kOffsetSessionId = 48;

enum class MsgCheck { Valid, TooShort, BadMagic, BadLength };
// The validity rule: at least a header, the magic, and 64 + body_len == length.
MsgCheck checkMessage(const uint8_t *message, size_t length);

uint64_t readLe64(const uint8_t *p);
uint32_t readLe32(const uint8_t *p);
void writeLe64(uint8_t *p, uint64_t v);
void writeLe32(uint8_t *p, uint32_t v);

} // namespace ldrp
