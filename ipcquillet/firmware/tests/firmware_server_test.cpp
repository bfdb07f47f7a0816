// The firmware-server client against vsftpd with TLS on 127.0.0.1:1231: the
// index fetch with pruning, several downloads at once with a stalling peer
// among them, the prefetch, the service thread, and the refusals (plain FTP,
// a certificate for another name, an unknown CA).
#include <gtest/gtest.h>

#include "installed_tool/installed_tool.h"

#include "device_registry.h"
#include "firmware_online_upgrader.h"
#include "ftps_test_server.h"
#include "knet_device.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

using quillet::test::FtpsTestServer;
using quillet::test::StallingListener;

namespace
{

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray image(char fill, int size)
{
    return QByteArray(size, fill);
}

class FirmwareServerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Root is the test runner's to give; vsftpd the install script's.
        if (::geteuid() != 0)
            GTEST_SKIP() << "the FTPS server needs root (private mount namespace and vsftpd)";
        QString why;
        QUILLET_REQUIRE_INSTALLED(FtpsTestServer::available(&why), qPrintable(why));
        DeviceRegistry::clearForTest();
    }
    void TearDown() override { DeviceRegistry::clearForTest(); }

    void startServer(const FtpsTestServer::Options &options = {})
    {
        QString error;
        ASSERT_TRUE(server_.start(options, &error)) << qPrintable(error);
    }

    FirmwareServerConfig config() const
    {
        FirmwareServerConfig config;
        config.host = "127.0.0.1";
        config.user = FtpsTestServer::user();
        config.password = FtpsTestServer::password();
        config.caFile = server_.caFile();
        // The real time-outs: libcurl counts the connection time-out from the
        // start of a transfer up to its data connection, so a shorter one
        // would fail good transfers on a loaded machine.
        return config;
    }

    void putIndex(const QByteArray &index) { ASSERT_TRUE(server_.putFile("ipc/version.ini", index)); }

    QString storePath(const QString &relative) const { return QDir(client_.store().storeFolder()).filePath(relative); }

    QTemporaryDir base_;
    FtpsTestServer server_;
    FirmwareOnlineUpgrader client_{base_.path()};
};

TEST_F(FirmwareServerTest, IndexFetchListsEntriesAndPrunesTheStore)
{
    startServer();
    putIndex("[IPC-A]\nversion=V1.2.3\nurl=" + FtpsTestServer::url("ipc/a.bin").toUtf8() +
             "\n[IPC-B]\nversion=V2.0.0\nurl=" + FtpsTestServer::url("ipc/b.bin").toUtf8() +
             "\n[IPC-C]\nversion=V1.0.0\nurl=http://127.0.0.1/c.bin\n[..]\nversion=V1.0.0\n");
    client_.setServerConfig(config());
    ASSERT_TRUE(writeFile(storePath("IPC-A/V01.02.02"), "older"));
    ASSERT_TRUE(writeFile(storePath("IPC-B/V02.00.01"), "newer"));
    ASSERT_TRUE(writeFile(storePath("IPC-C/V01.00.00"), "equal"));
    ASSERT_TRUE(writeFile(storePath("IPC-Z/V01.00.00"), "gone from the index"));

    QVariant urlFirms;
    ASSERT_TRUE(client_.getRealtimeFirmwareVersions(urlFirms));
    const UrlFirmwareList list = urlFirms.value<UrlFirmwareList>();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].model, "IPC-A");
    EXPECT_EQ(list[0].version, "V01.02.03");
    EXPECT_EQ(list[0].url, FtpsTestServer::url("ipc/a.bin"));

    EXPECT_FALSE(QFileInfo::exists(storePath("IPC-A")));
    EXPECT_TRUE(QFileInfo::exists(storePath("IPC-B/V02.00.01")));
    EXPECT_TRUE(QFileInfo::exists(storePath("IPC-C/V01.00.00")));
    EXPECT_FALSE(QFileInfo::exists(storePath("IPC-Z")));
    EXPECT_TRUE(QFileInfo::exists(client_.store().indexPath()));
    const QHash<QString, QString> local = client_.localVersions();
    EXPECT_EQ(local.size(), 2);
    EXPECT_EQ(local.value("IPC-B"), "V02.00.01");
}

