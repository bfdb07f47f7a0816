/*
 * Validates configuration, custom and firmware files, unscrambles their payloads and tells whether
 * their model fits a device. A configuration or custom file is read from disk and kept in memory,
 * one per kind, for later model checks and imports; a firmware image stays with the caller and is
 * rewritten in place. Kept files are shared as pointers to const, swapped under one mutex, so
 * replacing one does not disturb a reader that already holds it. The model checks on kept files
 * return false until the matching file check has succeeded.
 */
#include "firmware_file_check.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include <QFile>

#include "camwire_log.h"
#include "file_crc32.h"
#include "file_scramble_table.h"

namespace
{

enum class ConfigKind { Config, Custom };

struct KeptState {
    std::mutex mutex;
    std::shared_ptr<const KeptConfigFile> config;
    std::shared_ptr<const KeptConfigFile> custom;
};

KeptState &kept()
{
    // Created on first use; C++ guarantees that concurrent first calls construct it once.
    static KeptState state;
    return state;
}

// Returns a reference into the shared state, so the caller must hold s.mutex while using it, as
// publish and current do.
std::shared_ptr<const KeptConfigFile> &slot(KeptState &s, ConfigKind kind)
{
    return kind == ConfigKind::Config ? s.config : s.custom;
}

void publish(ConfigKind kind, std::shared_ptr<const KeptConfigFile> file)
{
    KeptState &s = kept();
    std::lock_guard<std::mutex> lock(s.mutex);
    slot(s, kind) = std::move(file);
}

std::shared_ptr<const KeptConfigFile> current(ConfigKind kind)
{
    KeptState &s = kept();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Returned by value: the copied pointer keeps the file alive after the unlock, even if publish
    // then replaces the slot.
    return slot(s, kind);
}

template <std::size_t N> bool textNotEmpty(const char (&field)[N])
{
    return field[0] != '\0';
}

// Fixed-width text field as a log-safe string.
template <std::size_t N> QString fieldForLog(const char (&field)[N])
{
    return camwire::escapeForLog(field, N);
}

// DeviceModel2 empty, or equal to the file's model.
template <std::size_t N> bool modelMatches(const KDevSrchUserData &device, const char (&model)[N])
{
    const std::size_t n2 = camwire::fieldTextLength(device.DeviceModel2);
    if (n2 == 0)
        return true;
    // Comparing lengths first stops a prefix from matching: "K20" against "K200" fails at 3 versus
    // 4. strnlen also copes with a model that fills its field without a NUL.
    return strnlen(model, N) == n2 && std::memcmp(device.DeviceModel2, model, n2) == 0;
}

// The longest comparison is 7 bytes ("kernel" and its NUL), which stays inside the 8-byte field.
// "uboot" matches whatever follows its NUL, while "uboot2" does not.
bool partitionValid(const char (&partition)[8])
{
    static const char *const kPartitions[] = {"uboot", "kernel", "rootfs", "appfs", "flash"};
    for (const char *name : kPartitions) {
        // The terminating NUL takes part in the comparison.
        if (std::memcmp(partition, name, std::strlen(name) + 1) == 0)
            return true;
    }
    return false;
}

// The size must equal header plus payload exactly, so a truncated or padded file fails; the 64-bit
// sum cannot wrap for a large payloadLength. A configuration file may be unscrambled, a custom
// file may not.
bool configHeaderValid(const ConfigFileHeader &h, ConfigKind kind, qint64 fileSize)
{
    return std::memcmp(h.magic, "KCTH", 4) == 0 && h.headerCrc != 0 && h.deviceType == kDeviceTypeIpc &&
           textNotEmpty(h.model) && h.fileVersion != 0 && (kind == ConfigKind::Config || h.scrambled != 0) &&
           h.payloadLength != 0 &&
           static_cast<quint64>(fileSize) == ConfigFileHeader::kSize + static_cast<quint64>(h.payloadLength);
}

// Requires the scrambled flag, which is why checkFirmwareFile can unscramble without testing it.
bool firmwareHeaderValid(const FirmwareFileHeader &h, qint64 imageSize)
{
    return std::memcmp(h.magic, "KUFH", 4) == 0 && h.headerCrc != 0 && h.deviceType == kDeviceTypeIpc &&
           textNotEmpty(h.model) && h.fileVersion != 0 && h.scrambled != 0 && textNotEmpty(h.infoText) &&
           partitionValid(h.partition) && h.payloadLength != 0 &&
           static_cast<quint64>(imageSize) == FirmwareFileHeader::kSize + static_cast<quint64>(h.payloadLength);
}

// Checks the header and size first, then reads the whole file and checks its CRC. Publishing comes
// last, so a failure at any step leaves no file of this kind kept, and other threads never see one
// half processed.
KRetError checkConfigKind(const QString &path, ConfigKind kind)
{
    const char *what = kind == ConfigKind::Config ? "config" : "custom";
    // The previously kept file of this kind is dropped first; imports already
    // running keep their own reference to it.
    publish(kind, nullptr);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        CW_LOG_ERROR("(dvastt)open %s %s failed", what, qUtf8Printable(path));
        return RetFailed;
    }
    const QByteArray headBytes = file.read(static_cast<qint64>(ConfigFileHeader::kSize));
    ConfigFileHeader header;
    if (!ConfigFileHeader::read(headBytes.constData(), static_cast<std::size_t>(headBytes.size()), header)) {
        CW_LOG_ERROR("(dvastt)read %s header failed", what);
        return RetFailed;
    }
    const qint64 size = file.size();
    // The size limit is applied before the full read, so an oversized file is never loaded into
    // memory.
    if (!configHeaderValid(header, kind, size) || size > FirmwareFileCheck::kMaxConfigFileSize) {
        CW_LOG_ERROR("(dvastt)file header is invalid");
        return RetFailed;
    }

