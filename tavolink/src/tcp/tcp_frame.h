#pragma once
// The TCP framing of TAVO sessions: every unit on the stream is a 16-byte
// frame header and `length` payload bytes; plus the two 64-byte log-in blocks.
#include <cstdint>

constexpr uint32_t TCP_FRAME_MAGIC = 0xF1F2F3F4u;
constexpr uint32_t TCP_FRAME_VERSION = 1;
constexpr int TCP_FRAME_HEADER_LEN = 16;
constexpr uint16_t TAVO_TCP_PORT = 8600;

enum tcp_frame_type_e : uint16_t {
    TCP_FRAME_CONNECT = 0x1001,
    TCP_FRAME_DISCONNECT = 0x1002,
    TCP_FRAME_KEEPALIVE = 0x1003,
    TCP_FRAME_DATA = 0x1004,
    TCP_FRAME_MEDIA_CTRL = 0x1005,
    TCP_FRAME_AUTH_INFO = 0x1006,
};

enum tcp_connect_result_e : uint16_t {
    TCP_CONNECT_OK = 0,
    TCP_CONNECT_AUTH_FAILED = 0xE002,
    TCP_CONNECT_MAX_CONNECTIONS = 0xE003,
    TCP_CONNECT_NO_CHANNEL = 0xE004,
    TCP_CONNECT_NO_MEMORY = 0xE008,
    TCP_CONNECT_UPGRADING = 0xE009,
};

#pragma pack(push, 1)
struct tcp_frame_header_s {
    uint32_t magic;
    uint32_t version;
    uint16_t type;
    uint16_t value; // connect request: channel; reply: result; media control: media value
    uint32_t length;
};

// Payload of the device's first frame (type 0x1006).
struct tcp_auth_info_s {
    uint32_t mode;  // 0 or 1: digest only; 2: challenge with device proof
    char nonce[32]; // NUL-terminated
    char proof[28]; // digest of the client's local port, NUL-terminated
};

// Start of the client's connect request payload (type 0x1001).
struct tcp_connect_info_s {
    uint32_t mode;       // 1 or 2
    char user[32];       // NUL-padded; a 32-byte name has no terminator
    char pwd_digest[16]; // 8 characters, NUL-padded
    char key_digest[12]; // mode 2: 8 characters, NUL-padded; mode 1: zero
};
#pragma pack(pop)

static_assert(sizeof(tcp_frame_header_s) == TCP_FRAME_HEADER_LEN, "frame header is 16 bytes");
static_assert(sizeof(tcp_auth_info_s) == 64, "auth info is 64 bytes");
static_assert(sizeof(tcp_connect_info_s) == 64, "connect block is 64 bytes");

inline tcp_frame_header_s tcp_make_frame_header(uint16_t type, uint16_t value, uint32_t length)
{
    return tcp_frame_header_s{TCP_FRAME_MAGIC, TCP_FRAME_VERSION, type, value, length};
}