TEST_F(FirmwareServerTest, DownloadsArriveWhileAStalledPeerAndForeignUrlsFail)
{
    startServer();
    const QByteArray a = image('a', 300000);
    const QByteArray b = image('b', 1000);
    ASSERT_TRUE(server_.putFile("ipc/a.bin", a));
    ASSERT_TRUE(server_.putFile("ipc/b.bin", b));
    StallingListener stalled;
    ASSERT_TRUE(stalled.isListening());
    client_.setServerConfig(config());

    QHash<QString, double> lastProgress;
    QObject::connect(&client_, &FirmwareOnlineUpgrader::sig_downloadFirmwaresProgress,
                     [&lastProgress](const QString &model, double total, double now) {
                         EXPECT_GT(total, 0);
                         lastProgress[model] = now;
                     });
    const UrlFirmwareList wanted = {
        {"IPC-A", "V01.02.03", FtpsTestServer::url("ipc/a.bin")},
        {"IPC-B", "V02.00.00", FtpsTestServer::url("ipc/b.bin")},
        {"IPC-S", "V01.00.00", QString("ftp://127.0.0.1:%1/ipc/s.bin").arg(stalled.port())},
        {"IPC-M", "V01.00.00", FtpsTestServer::url("ipc/missing.bin")},
        {"IPC-H", "V01.00.00", "http://127.0.0.1:1/h.bin"},
        {"..", "V01.00.00", FtpsTestServer::url("ipc/a.bin")},
    };
    QVariant results;
    ASSERT_TRUE(client_.downloadFirmwares(QVariant::fromValue(wanted), results));
    const FirmwareResults done = results.value<FirmwareResults>();
    EXPECT_TRUE(done.value("IPC-A"));
    EXPECT_TRUE(done.value("IPC-B"));
    EXPECT_FALSE(done.value("IPC-S", true));
    EXPECT_FALSE(done.value("IPC-M", true));
    EXPECT_FALSE(done.value("IPC-H", true));
    EXPECT_FALSE(done.value("..", true));

    EXPECT_EQ(readFile(storePath("IPC-A/V01.02.03")), a);
    EXPECT_EQ(readFile(storePath("IPC-B/V02.00.00")), b);
    EXPECT_FALSE(QFileInfo::exists(storePath("IPC-S")));
    EXPECT_FALSE(QFileInfo::exists(client_.store().downloadPath("IPC-A", "V01.02.03")));
    EXPECT_EQ(lastProgress.value("IPC-A"), a.size());
    QByteArray stored;
    ASSERT_TRUE(client_.readFirmware("IPC-A", stored));
    EXPECT_EQ(stored, a);
    // Nothing outside the store was written for the refused name.
    EXPECT_FALSE(QFileInfo::exists(QDir(client_.store().downloadFolder()).filePath(".._V01.00.00_temp")));
}

TEST_F(FirmwareServerTest, PrefetchFollowsTheIndexForModelsOnTheNetwork)
{
    startServer();
    const QByteArray a = image('a', 5000);
    ASSERT_TRUE(server_.putFile("ipc/a.bin", a));
    putIndex("[IPC-A]\nversion=V1.2.3\nurl=" + FtpsTestServer::url("ipc/a.bin").toUtf8() +
             "\n[IPC-B]\nversion=V2.0.0\nurl=" + FtpsTestServer::url("ipc/b.bin").toUtf8() +
             "\n[IPC-N]\nversion=V1.0.0\nurl=" + FtpsTestServer::url("ipc/n.bin").toUtf8() + "\n");
    client_.setServerConfig(config());
    ASSERT_TRUE(writeFile(storePath("IPC-B/V02.00.01"), "newer than the index"));
    ASSERT_TRUE(writeFile(storePath("IPC-N/V01.00.00"), "same as the index"));

    KDevSrchUserData record{};
    camwire::setFieldText(record.DeviceModel2, "IPC-A");
    DevicePtr device(new KNetDevice(CmdProtoTavo, 1, 2));
    device->setUserData(record);
    DeviceRegistry::insert("SN-A", device);

    client_.onSvcTimeout();
    EXPECT_EQ(readFile(storePath("IPC-A/V01.02.03")), a);
    EXPECT_FALSE(QFileInfo::exists(storePath("IPC-B"))); // differs from the index
    EXPECT_TRUE(QFileInfo::exists(storePath("IPC-N/V01.00.00")));
    EXPECT_EQ(client_.localVersions().size(), 2);
}

