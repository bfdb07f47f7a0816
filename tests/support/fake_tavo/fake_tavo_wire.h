#pragma once
// Wire layout of the TAVO TCP protocol as the fake device speaks it, written
// independently of the client library so each checks the other.
#include <cstdint>
#include <string>
#include <vector>

namespace quillet::test::tavo_wire
{

constexpr uint32_t kFrameMagic = 0xF1F2F3F4u;
constexpr uint16_t kMsgFlag = 0xFFE8;
constexpr int kFrameHeaderLen = 16;
constexpr int kMsgHeaderLen = 40;
constexpr uint16_t kPort = 8600;

enum FrameType : uint16_t {
    kConnect = 0x1001,
    kDisconnect = 0x1002,
    kKeepalive = 0x1003,
    kData = 0x1004,
    kMediaCtrl = 0x1005,
    kAuthInfo = 0x1006,
};

struct FrameHeader {
    uint32_t magic = kFrameMagic;
    uint32_t version = 1;
    uint16_t type = 0;
    uint16_t value = 0;
    uint32_t length = 0;
};

struct MsgHeader {
    uint16_t flag = kMsgFlag;
    uint8_t version = 1;
    uint16_t msg_id = 0;
    uint16_t result = 0;
    uint32_t param = 0;
    uint64_t cookie = 0;
    uint32_t body_len = 0;
};

void putU16(std::vector<uint8_t> &out, size_t at, uint16_t v);
void putU32(std::vector<uint8_t> &out, size_t at, uint32_t v);
void putU64(std::vector<uint8_t> &out, size_t at, uint64_t v);
uint16_t getU16(const uint8_t *p);
uint32_t getU32(const uint8_t *p);
uint64_t getU64(const uint8_t *p);

std::vector<uint8_t> encodeFrameHeader(const FrameHeader &h);
FrameHeader decodeFrameHeader(const uint8_t *p);
std::vector<uint8_t> encodeMessage(const MsgHeader &h, const std::string &body);
MsgHeader decodeMsgHeader(const uint8_t *p);

// Media bodies: the 32-byte sub-header and the payload.
std::string videoBody(uint16_t codec, uint16_t width, uint16_t height, uint16_t frame_type, uint64_t timestamp,
                      const std::string &payload);
std::string audioBody(uint32_t codec, uint32_t sample_rate, uint32_t sample_width, uint64_t timestamp,
                      const std::string &payload);

// The 8-character log-in digest (labels and folding as the protocol fixes them).
std::string digest(const std::string &input, const std::string *key, int version);

} // namespace quillet::test::tavo_wire
