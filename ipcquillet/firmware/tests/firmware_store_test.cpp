// The firmware index parser, the name check and the local store, without a
// server: names that would leave the store, the image that counts, the
// install by rename and owner-only folders.
#include <gtest/gtest.h>

#include "firmware_online_upgrader.h"
#include "firmware_records.h"
#include "firmware_store.h"
#include "firmware_transfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace
{

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

TEST(FirmwareNames, OnlyPlainNamesAreSafe)
{
    struct Case {
        QString name;
        bool safe;
    };
    const Case cases[] = {
        {"IPC-B2M", true},
        {"V01.02.03", true},
        {"a..b", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../x", false},
        {"a/b", false},
        {"a\\b", false},
        {"..\\x", false},
        {QString("a") + QChar(0) + "b", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isSafeFirmwareName(c.name), c.safe) << qPrintable(c.name);
    }
}

TEST(FirmwareIndex, ParsesGroupsNormalisesVersionsAndSkipsUnsafeModels)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("version.ini");
    ASSERT_TRUE(writeFile(path, "[IPC-A]\nversion=V1.2.3\nurl=ftp://h:1231/ipc/a.bin\n"
                                "[IPC-B]\nurl=ftp://h:1231/ipc/b.bin\n"
                                "[..]\nversion=V9.9.9\nurl=ftp://h:1231/ipc/x.bin\n"
                                "[\xe6\xa8\xa1\xe5\x9e\x8b]\nversion=V2.0.0\n"));
    UrlFirmwareList firmwares;
    ASSERT_TRUE(parseFirmwareIndex(path, &firmwares));
    ASSERT_EQ(firmwares.size(), 3);
    EXPECT_EQ(firmwares[0].model, "IPC-A");
    EXPECT_EQ(firmwares[0].version, "V01.02.03");
    EXPECT_EQ(firmwares[0].url, "ftp://h:1231/ipc/a.bin");
    EXPECT_EQ(firmwares[1].model, "IPC-B");
    EXPECT_TRUE(firmwares[1].version.isEmpty());
    EXPECT_EQ(firmwares[2].model, QString::fromUtf8("\xe6\xa8\xa1\xe5\x9e\x8b"));
    EXPECT_EQ(firmwares[2].version, "V02.00.00");
    EXPECT_TRUE(firmwares[2].url.isEmpty());

    EXPECT_FALSE(parseFirmwareIndex(dir.filePath("missing.ini"), &firmwares));
}

TEST(FirmwareUrls, AccountOnlyForFtpOnTheConfiguredHostAndNoUserInfoInLogs)
{
    struct Case {
        const char *url;
        bool server;
    };
    const Case cases[] = {
        {"ftp://fw.example:1231/ipc/a.bin", true},
        {"FTP://FW.example/ipc/a.bin", true},
        {"ftps://fw.example/ipc/a.bin", true},
        {"http://fw.example/ipc/a.bin", false},
        {"file:///etc/passwd", false},
        {"ftp://other.example/ipc/a.bin", false},
        {"ftp://fw.example.other/a.bin", false},
        {"", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isFirmwareServerUrl(c.url, "fw.example"), c.server) << c.url;
    }
    EXPECT_FALSE(isFirmwareServerUrl("ftp://fw.example/a.bin", ""));
    const QString logged = firmwareUrlForLog("ftp://ota:secret@fw.example:1231/ipc/a.bin");
    EXPECT_FALSE(logged.contains("secret"));
    EXPECT_FALSE(logged.contains("ota"));
    EXPECT_TRUE(logged.contains("fw.example:1231/ipc/a.bin"));
}

class FirmwareStoreTest : public ::testing::Test
{
  protected:
    QTemporaryDir base_;
    FirmwareStore store_{base_.path()};
};

TEST_F(FirmwareStoreTest, FoldersAreOwnerOnlyInTheCacheLayout)
{
    ASSERT_TRUE(store_.ensureFolders());
    EXPECT_EQ(store_.storeFolder(), QDir(base_.path()).filePath("IPCQuillet/Firmware"));
    EXPECT_EQ(store_.downloadFolder(), QDir(base_.path()).filePath("IPCQuillet/Tmp"));
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    for (const QString &folder :
         {QDir(base_.path()).filePath("IPCQuillet"), store_.storeFolder(), store_.downloadFolder()}) {
        const QFile::Permissions permissions =
            QFileInfo(folder).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        EXPECT_EQ(permissions, ownerOnly) << qPrintable(folder);
    }
    EXPECT_EQ(store_.downloadPath("IPC-A", "V01.00.00"),
              QDir(store_.downloadFolder()).filePath("IPC-A_V01.00.00_temp"));
    EXPECT_TRUE(store_.downloadPath("..", "V01.00.00").isEmpty());
    EXPECT_TRUE(store_.downloadPath("IPC-A", "../x").isEmpty());
}

TEST_F(FirmwareStoreTest, ScanAndReadTakeTheNameThatSortsLast)
{
    ASSERT_TRUE(store_.ensureFolders());
    const QDir dir(store_.storeFolder());
    ASSERT_TRUE(writeFile(dir.filePath("IPC-A/V01.02.03"), "old"));
    ASSERT_TRUE(writeFile(dir.filePath("IPC-A/V01.10.00"), "new"));
    ASSERT_TRUE(writeFile(dir.filePath("IPC-A/.V02.00.00.incoming"), "half"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("IPC-EMPTY")));

    const LocalFirmwareList found = store_.scan();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].model, "IPC-A");
    EXPECT_EQ(found[0].version, "V01.10.00");

    QByteArray image;
    EXPECT_TRUE(store_.read("IPC-A", &image));
    EXPECT_EQ(image, "new");
    EXPECT_FALSE(store_.read("IPC-MISSING", &image));
    EXPECT_FALSE(store_.read("IPC-EMPTY", &image));
}