TEST_F(FirmwareServerTest, ServiceThreadServesBlockingCallsByName)
{
    startServer();
    putIndex("[IPC-A]\nversion=V1.0.0\nurl=" + FtpsTestServer::url("ipc/a.bin").toUtf8() + "\n");
    client_.setServerConfig(config());
    client_.start();
    bool ok = false;
    QVariant urlFirms;
    ASSERT_TRUE(QMetaObject::invokeMethod(&client_, "getRealtimeFirmwareVersions", Qt::BlockingQueuedConnection,
                                          Q_RETURN_ARG(bool, ok), Q_ARG(QVariant &, urlFirms)));
    EXPECT_TRUE(ok);
    EXPECT_EQ(urlFirms.value<UrlFirmwareList>().size(), 1);
    QVariant local;
    ASSERT_TRUE(QMetaObject::invokeMethod(&client_, "getLocalFirmwareVersions", Qt::BlockingQueuedConnection,
                                          Q_RETURN_ARG(QVariant, local)));
    EXPECT_TRUE(local.value<LocalFirmwareList>().isEmpty());
    client_.stop();
}

TEST_F(FirmwareServerTest, RefusedWithoutVerifiedTls)
{
    struct Case {
        const char *name;
        bool tls;
        FtpsTestServer::Certificate certificate;
        bool trustCa;
    };
    const Case cases[] = {
        {"plain FTP", false, FtpsTestServer::Certificate::Localhost, true},
        {"certificate for another name", true, FtpsTestServer::Certificate::WrongName, true},
        {"unknown CA", true, FtpsTestServer::Certificate::Localhost, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FtpsTestServer::Options options;
        options.tls = c.tls;
        options.certificate = c.certificate;
        startServer(options);
        putIndex("[IPC-A]\nversion=V9.0.0\nurl=" + FtpsTestServer::url("ipc/a.bin").toUtf8() + "\n");
        ASSERT_TRUE(server_.putFile("ipc/a.bin", "image"));
        FirmwareServerConfig settings = config();
        if (!c.trustCa) {
            settings.caFile.clear();
        }
        client_.setServerConfig(settings);
        ASSERT_TRUE(writeFile(client_.store().indexPath(), "[IPC-OLD]\nversion=V1.0.0\n"));
        ASSERT_TRUE(writeFile(storePath("IPC-A/V01.00.00"), "kept"));

        QVariant urlFirms;
        EXPECT_FALSE(client_.getRealtimeFirmwareVersions(urlFirms));
        // The last good index and the store stay as they were.
        EXPECT_EQ(readFile(client_.store().indexPath()), "[IPC-OLD]\nversion=V1.0.0\n");
        EXPECT_TRUE(QFileInfo::exists(storePath("IPC-A/V01.00.00")));

        QVariant results;
        const UrlFirmwareList wanted = {{"IPC-A", "V09.00.00", FtpsTestServer::url("ipc/a.bin")}};
        ASSERT_TRUE(client_.downloadFirmwares(QVariant::fromValue(wanted), results));
        EXPECT_FALSE(results.value<FirmwareResults>().value("IPC-A", true));
        EXPECT_FALSE(QFileInfo::exists(storePath("IPC-A/V09.00.00")));
        server_.stop();
    }
}

} // namespace
