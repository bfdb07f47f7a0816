/*
 * Builds firmware, config and custom files from recipes, damages them in one chosen way and checks
 * what FirmwareFileCheck accepts, logs and keeps. Firmware images are checked in memory and
 * rewritten in place, while config and custom files are read from a path and kept for later
 * matching and import. The kept files are static state that outlives a test, so the tests that
 * match against one first check a file of their own. The last test replaces the kept file while
 * several threads read it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include <QByteArray>
#include <QTemporaryDir>

#include "file_crc32.h"
#include "filegen.h"
#include "firmware_file_check.h"
#include "log_capture.h"

namespace fg = quillet::test::filegen;

namespace
{

// The constructor copies the bytes, so the image may be rewritten by a check and does not depend
// on the vector, which is often a temporary.
QByteArray toBytes(const std::vector<uint8_t> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), static_cast<int>(v.size()));
}

// Fills the two fields the matching tests vary. The default version, V1.12.72, is one that accepts
// a custom file of version 2, so a test that gives only a model is not refused for its version.
KDevSrchUserData device(const char *model2, const char *version = "V1.12.72")
{
    KDevSrchUserData d;
    camwire::setFieldText(d.DeviceModel2, model2);
    camwire::setFieldText(d.SoftwareVersion, version);
    return d;
}

class ConfigFileCheck : public ::testing::Test
{
  protected:
    // Calls without a name overwrite the same file, so paths that must exist side by side need
    // different names. The check is an EXPECT because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    QString write(const std::vector<uint8_t> &bytes, const char *name = "file.config")
    {
        const QString path = dir_.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(fg::writeFile(path.toStdString(), bytes));
        return path;
    }
    // gtest builds a new fixture for each test, so every test gets an empty directory, deleted
    // with its files afterwards.
    QTemporaryDir dir_;
};

} // namespace

// 0xCBF43926 is the standard CRC-32 check value for the text 123456789. Apart from that, the
// result is compared with an independent reference.
TEST(FileCrc32, CheckValue)
{
    EXPECT_EQ(camwire::crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(camwire::crc32("", 0), 0u);
    const auto payload = fg::defaultPayload(4099);
    EXPECT_EQ(camwire::crc32(payload.data(), payload.size()), fg::referenceCrc32(payload.data(), payload.size()));
    // A CRC can be continued: the value of the first 2000 bytes is the start value for the other
    // 2099, and the result must equal that of all 4099 in one call.
    const uint32_t half = camwire::crc32(payload.data(), 2000);
    EXPECT_EQ(camwire::crc32(payload.data() + 2000, payload.size() - 2000, half),
              camwire::crc32(payload.data(), payload.size()));
}

TEST(FirmwareCheck, ValidImageIsRewrittenInPlace)
{
    fg::FileRecipe recipe;
    QByteArray image = toBytes(fg::make(recipe));
    ASSERT_EQ(FirmwareFileCheck::checkFirmwareFile(image), RetSuccess);
    FirmwareFileHeader h;
    ASSERT_TRUE(FirmwareFileHeader::read(image.constData(), static_cast<std::size_t>(image.size()), h));
    EXPECT_EQ(h.scrambled, 0u);
    // The payload starts after a header of 544 bytes. After the check it must be plain, with the
    // header's scrambled field at 0 and its payload CRC matching the plain bytes.
    const QByteArray payload = image.mid(544);
    EXPECT_EQ(payload, toBytes(fg::defaultPayload()));
    EXPECT_EQ(h.payloadCrc, camwire::crc32(payload.constData(), static_cast<std::size_t>(payload.size())));
    // Checking the rewritten image again fails: it is no longer scrambled.
    EXPECT_EQ(FirmwareFileCheck::checkFirmwareFile(image), RetFailed);
}

TEST(FirmwareCheck, Faults)
{
    struct Case {
        const char *name;
        fg::Fault fault;
        const char *partition;
        const char *log;
    };
    // The expected log text shows which stage refused the image. A header CRC of zero counts as an
    // invalid header, while a wrong one gets as far as the CRC check. The partition rows carry no
    // other fault and show that the name must match in full and in case.
    const std::vector<Case> cases = {
        {"bad magic", fg::Fault::BadMagic, "kernel", "file header is invalid"},
        {"zero header crc", fg::Fault::ZeroHeaderCrc, "kernel", "file header is invalid"},
        {"bad header crc", fg::Fault::BadHeaderCrc, "kernel", "firmware crc check failed"},
        {"corrupt payload", fg::Fault::CorruptPayload, "kernel", "firmware crc check failed"},
        {"wrong device type", fg::Fault::WrongDeviceType, "kernel", "file header is invalid"},
        {"empty model", fg::Fault::EmptyModel, "kernel", "file header is invalid"},
        {"zero version", fg::Fault::ZeroVersion, "kernel", "file header is invalid"},
        {"zero payload", fg::Fault::ZeroPayloadLength, "kernel", "file header is invalid"},
        {"short by one", fg::Fault::TruncatedByOne, "kernel", "file header is invalid"},
        {"extra byte", fg::Fault::ExtraByte, "kernel", "file header is invalid"},
        {"not scrambled", fg::Fault::NotScrambled, "kernel", "file header is invalid"},
        {"empty info", fg::Fault::EmptyInfoText, "kernel", "file header is invalid"},
        {"partition appended", fg::Fault::None, "kernelx", "file header is invalid"},
        {"partition capital", fg::Fault::None, "Kernel", "file header is invalid"},
        {"partition empty", fg::Fault::None, "", "file header is invalid"},
        {"partition no terminator", fg::Fault::None, "rootfsXY", "file header is invalid"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fg::FileRecipe recipe;
        recipe.partition = c.partition;
        QByteArray image = toBytes(fg::make(recipe, c.fault));
        // QByteArray shares its data until one copy is written to, so before keeps the original
        // bytes even if the check changes image. A refused image has to come back unchanged.
        const QByteArray before = image;
        LogCapture capture;
        EXPECT_EQ(FirmwareFileCheck::checkFirmwareFile(image), RetFailed);
        EXPECT_EQ(image, before);
        EXPECT_TRUE(capture.contains(QString::fromLatin1(c.log))) << capture.joined().toStdString();
    }
    // Counterpart of the partition rows above: these five names are accepted.
    for (const char *partition : {"uboot", "kernel", "rootfs", "appfs", "flash"}) {
        fg::FileRecipe recipe;
        recipe.partition = partition;
        QByteArray image = toBytes(fg::make(recipe));
        EXPECT_EQ(FirmwareFileCheck::checkFirmwareFile(image), RetSuccess) << partition;
    }
    fg::FileRecipe recipe;
    // A wrong stored payload CRC alone does not refuse an image, whereas a corrupted payload does.
    QByteArray badPayloadCrc = toBytes(fg::make(recipe, fg::Fault::BadPayloadCrc));
    EXPECT_EQ(FirmwareFileCheck::checkFirmwareFile(badPayloadCrc), RetSuccess);
}

TEST(FirmwareCheck, ShortImages)
{
    LogCapture capture;
    // 543 is one byte less than the 544-byte header, the longest image that must still fail at
    // reading it.
    for (int size : {0, 1, 543}) {
        QByteArray image(size, 'K');
        EXPECT_EQ(FirmwareFileCheck::checkFirmwareFile(image), RetFailed);
    }
    EXPECT_TRUE(capture.contains(QStringLiteral("(dvastt)read firmware header failed")));
    // An empty device model normally matches any image, so false here can come only from the
    // header that is too short to read.
    EXPECT_FALSE(FirmwareFileCheck::isFirmwareFileModelMatched(device(""), QByteArray(543, '\0')));
}

// An empty DeviceModel2 matches every model. Otherwise the whole text must be equal: QC-1000 is
// refused although it begins with the image's QC-100.
TEST(FirmwareCheck, ModelMatch)
{
    fg::FileRecipe recipe;
    recipe.model = "QC-100";
    const QByteArray image = toBytes(fg::make(recipe));
    EXPECT_TRUE(FirmwareFileCheck::isFirmwareFileModelMatched(device(""), image));
    EXPECT_TRUE(FirmwareFileCheck::isFirmwareFileModelMatched(device("QC-100"), image));
    EXPECT_FALSE(FirmwareFileCheck::isFirmwareFileModelMatched(device("QC-200"), image));
    EXPECT_FALSE(FirmwareFileCheck::isFirmwareFileModelMatched(device("QC-1000"), image));
}

TEST_F(ConfigFileCheck, ValidConfigIsKept)
{
    fg::FileRecipe recipe;
    recipe.kind = fg::Kind::Config;
    LogCapture capture;
    // The file is given a wrong payload CRC on purpose. It still passes: the log shows the stored
    // value 0xdeadbeef, and the kept header holds the CRC computed from the plain payload.
    ASSERT_EQ(FirmwareFileCheck::checkConfigFile(write(fg::make(recipe, fg::Fault::BadPayloadCrc))), RetSuccess);
    const auto kept = FirmwareFileCheck::keptConfigFile();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->header.scrambled, 0u);
    EXPECT_EQ(kept->header.configFlag, 1);
    EXPECT_EQ(kept->payload(), toBytes(fg::defaultPayload()));
    // 1000 is the length of the default payload. The kept CRC covers the payload after
    // unscrambling, not the bytes in the file.
    EXPECT_EQ(kept->header.payloadCrc, fg::referenceCrc32(fg::defaultPayload().data(), 1000));
    // Config files have a 64-byte header, much shorter than the 544 bytes of a firmware image.
    EXPECT_EQ(kept->headerBytes().size(), 64);
    EXPECT_TRUE(capture.contains(QStringLiteral("(dvastt)config crc-1 0xdeadbeef")));
    EXPECT_TRUE(capture.contains(QStringLiteral("(dvastt)config for QC-100")));
}

// A file that is not scrambled is accepted as config, but refused as custom, as it is for
// firmware. The refused custom file must also leave nothing kept.
TEST_F(ConfigFileCheck, PlainConfigPassesPlainCustomDoesNot)
{
    fg::FileRecipe recipe;
    recipe.kind = fg::Kind::Config;
    ASSERT_EQ(FirmwareFileCheck::checkConfigFile(write(fg::make(recipe, fg::Fault::NotScrambled))), RetSuccess);
    EXPECT_EQ(FirmwareFileCheck::keptConfigFile()->payload(), toBytes(fg::defaultPayload()));
    recipe.kind = fg::Kind::Custom;
    EXPECT_EQ(FirmwareFileCheck::checkCustomFile(write(fg::make(recipe, fg::Fault::NotScrambled), "c.custom")),
              RetFailed);
    EXPECT_FALSE(FirmwareFileCheck::keptCustomFile());
}

// Custom files go through the same unscrambling as config files, but their header carries
// configFlag 0 where a config file has 1.
TEST_F(ConfigFileCheck, ValidCustomIsKeptWithFlagZero)
{
    fg::FileRecipe recipe;
    recipe.kind = fg::Kind::Custom;
    ASSERT_EQ(FirmwareFileCheck::checkCustomFile(write(fg::make(recipe), "c.custom")), RetSuccess);
    const auto kept = FirmwareFileCheck::keptCustomFile();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->header.configFlag, 0);
    EXPECT_EQ(kept->header.scrambled, 0u);
    EXPECT_EQ(kept->payload(), toBytes(fg::defaultPayload()));
}

TEST_F(ConfigFileCheck, Faults)
{
    struct Case {
        const char *name;
        fg::Fault fault;
        const char *log;
    };
    // There is no row for a file that is not scrambled, because that is valid for config.
    const std::vector<Case> cases = {
        {"bad magic", fg::Fault::BadMagic, "file header is invalid"},
        {"zero header crc", fg::Fault::ZeroHeaderCrc, "file header is invalid"},
        {"bad header crc", fg::Fault::BadHeaderCrc, "config crc check failed"},
        {"corrupt payload", fg::Fault::CorruptPayload, "config crc check failed"},
        {"wrong device type", fg::Fault::WrongDeviceType, "file header is invalid"},
        {"empty model", fg::Fault::EmptyModel, "file header is invalid"},
        {"zero version", fg::Fault::ZeroVersion, "file header is invalid"},
        {"header only", fg::Fault::ZeroPayloadLength, "file header is invalid"},
        {"short by one", fg::Fault::TruncatedByOne, "file header is invalid"},
        {"extra byte", fg::Fault::ExtraByte, "file header is invalid"},
    };
    fg::FileRecipe recipe;
    recipe.kind = fg::Kind::Config;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps a good file before each faulty one. Without it, an empty keptConfigFile()
        // afterwards would not prove that the failed check dropped the earlier file.
        ASSERT_EQ(FirmwareFileCheck::checkConfigFile(write(fg::make(recipe))), RetSuccess);
        // Created after the good check, so the log text below has to come from the faulty file.
        LogCapture capture;
        EXPECT_EQ(FirmwareFileCheck::checkConfigFile(write(fg::make(recipe, c.fault))), RetFailed);
        EXPECT_FALSE(FirmwareFileCheck::keptConfigFile());
        EXPECT_TRUE(capture.contains(QString::fromLatin1(c.log))) << capture.joined().toStdString();
    }
    LogCapture capture;
    EXPECT_EQ(FirmwareFileCheck::checkConfigFile(dir_.filePath(QStringLiteral("missing.config"))), RetFailed);
    EXPECT_TRUE(capture.contains(QStringLiteral("(dvastt)open config ")));
    // 63 bytes is one less than the config header, so reading the header fails before any field
    // can be judged.
    EXPECT_EQ(FirmwareFileCheck::checkConfigFile(write(std::vector<uint8_t>(63, 0))), RetFailed);
    EXPECT_TRUE(capture.contains(QStringLiteral("(dvastt)read config header failed")));
}

// A reader holds the first file while a second, with 300 payload bytes, takes its place and a bad
// third one is refused. The reader's copy must keep its bytes and its 1000-byte payload through
// both changes.
TEST_F(ConfigFileCheck, KeptFileStaysWholeForItsReaders)
{
    fg::FileRecipe recipe;
    recipe.kind = fg::Kind::Config;
    ASSERT_EQ(FirmwareFileCheck::checkConfigFile(write(fg::make(recipe))), RetSuccess);
    const auto importing = FirmwareFileCheck::keptConfigFile();
    const QByteArray before = importing->file;

    recipe.payload = fg::defaultPayload(300);
    recipe.model = "QC-300";
    ASSERT_EQ(FirmwareFileCheck::checkConfigFile(write(fg::make(recipe), "other.config")), RetSuccess);
    EXPECT_EQ(FirmwareFileCheck::checkConfigFile(write(fg::make(recipe, fg::Fault::BadHeaderCrc), "bad.config")),
              RetFailed);
    // The import that began before still sees its file unchanged.
    EXPECT_EQ(importing->file, before);
    EXPECT_EQ(importing->payload().size(), 1000);
}

TEST_F(ConfigFileCheck, ModelAndVersionMatching)
{
    fg::FileRecipe recipe;
    recipe.kind = fg::Kind::Config;
    recipe.model = "QC-100";
    ASSERT_EQ(FirmwareFileCheck::checkConfigFile(write(fg::make(recipe))), RetSuccess);
    EXPECT_TRUE(FirmwareFileCheck::isConfigFileModelMatched(device("")));
    EXPECT_TRUE(FirmwareFileCheck::isConfigFileModelMatched(device("QC-100")));
    EXPECT_FALSE(FirmwareFileCheck::isConfigFileModelMatched(device("QC-200")));

    recipe.kind = fg::Kind::Custom;
    recipe.fileVersion = 2;
    ASSERT_EQ(FirmwareFileCheck::checkCustomFile(write(fg::make(recipe), "c.custom")), RetSuccess);
    // Compares the two kept files with each other, without a device. It needs the config file from
    // the start of the test, so checking a custom file must not drop the kept config.
    EXPECT_TRUE(FirmwareFileCheck::isConfigCustomFileModelMatched());
    {
        LogCapture capture;
        // The empty model matches anything, so only the version can refuse here. Custom version 2
        // is refused for V1.12.71 and accepted for V1.12.72 just below.
        EXPECT_FALSE(FirmwareFileCheck::isCustomFileModelMatched(device("", "V1.12.71")));
        EXPECT_TRUE(capture.contains(QStringLiteral("(dvastt)V01.12.71 not support custom version 2")));
    }
    EXPECT_TRUE(FirmwareFileCheck::isCustomFileModelMatched(device("", "V1.12.72")));
    // The version would do here, so the refusal comes from the model alone.
    EXPECT_FALSE(FirmwareFileCheck::isCustomFileModelMatched(device("QC-200", "V1.12.72")));
    EXPECT_FALSE(FirmwareFileCheck::isCustomFileModelMatched(device("", "v1.13.0"))); // reads as 00.00.00

    // Custom version 1 is accepted even for firmware as old as V1.0.1. The new model, QC-900,
    // differs from the kept config's QC-100, so the comparison of the two kept files now fails.
    recipe.fileVersion = 1;
    recipe.model = "QC-900";
    ASSERT_EQ(FirmwareFileCheck::checkCustomFile(write(fg::make(recipe), "c1.custom")), RetSuccess);
    EXPECT_TRUE(FirmwareFileCheck::isCustomFileModelMatched(device("", "V1.0.1")));
    EXPECT_FALSE(FirmwareFileCheck::isConfigCustomFileModelMatched());
}

// Each of the three parts is padded to two digits, and missing parts count as zero, so V2 gives
// 02.00.00. Without a capital V in front nothing is read, and the text is all zeros.
TEST(FirmwareVersionText, Formats)
{
    EXPECT_EQ(FirmwareFileCheck::firmwareVersionText(device("", "V1.12.55")), QStringLiteral("01.12.55"));
    EXPECT_EQ(FirmwareFileCheck::firmwareVersionText(device("", "v1.12.55")), QStringLiteral("00.00.00"));
    EXPECT_EQ(FirmwareFileCheck::firmwareVersionText(device("", "V2")), QStringLiteral("02.00.00"));
    EXPECT_EQ(FirmwareFileCheck::firmwareVersionText(device("", "")), QStringLiteral("00.00.00"));
}

TEST_F(ConfigFileCheck, ChecksWhileImportsReadKeepEveryKeptFileWhole)
{
    // One thread checks alternating files while readers take the kept file as
    // an import would; every file a reader holds must stay consistent.
    fg::FileRecipe a;
    a.kind = fg::Kind::Config;
    fg::FileRecipe b = a;
    // The two payloads differ in length, 1000 against 3000 bytes, so a header combined with the
    // other file's payload would show in the length or the CRC.
    b.payload = fg::defaultPayload(3000);
    const QString pathA = write(fg::make(a), "a.config");
    const QString pathB = write(fg::make(b), "b.config");
    ASSERT_EQ(FirmwareFileCheck::checkConfigFile(pathA), RetSuccess);

    std::atomic<bool> stop{false};
    std::atomic<int> inconsistent{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                // Taken once per round, with header and payload both read from this one result.
                // Two separate calls could return two different files and report a mismatch that
                // is not there.
                const auto kept = FirmwareFileCheck::keptConfigFile();
                if (!kept)
                    continue;
                const QByteArray payload = kept->payload();
                if (payload.size() != static_cast<int>(kept->header.payloadLength) ||
                    camwire::crc32(payload.constData(), static_cast<std::size_t>(payload.size())) !=
                        kept->header.payloadCrc)
                    ++inconsistent;
                ++reads;
            }
        });
    }
    // Starts with file b, since a is already kept, and then alternates, so every check replaces
    // the kept file with the other one.
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(FirmwareFileCheck::checkConfigFile(i % 2 ? pathA : pathB), RetSuccess);
    // Must come before the joins, because the readers loop until they see it. The counters are
    // read after the joins, when no reader can change them.
    stop = true;
    for (auto &t : readers)
        t.join();
    EXPECT_EQ(inconsistent.load(), 0);
    // Without this the test would also pass if no reader had ever seen a kept file.
    EXPECT_GT(reads.load(), 0);
}