    auto fresh = std::make_shared<KeptConfigFile>();
    fresh->header = header;
    // Reading the header moved the position. The kept buffer must hold the whole file, because the
    // CRC and payload offsets count from its start.
    if (!file.seek(0)) {
        CW_LOG_ERROR("(dvastt)read %s data failed", what);
        return RetFailed;
    }
    fresh->file = file.read(size);
    // Catches a short read, for example when the file shrank after its size was taken.
    if (fresh->file.size() != size) {
        CW_LOG_ERROR("(dvastt)read %s data failed", what);
        return RetFailed;
    }
    const auto *bytes = reinterpret_cast<uint8_t *>(fresh->file.data());
    // Covers everything after the first 8 bytes, with the payload as stored, so it must run before
    // unscrambling. The header check has already ruled out a size below 8.
    const uint32_t crc = camwire::crc32(bytes + 8, static_cast<std::size_t>(size) - 8);
    if (crc != header.headerCrc) {
        CW_LOG_ERROR("(dvastt)%s crc check failed", what);
        return RetFailed;
    }
    uint8_t *payload = reinterpret_cast<uint8_t *>(fresh->file.data()) + ConfigFileHeader::kSize;
    const std::size_t payloadLength = header.payloadLength;
    // Clearing the flag records that the kept payload is now plain. This and the edits below
    // change only the header struct; the header bytes inside fresh->file stay as read.
    if (fresh->header.scrambled != 0) {
        camwire::scramblePayload(payload, payloadLength);
        fresh->header.scrambled = 0;
    }
    CW_LOG_INFO("(dvastt)%s crc-1 0x%x", what, fresh->header.payloadCrc);
    // Replaces the value from the file, so that it describes the unscrambled bytes now kept.
    fresh->header.payloadCrc = camwire::crc32(payload, payloadLength);
    fresh->header.configFlag = kind == ConfigKind::Config ? 1 : 0;
    CW_LOG_INFO("(dvastt)%s crc-2 0x%x", what, fresh->header.payloadCrc);
    CW_LOG_INFO("(dvastt)%s for %s", what, qUtf8Printable(fieldForLog(fresh->header.model)));
    publish(kind, std::move(fresh));
    return RetSuccess;
}

} // namespace

KRetError FirmwareFileCheck::checkConfigFile(const QString &path)
{
    return checkConfigKind(path, ConfigKind::Config);
}

KRetError FirmwareFileCheck::checkCustomFile(const QString &path)
{
    return checkConfigKind(path, ConfigKind::Custom);
}