TEST_F(FirmwareStoreTest, TraversalNamesNeverNameAFolder)
{
    ASSERT_TRUE(store_.ensureFolders());
    // A folder beside the store that a name like ".." would reach.
    const QString victim = QDir(base_.path()).filePath("IPCQuillet/Tmp/keep");
    ASSERT_TRUE(writeFile(victim, "keep"));
    FirmwareOnlineUpgrader client(base_.path());
    for (const QString &name :
         {QString(".."), QString("."), QString(""), QString("../Tmp"), QString("..\\Tmp"), QString("a/../../Tmp")}) {
        EXPECT_FALSE(store_.remove(name)) << qPrintable(name);
        client.removeFirmware(name);
        QByteArray image;
        EXPECT_FALSE(client.readFirmware(name, image)) << qPrintable(name);
        EXPECT_FALSE(store_.install(name, "V01.00.00", victim)) << qPrintable(name);
    }
    EXPECT_TRUE(QFile::exists(victim));
    EXPECT_TRUE(QFileInfo(store_.storeFolder()).isDir());
}

TEST_F(FirmwareStoreTest, InstallRenamesOverTheOldImageAndRemovesTheDownload)
{
    ASSERT_TRUE(store_.ensureFolders());
    const QString download = store_.downloadPath("IPC-A", "V01.00.00");
    ASSERT_TRUE(writeFile(download, "image-2"));
    ASSERT_TRUE(writeFile(QDir(store_.storeFolder()).filePath("IPC-A/V01.00.00"), "image-1"));
    ASSERT_TRUE(store_.install("IPC-A", "V01.00.00", download));
    EXPECT_FALSE(QFile::exists(download));
    QByteArray image;
    ASSERT_TRUE(store_.read("IPC-A", &image));
    EXPECT_EQ(image, "image-2");
    EXPECT_EQ(QDir(store_.modelFolder("IPC-A")).entryList(QDir::Files | QDir::Hidden).size(), 1);

    ASSERT_TRUE(store_.remove("IPC-A"));
    EXPECT_FALSE(QFileInfo::exists(store_.modelFolder("IPC-A")));
}

TEST_F(FirmwareStoreTest, EmptyDownloadListDoesNothing)
{
    FirmwareOnlineUpgrader client(base_.path());
    QVariant results;
    EXPECT_TRUE(client.downloadFirmwares(QVariant::fromValue(UrlFirmwareList()), results));
    EXPECT_TRUE(results.value<FirmwareResults>().isEmpty());
    EXPECT_TRUE(client.downloadFirmwares(QVariant(42), results));
    EXPECT_TRUE(client.getLocalFirmwareVersions().value<LocalFirmwareList>().isEmpty());
}

} // namespace
