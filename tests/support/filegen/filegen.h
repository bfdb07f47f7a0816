#pragma once
// Builds firmware images ("KUFH", 544-byte header) and configuration or
// custom files ("KCTH", 64-byte header) for tests, valid or with one named
// fault. The CRC is computed here independently of the code under test; the
// scramble table is the product's own.
#include <cstdint>
#include <string>
#include <vector>

namespace quillet::test::filegen
{

enum class Kind { Config, Custom, Firmware };

enum class Fault {
    None,
    BadMagic,        // magic "XXXX"
    ZeroHeaderCrc,   // header CRC field 0
    BadHeaderCrc,    // header CRC field off by one
    CorruptPayload,  // one payload byte changed after the CRC was computed
    BadPayloadCrc,   // the (not compared) payload CRC field is garbage
    WrongDeviceType, // 0xA0000002
    EmptyModel,
    ZeroVersion,
    ZeroPayloadLength, // header says 0, file holds only the header
    TruncatedByOne,    // file one byte shorter than the header says
    ExtraByte,         // file one byte longer than the header says
    NotScrambled,      // scrambled flag 0, payload plain
    EmptyInfoText,     // firmware only
};

struct FileRecipe {
    Kind kind = Kind::Firmware;
    std::string model = "QC-100";
    uint32_t deviceType = 0xA0000001u;
    uint32_t fileVersion = 1;
    std::string infoText = "main image"; // firmware only
    std::string partition = "kernel";    // firmware only
    std::vector<uint8_t> payload;        // plain; a default payload when empty
};

// The plain payload that make() uses when FileRecipe::payload is empty.
std::vector<uint8_t> defaultPayload(std::size_t length = 1000);

// The file's bytes.
std::vector<uint8_t> make(const FileRecipe &recipe, Fault fault = Fault::None);

// Writes bytes to a file; false on failure.
bool writeFile(const std::string &path, const std::vector<uint8_t> &bytes);

// CRC-32 (reflected, polynomial 0xEDB88320), bit by bit.
uint32_t referenceCrc32(const uint8_t *data, std::size_t length);

} // namespace quillet::test::filegen
