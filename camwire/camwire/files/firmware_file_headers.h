#ifndef CAMWIRE_FIRMWARE_FILE_HEADERS_H
#define CAMWIRE_FIRMWARE_FILE_HEADERS_H

// Headers of firmware images ("KUFH", 544 bytes) and of configuration and
// custom files ("KCTH", 64 bytes). Numbers are little-endian; the headers
// are read from and written to bytes field by field, never by casting a
// buffer.

#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "camwire_global.h"

struct CAMWIRE_EXPORT ConfigFileHeader {
    static constexpr std::size_t kSize = 64;

    char magic[4] = {};
    uint32_t headerCrc = 0;
    uint32_t deviceType = 0;
    char model[16] = {};
    uint32_t fileVersion = 0;
    uint32_t scrambled = 0;
    uint32_t payloadLength = 0;
    uint32_t payloadCrc = 0;
    uint8_t configFlag = 0;
    uint8_t reserved[19] = {};

    // False when fewer than kSize bytes are given.
    static bool read(const char *bytes, std::size_t length, ConfigFileHeader &header);
    QByteArray toBytes() const;
};

struct CAMWIRE_EXPORT FirmwareFileHeader {
    static constexpr std::size_t kSize = 544;

    char magic[4] = {};
    uint32_t headerCrc = 0;
    uint32_t deviceType = 0;
    char model[16] = {};
    uint32_t fileVersion = 0;
    uint32_t scrambled = 0;
    char infoText[16] = {};
    char partition[8] = {};
    uint32_t payloadLength = 0;
    uint32_t payloadCrc = 0;
    uint8_t reserved[476] = {};

    static bool read(const char *bytes, std::size_t length, FirmwareFileHeader &header);
    QByteArray toBytes() const;
};

#endif
