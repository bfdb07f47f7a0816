// The online road's bridge to the firmware-server client, on the client's
// local store only (nothing here reaches a server): called straight when the
// client lives in the caller's thread, and as blocking queued calls when it
// serves from a thread of its own.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "firmware_online_upgrader.h"
#include "online_firmware_client.h"
#include "upgrade_test_files.h"

namespace
{

// Puts an image where the store looks for it: a folder per model, with the version as the file
// name. It returns void because the ASSERT macros need that, and a failed one leaves just this
// helper, not the calling test.
void storeImage(const FirmwareOnlineUpgrader &upgrader, const QString &model, const QString &version,
                const QByteArray &bytes)
{
    const QString folder = upgrader.store().modelFolder(model);
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(QDir(folder).filePath(version));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Takes one image through listing, reading and removal. The order matters, as the final checks
// expect the store to be empty again.
void exerciseStore(FirmwareOnlineUpgrader &upgrader)
{
    const QByteArray image = upgrade_test::firmwareBytes(QStringLiteral("QC-100"));
    storeImage(upgrader, QStringLiteral("QC-100"), QStringLiteral("V01.12.60"), image);
    FirmwareServerClient client(&upgrader);

    const LocalFirmwareList stored = client.getLocalFirmwareVersions();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().model, QStringLiteral("QC-100"));
    EXPECT_EQ(stored.first().version, QStringLiteral("V01.12.60"));

    QByteArray read;
    EXPECT_TRUE(client.readFirmware(QStringLiteral("QC-100"), read));
    EXPECT_EQ(read, image);
    EXPECT_FALSE(client.readFirmware(QStringLiteral("QC-404"), read));

    FirmwareResults results;
    int reports = 0;
    // An empty request succeeds with no results and no progress reports, so the download path is
    // exercised without a transfer.
    EXPECT_TRUE(client.downloadFirmwares({}, results, [&reports](const QString &, double, double) { ++reports; }));
    EXPECT_TRUE(results.isEmpty());
    EXPECT_EQ(reports, 0);

    client.removeFirmware(QStringLiteral("QC-100"));
    EXPECT_TRUE(client.getLocalFirmwareVersions().isEmpty());
    EXPECT_FALSE(client.readFirmware(QStringLiteral("QC-100"), read));
}

} // namespace

TEST(OnlineFirmwareClient, CallsTheClientInTheCallersThread)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    FirmwareOnlineUpgrader upgrader(base.path());
    // The upgrader stays in the test's thread, so the calls take the direct path.
    exerciseStore(upgrader);
}

TEST(OnlineFirmwareClient, CallsTheClientInItsOwnThreadAndWaits)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    QThread service;
    auto *upgrader = new FirmwareOnlineUpgrader(base.path());
    // Created without a parent, because Qt refuses to move an object that has one.
    upgrader->moveToThread(&service);
    // Deletes the upgrader as its thread finishes, so the test must not use it after quit.
    QObject::connect(&service, &QThread::finished, upgrader, &QObject::deleteLater);
    service.start();
    exerciseStore(*upgrader);
    service.quit();
    // Waits for the thread to end before the QThread and the temporary folder are destroyed.
    service.wait();
}
