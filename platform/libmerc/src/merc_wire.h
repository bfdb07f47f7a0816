#pragma once
// The MERC wire protocol over TCP (see PROTOCOL.md beside the CMakeLists):
// every message is one 24-byte little-endian header followed by its body.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace merc::wire
{

constexpr uint32_t kMagic = 0x4352454DU; // bytes "MERC" on the wire
constexpr uint8_t kVersion = 1;
constexpr size_t kHeaderSize = 24;
// Largest body either side accepts; a header announcing more is a fault.
constexpr uint32_t kMaxBody = 1U << 20;

enum class MsgType : uint8_t {
    Hello = 0x01,          // client: version; device reply: version + challenge
    Login = 0x02,          // client: user + digest + heartbeat; device reply: result
    Heartbeat = 0x03,      // client request, device reply with an empty body
    Bye = 0x04,            // client, no reply: the connection is being closed
    Status = 0x05,         // device, unsolicited: body = i32 status code
    Request = 0x10,        // client: command prefix + body; device reply: body
    TalkData = 0x11,       // client, no reply: audio bytes for the talk channel
    LiveFrame = 0x20,      // device: media prefix + payload
    VodFrame = 0x21,       // device: media prefix + payload; no payload = end of recording
    VodQueryResult = 0x22, // device: u32 query id + JSON
    Alarm = 0x23,          // device: JSON
    DiskFormat = 0x24,     // device: i32 percent
};

constexpr uint16_t kFlagReply = 0x0001;

struct Header {
    uint8_t type = 0;
    uint16_t flags = 0;
    uint32_t requestId = 0; // 0 for messages that expect no reply
    uint8_t channel = 0;
    uint8_t stream = 0;
    int32_t result = 0; // replies: result code (100 success)
    uint32_t bodyLength = 0;

    bool isReply() const { return (flags & kFlagReply) != 0; }
};

enum class HeaderError { None, BadMagic, BadVersion, BadReserved, TooLong };

using HeaderBytes = std::array<uint8_t, kHeaderSize>;

HeaderBytes encodeHeader(const Header &h);
// Checks magic, version, reserved bits and the body limit before anything
// is trusted; the header's fields are filled only when it returns None.
HeaderError decodeHeader(const uint8_t *bytes, size_t size, Header &out);
const char *headerErrorText(HeaderError e);

// Header and body in one buffer, ready to send.
std::vector<uint8_t> encodeMessage(const Header &h, const uint8_t *body, size_t bodyLength);

// Little-endian field helpers for message bodies.
void putU32(std::vector<uint8_t> &out, uint32_t v);
void putU16(std::vector<uint8_t> &out, uint16_t v);
uint32_t getU32(const uint8_t *p);
uint16_t getU16(const uint8_t *p);

// Body layouts.
constexpr size_t kNonceSize = 16;
constexpr size_t kDigestSize = 32;
constexpr size_t kUserFieldSize = 32;
// Hello request: u32 client version, u32 version the device requires.
constexpr size_t kHelloRequestSize = 8;
// Hello reply: u32 device version, nonce.
constexpr size_t kHelloReplySize = 4 + kNonceSize;
// Login request: user (NUL-padded), digest, u32 heartbeat interval, u32 count.
constexpr size_t kLoginRequestSize = kUserFieldSize + kDigestSize + 8;
// Request prefix: u16 command, u16 zero, i32 arg1, i32 arg2; JSON follows.
constexpr size_t kRequestPrefixSize = 12;
// Status: i32 code.
constexpr size_t kStatusSize = 4;
// Media prefix of LiveFrame and VodFrame: u32 playback id (0 live), u32 frame
// type, u64 timestamp, u16 codec, u16 width or channel count, u16 height,
// u16 further value, u16 frame rate, u16 zero, u32 sample rate, u32 sample
// width code; the payload follows.
constexpr size_t kMediaPrefixSize = 36;
constexpr uint32_t kMaxFrameType = 5;
// Record-search result: u32 query id, then NUL-ended JSON.
constexpr size_t kQueryIdSize = 4;

// Commands of the generic request.
enum Command : uint16_t {
    CmdSetDatetime = 0x0101,
    CmdSetVideo = 0x0102,
    CmdSetAudio = 0x0103,
    CmdSetVideoOsd = 0x0104,
    CmdSetQwt = 0x0105,
    CmdSetLamp = 0x0106,
    CmdSetVideoColor = 0x0107,
    CmdSetDefaultUser = 0x0108,
    CmdSetSystemInfo = 0x0109,
    CmdSetAutoMaintain = 0x010A,
    CmdSetGb28181 = 0x010B,
    CmdGetDatetime = 0x0201,
    CmdGetSystemInfo = 0x0202,
    CmdGetStorageDiskInfo = 0x0203,
    CmdGetWifiStrength = 0x0204,
    CmdGetCellularStrength = 0x0205,
    CmdReboot = 0x0301,
    CmdReset = 0x0302, // arg1 = mode
    CmdClearCustom = 0x0303,
    CmdSetHeartbeat = 0x0304, // arg1 = interval s, arg2 = count
    CmdFormatStorageDisk = 0x0305,
    CmdFactoryTestMic = 0x0401, // arg1 = on
    CmdFactoryTestSpeaker = 0x0402,
    CmdFactoryTestIrCut = 0x0403, // arg1 = on
    CmdFactoryTestLamp = 0x0404,  // arg1 = lamp type
    CmdFactoryTestSwitchSensor = 0x0405,
    CmdPtzControl = 0x0501, // arg1 = command, arg2 = speed
    CmdPtzAddPreset = 0x0502,
    CmdPtzDeletePreset = 0x0503,
    CmdPtzCallPreset = 0x0504,
    CmdLiveStart = 0x0601, // arg1 = stream
    CmdLiveStop = 0x0602,
    CmdLiveRequestIFrame = 0x0603,
    CmdTalkStart = 0x0701,
    CmdTalkStop = 0x0702,
    CmdOtaStart = 0x0801, // body = firmware header
    CmdOtaStartTransfer = 0x0802,
    CmdOtaTransferData = 0x0803, // body = one chunk
    CmdOtaStopTransfer = 0x0804,
    CmdOtaStartProgram = 0x0805,
    CmdOtaGetProgramProgress = 0x0806, // reply = i32 progress
    CmdOtaStop = 0x0807,
    CmdFileUploadStart = 0x0901, // body = file header
    CmdFileUploadStartTransfer = 0x0902,
    CmdFileUploadTransferData = 0x0903,
    CmdFileUploadStopTransfer = 0x0904,
    CmdFileUploadStop = 0x0905,
    CmdVodStart = 0x0A01,         // arg1 = playback id, JSON body
    CmdVodDownloadStart = 0x0A02, // arg1 = download id, JSON body
    CmdVodResume = 0x0A03,        // arg1 = id
    CmdVodPause = 0x0A04,
    CmdVodSeek = 0x0A05,     // arg1 = id, JSON body
    CmdVodSetSpeed = 0x0A06, // arg1 = id, JSON body
    CmdVodStop = 0x0A07,
    CmdVodDownloadStop = 0x0A08,
    CmdVodQuery = 0x0A09, // arg1 = query id, JSON body; results come as VodQueryResult
};

// Splits a received byte stream into messages. Every header is validated
// before its length is believed, so a peer can never make the reader wait
// for or buffer more than one maximum-size message.
class FrameReader
{
  public:
    enum class Next { Message, NeedMore, Fault };

    void append(const uint8_t *data, size_t size) { buffer_.insert(buffer_.end(), data, data + size); }
    // Takes the next complete message out of the buffer. On Fault `error`
    // tells why; the stream is unusable from then on.
    Next next(Header &header, std::vector<uint8_t> &body, HeaderError &error);
    size_t buffered() const { return buffer_.size(); }

  private:
    std::vector<uint8_t> buffer_;
};

// Login digest: HMAC-SHA256 keyed with SHA-256(password) over nonce || user.
// The clear password never leaves the host.
std::array<uint8_t, kDigestSize> loginDigest(const std::string &password, const uint8_t *nonce, size_t nonceSize,
                                             const std::string &user);

} // namespace merc::wire
