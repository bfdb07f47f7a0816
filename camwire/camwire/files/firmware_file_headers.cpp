/*
 * Converts the two file headers between their byte layout and plain structs, with the same result
 * on any host byte order. Each read takes its fields from fixed offsets and the matching toBytes
 * puts them back there, so a header read and written unchanged gives the same bytes. An offset
 * changed in one must change in the other.
 */
#include "firmware_file_headers.h"

#include <cstring>

namespace
{

uint32_t readU32(const char *p)
{
    // Unsigned bytes, since a plain char of 0x80 or more can be negative and would sign-extend
    // over the higher bits. Bytes 10 02 00 00 give 0x210.
    const auto *b = reinterpret_cast<const uint8_t *>(p);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}

void writeU32(char *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((v >> (8 * i)) & 0xffu);
}

} // namespace

bool ConfigFileHeader::read(const char *bytes, std::size_t length, ConfigFileHeader &h)
{
    // Returns before the first copy, so h stays unchanged on failure. True means only that enough
    // bytes were there; no field is checked.
    if (bytes == nullptr || length < kSize)
        return false;
    std::memcpy(h.magic, bytes, 4);
    h.headerCrc = readU32(bytes + 4);
    h.deviceType = readU32(bytes + 8);
    // The text may fill all 16 bytes; no NUL is added.
    std::memcpy(h.model, bytes + 12, 16);
    h.fileVersion = readU32(bytes + 28);
    h.scrambled = readU32(bytes + 32);
    h.payloadLength = readU32(bytes + 36);
    h.payloadCrc = readU32(bytes + 40);
    h.configFlag = static_cast<uint8_t>(bytes[44]);
    std::memcpy(h.reserved, bytes + 45, 19);
    return true;
}

QByteArray ConfigFileHeader::toBytes() const
{
    // Built in a fixed buffer: the compiler can then see every write is in bounds.
    char p[kSize] = {};
    std::memcpy(p, magic, 4);
    // Written as stored, not recomputed from the other fields.
    writeU32(p + 4, headerCrc);
    writeU32(p + 8, deviceType);
    std::memcpy(p + 12, model, 16);
    writeU32(p + 28, fileVersion);
    writeU32(p + 32, scrambled);
    writeU32(p + 36, payloadLength);
    writeU32(p + 40, payloadCrc);
    p[44] = static_cast<char>(configFlag);
    std::memcpy(p + 45, reserved, 19);
    // The explicit length keeps zero bytes, where a NUL-terminated copy would stop early.
    return QByteArray(p, static_cast<int>(kSize));
}

bool FirmwareFileHeader::read(const char *bytes, std::size_t length, FirmwareFileHeader &h)
{
    if (bytes == nullptr || length < kSize)
        return false;
    std::memcpy(h.magic, bytes, 4);
    h.headerCrc = readU32(bytes + 4);
    h.deviceType = readU32(bytes + 8);
    std::memcpy(h.model, bytes + 12, 16);
    h.fileVersion = readU32(bytes + 28);
    h.scrambled = readU32(bytes + 32);
    std::memcpy(h.infoText, bytes + 36, 16);
    std::memcpy(h.partition, bytes + 52, 8);
    h.payloadLength = readU32(bytes + 60);
    h.payloadCrc = readU32(bytes + 64);
    // 68 + 476 = 544, so the last copy ends exactly at kSize.
    std::memcpy(h.reserved, bytes + 68, 476);
    return true;
}

QByteArray FirmwareFileHeader::toBytes() const
{
    // Built in a fixed buffer: the compiler can then see every write is in bounds.
    char p[kSize] = {};
    std::memcpy(p, magic, 4);
    writeU32(p + 4, headerCrc);
    writeU32(p + 8, deviceType);
    std::memcpy(p + 12, model, 16);
    writeU32(p + 28, fileVersion);
    writeU32(p + 32, scrambled);
    std::memcpy(p + 36, infoText, 16);
    std::memcpy(p + 52, partition, 8);
    writeU32(p + 60, payloadLength);
    writeU32(p + 64, payloadCrc);
    std::memcpy(p + 68, reserved, 476);
    return QByteArray(p, static_cast<int>(kSize));
}