// Each failure returns before the first write and leaves the image as it was; success changes both
// payload and header in place.
KRetError FirmwareFileCheck::checkFirmwareFile(QByteArray &image)
{
    FirmwareFileHeader header;
    if (!FirmwareFileHeader::read(image.constData(), static_cast<std::size_t>(image.size()), header)) {
        CW_LOG_ERROR("(dvastt)read firmware header failed");
        return RetFailed;
    }
    if (!firmwareHeaderValid(header, image.size())) {
        CW_LOG_ERROR("(dvastt)file header is invalid");
        return RetFailed;
    }
    const auto *bytes = reinterpret_cast<const uint8_t *>(image.constData());
    if (camwire::crc32(bytes + 8, static_cast<std::size_t>(image.size()) - 8) != header.headerCrc) {
        CW_LOG_ERROR("(dvastt)firmware crc check failed");
        return RetFailed;
    }
    // The non-const data() detaches a shared QByteArray, so other copies of the image keep their
    // original bytes.
    uint8_t *payload = reinterpret_cast<uint8_t *>(image.data()) + FirmwareFileHeader::kSize;
    camwire::scramblePayload(payload, header.payloadLength);
    // Goes into the image with the rewritten header, so a second check of the same image is
    // refused instead of scrambling the payload again.
    header.scrambled = 0;
    header.payloadCrc = camwire::crc32(payload, header.payloadLength);
    const QByteArray rewritten = header.toBytes();
    std::memcpy(image.data(), rewritten.constData(), FirmwareFileHeader::kSize);
    return RetSuccess;
}

bool FirmwareFileCheck::isConfigCustomFileModelMatched()
{
    const auto config = keptConfigFile();
    const auto custom = keptCustomFile();
    if (!config || !custom)
        return false;
    const std::size_t n = strnlen(config->header.model, sizeof config->header.model);
    return n == strnlen(custom->header.model, sizeof custom->header.model) &&
           std::memcmp(config->header.model, custom->header.model, n) == 0;
}

bool FirmwareFileCheck::isConfigFileModelMatched(const KDevSrchUserData &device)
{
    const auto config = keptConfigFile();
    if (!config)
        return false;
    return modelMatches(device, config->header.model);
}

bool FirmwareFileCheck::isCustomFileModelMatched(const KDevSrchUserData &device)
{
    const auto custom = keptCustomFile();
    if (!custom)
        return false;
    const QString version = firmwareVersionText(device);
    if (!modelMatches(device, custom->header.model))
        return false;
    // Plain string order works as version order here because two-digit parts are zero-padded:
    // "01.12.08" sorts before "01.12.72", whereas "1.12.8" would sort after "1.12.72". An
    // unparsable version reads "00.00.00" and so also needs file version 1.
    if (version < QLatin1String("01.12.72") && custom->header.fileVersion != 1) {
        CW_LOG_ERROR("(dvastt)V%s not support custom version %u", qUtf8Printable(version), custom->header.fileVersion);
        return false;
    }
    return true;
}

// Reads only the header and does not repeat the size or CRC checks of checkFirmwareFile.
bool FirmwareFileCheck::isFirmwareFileModelMatched(const KDevSrchUserData &device, const QByteArray &image)
{
    FirmwareFileHeader header;
    if (!FirmwareFileHeader::read(image.constData(), static_cast<std::size_t>(image.size()), header)) {
        CW_LOG_ERROR("(dvastt)read firmware header failed");
        return false;
    }
    return modelMatches(device, header.model);
}

std::shared_ptr<const KeptConfigFile> FirmwareFileCheck::keptConfigFile()
{
    return current(ConfigKind::Config);
}

std::shared_ptr<const KeptConfigFile> FirmwareFileCheck::keptCustomFile()
{
    return current(ConfigKind::Custom);
}

QString FirmwareFileCheck::firmwareVersionText(const KDevSrchUserData &device)
{
    // The extra zeroed byte guarantees a NUL for sscanf even when the version fills its field.
    char text[sizeof device.SoftwareVersion + 1] = {};
    std::memcpy(text, device.SoftwareVersion, camwire::fieldTextLength(device.SoftwareVersion));
    // Parts that sscanf does not reach stay 0: "V2.5" gives "02.05.00", and text without the
    // leading V gives "00.00.00".
    int major = 0;
    int minor = 0;
    int patch = 0;
    // Widths keep sscanf inside int range for any text a device sends.
    std::sscanf(text, "V%9d.%9d.%9d", &major, &minor, &patch);
    return QString::asprintf("%02d.%02d.%02d", major, minor, patch);
}
