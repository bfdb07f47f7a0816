#ifndef CAMWIRE_TESTS_UPGRADE_FILES_H
#define CAMWIRE_TESTS_UPGRADE_FILES_H
// Checked firmware images and kept configuration and custom files for the
// upgrade and import tests, made by the file generator and passed through
// the product's own checks, as the program does before a run.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <QByteArray>
#include <QTemporaryDir>

#include "filegen.h"
#include "knet_device.h"
#include "upload_step_machine.h"

namespace upgrade_test
{

namespace filegen = quillet::test::filegen;

inline std::vector<uint8_t> testPayload(std::size_t length, uint8_t seed = 1)
{
    std::vector<uint8_t> p(length);
    uint32_t x = 0x9E3779B9u * seed;
    for (auto &b : p) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return p;
}

// A firmware image that passed KNetDevice::checkFirmwareFile (payload plain).
inline QByteArray checkedImage(const std::vector<uint8_t> &payload)
{
    filegen::FileRecipe recipe;
    recipe.kind = filegen::Kind::Firmware;
    recipe.payload = payload;
    const std::vector<uint8_t> bytes = filegen::make(recipe);
    QByteArray image(reinterpret_cast<const char *>(bytes.data()), static_cast<int>(bytes.size()));
    EXPECT_EQ(KNetDevice::checkFirmwareFile(image), RetSuccess);
    return image;
}

// Writes a configuration or custom file and checks it, so that it is kept.
inline bool keepFile(QTemporaryDir &dir, filegen::Kind kind, const std::vector<uint8_t> &payload)
{
    filegen::FileRecipe recipe;
    recipe.kind = kind;
    recipe.payload = payload;
    const std::string path = dir.filePath(kind == filegen::Kind::Config ? "t.config" : "t.custom").toStdString();
    if (!filegen::writeFile(path, filegen::make(recipe)))
        return false;
    const QString qpath = QString::fromStdString(path);
    return (kind == filegen::Kind::Config ? KNetDevice::checkConfigFile(qpath) : KNetDevice::checkCustomFile(qpath)) ==
           RetSuccess;
}

// Writes a configuration or custom file with a bad magic and checks it. The
// check fails, and a failed check drops the file of its kind kept before it:
// the kept file is process-wide (one check, then a batch of devices), so a
// test that needs none kept starts with one failed check of each kind.
inline KRetError checkBadFile(QTemporaryDir &dir, filegen::Kind kind)
{
    filegen::FileRecipe recipe;
    recipe.kind = kind;
    const std::string path = dir.filePath(kind == filegen::Kind::Config ? "bad.config" : "bad.custom").toStdString();
    if (!filegen::writeFile(path, filegen::make(recipe, filegen::Fault::BadMagic)))
        return RetFailed;
    const QString qpath = QString::fromStdString(path);
    return kind == filegen::Kind::Config ? KNetDevice::checkConfigFile(qpath) : KNetDevice::checkCustomFile(qpath);
}

inline uint32_t crcOf(const std::vector<uint8_t> &payload)
{
    return filegen::referenceCrc32(payload.data(), payload.size());
}

// A short burn stall limit for one test, the earlier one back after it.
class ScopedBurnStallLimit
{
  public:
    explicit ScopedBurnStallLimit(uint32_t ms) : before_(uploadBurnStallLimitMs()) { setUploadBurnStallLimitMs(ms); }
    ~ScopedBurnStallLimit() { setUploadBurnStallLimitMs(before_); }
    ScopedBurnStallLimit(const ScopedBurnStallLimit &) = delete;
    ScopedBurnStallLimit &operator=(const ScopedBurnStallLimit &) = delete;

  private:
    const uint32_t before_;
};

} // namespace upgrade_test

#endif
