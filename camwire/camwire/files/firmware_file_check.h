#ifndef CAMWIRE_FIRMWARE_FILE_CHECK_H
#define CAMWIRE_FIRMWARE_FILE_CHECK_H

// Checks of firmware images and of configuration and custom files before an
// upgrade or an import, and the process-wide kept configuration and custom
// files that the imports send.
//
// A kept file is replaced only whole: a check builds the new one completely
// and publishes it on success; an import holds its own reference for the
// whole run, so a later check never changes what an import is sending.

#include <memory>

#include <QByteArray>
#include <QString>

#include "camwire_global.h"
#include "firmware_file_headers.h"
#include "ksdk_types.h"

// A configuration or custom file that passed its check.
struct CAMWIRE_EXPORT KeptConfigFile {
    // The header to send: scrambled 0, payloadCrc over the plain payload,
    // configFlag 1 for configuration files and 0 for custom files.
    ConfigFileHeader header;
    // The whole file as read, its payload (from byte 64 on) unscrambled; the
    // header copy inside it is left as read.
    QByteArray file;

    QByteArray headerBytes() const { return header.toBytes(); }
    QByteArray payload() const
    {
        return file.mid(static_cast<int>(ConfigFileHeader::kSize), static_cast<int>(header.payloadLength));
    }
};

class CAMWIRE_EXPORT FirmwareFileCheck
{
  public:
    // KRetError: RetSuccess when the file passed and is now kept, RetFailed
    // for every failure (the previously kept file of that kind is dropped).
    static KRetError checkConfigFile(const QString &path);
    static KRetError checkCustomFile(const QString &path);
    // RetSuccess when the image passed and was rewritten in place (payload
    // plain, header with scrambled 0 and the plain payload's CRC).
    static KRetError checkFirmwareFile(QByteArray &image);

    // The model texts of the kept configuration and custom headers are equal.
    static bool isConfigCustomFileModelMatched();
    // The device's DeviceModel2 is empty or equals the kept file's model; for
    // custom files firmware below 01.12.72 takes only file version 1.
    static bool isConfigFileModelMatched(const KDevSrchUserData &device);
    static bool isCustomFileModelMatched(const KDevSrchUserData &device);
    static bool isFirmwareFileModelMatched(const KDevSrchUserData &device, const QByteArray &image);

    // The kept files; null when no check of that kind has passed since the
    // last one that failed.
    static std::shared_ptr<const KeptConfigFile> keptConfigFile();
    static std::shared_ptr<const KeptConfigFile> keptCustomFile();

    // A SoftwareVersion "V1.12.55" as "01.12.55" (numbers not read are 0; a
    // lower-case first letter reads as 00.00.00).
    static QString firmwareVersionText(const KDevSrchUserData &device);

    // Largest configuration or custom file read into memory.
    static constexpr qint64 kMaxConfigFileSize = 256LL * 1024 * 1024;
};

#endif
