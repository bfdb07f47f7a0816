/*
 * Builds upload files in memory for tests, either well formed or with one chosen fault, and can
 * write them to disk. The payload is checksummed, then scrambled, and placed behind a
 * little-endian header whose own CRC is computed last. Where a fault is applied relative to that
 * CRC decides whether the header check still matches.
 */
#include "filegen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "file_scramble_table.h"

namespace quillet::test::filegen
{
namespace
{

void putU32(std::vector<uint8_t> &b, std::size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Longer text is cut at width and no terminator is written; the zero-filled header supplies it. A
// 15-byte model at 12 leaves byte 27 as NUL, while an 8-byte partition fills its field completely.
void putText(std::vector<uint8_t> &b, std::size_t at, std::size_t width, const std::string &text)
{
    std::memcpy(&b[at], text.data(), std::min(text.size(), width));
}

} // namespace

uint32_t referenceCrc32(const uint8_t *data, std::size_t length)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        // The subtraction turns the low bit into a mask of all ones or all zeros, so the
        // polynomial is applied only when a 1 is shifted out.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::vector<uint8_t> defaultPayload(std::size_t length)
{
    std::vector<uint8_t> p(length);
    for (std::size_t i = 0; i < length; ++i)
        p[i] = static_cast<uint8_t>((i * 7 + 3) & 0xff);
    return p;
}

std::vector<uint8_t> make(const FileRecipe &recipe, Fault fault)
{
    const bool firmware = recipe.kind == Kind::Firmware;
    const std::size_t headerSize = firmware ? 544 : 64;
    std::vector<uint8_t> payload = recipe.payload.empty() ? defaultPayload() : recipe.payload;
    if (fault == Fault::ZeroPayloadLength)
        payload.clear();
    const uint32_t payloadLength = static_cast<uint32_t>(payload.size());
    // Must precede the scrambling, which works in place: the stored CRC describes the plain bytes.
    const uint32_t plainCrc = referenceCrc32(payload.data(), payload.size());
    const bool scrambled = fault != Fault::NotScrambled;
    if (scrambled)
        camwire::scramblePayload(payload.data(), payload.size());

    std::vector<uint8_t> b(headerSize, 0);
    std::memcpy(&b[0], fault == Fault::BadMagic ? "XXXX" : (firmware ? "KUFH" : "KCTH"), 4);
    putU32(b, 8, fault == Fault::WrongDeviceType ? 0xA0000002u : recipe.deviceType);
    if (fault != Fault::EmptyModel)
        putText(b, 12, 15, recipe.model);
    putU32(b, 28, fault == Fault::ZeroVersion ? 0 : recipe.fileVersion);
    putU32(b, 32, scrambled ? 1 : 0);
    const uint32_t storedPayloadCrc = fault == Fault::BadPayloadCrc ? 0xDEADBEEFu : plainCrc;
    if (firmware) {
        if (fault != Fault::EmptyInfoText)
            putText(b, 36, 15, recipe.infoText);
        putText(b, 52, 8, recipe.partition);
        putU32(b, 60, payloadLength);
        putU32(b, 64, storedPayloadCrc);
    } else {
        putU32(b, 36, payloadLength);
        putU32(b, 40, storedPayloadCrc);
        b[44] = 0x55; // overwritten by the check
    }
    b.insert(b.end(), payload.begin(), payload.end());
    if (fault == Fault::ExtraByte)
        b.push_back(0xAB);

    // Covers everything after the CRC field itself, including an extra byte. Faults set above are
    // therefore sealed under a matching header CRC, while those below break it.
    uint32_t crc = referenceCrc32(b.data() + 8, b.size() - 8);
    if (fault == Fault::ZeroHeaderCrc)
        crc = 0;
    if (fault == Fault::BadHeaderCrc)
        crc += 1;
    putU32(b, 4, crc);

    if (fault == Fault::CorruptPayload && b.size() > headerSize)
        b[headerSize + (b.size() - headerSize) / 2] ^= 0x01;
    if (fault == Fault::TruncatedByOne)
        b.pop_back();
    return b;
}

bool writeFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; its result counts
    // because buffered bytes may only fail to reach the disk there.
    return std::fclose(f) == 0 && ok;
}

} // namespace quillet::test::filegen
