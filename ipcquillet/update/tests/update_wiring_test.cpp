// The update client as the program wires it: AppInit::start gives it the
// program's version and the feed named in config/update.ini, and a signed
// package of a newer version is downloaded and installed beside the
// application folder. No version is set on the client by hand.
#include "app_init.h"
#include "app_test_environment.h"
#include "feed_signer.h"
#include "tool_ota.h"
#include "update_trust.h"
#include "wait/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <gtest/gtest.h>

namespace
{

using quillet::test::waitUntil;

// The program's own version with its last number raised.
QString newerThanTheProgram()
{
    QStringList parts = QStringLiteral(IPCQUILLET_VERSION).split(QLatin1Char('.'));
    parts.last() = QString::number(parts.last().toInt() + 1);
    return QStringLiteral("V") + parts.join(QLatin1Char('.'));
}

TEST(UpdateClientAsWired, InstallsANewerVersionAfterTheProgramStarted)
{
    FeedSigner signer;
    ASSERT_TRUE(signer.isValid());
    UpdateTrust::setPublicKeyForTests(signer.publicKey());

    const QString feedFolder = apptest::homeFolder() + QStringLiteral("/feed");
    ASSERT_TRUE(QDir().mkpath(feedFolder));
    const QByteArray package =
        makeTarPackage(apptest::homeFolder() + QStringLiteral("/scratch"), {{QStringLiteral("ipcquillet"), "next"}});
    ASSERT_FALSE(package.isEmpty());
    UpdateFeed feed;
    feed.app = QStringLiteral("IPCQuillet");
    feed.arch = QStringLiteral("x64");
    feed.version = newerThanTheProgram();
    feed.package = QStringLiteral("next.tar");
    signer.sign(&feed, package);
    ASSERT_TRUE(apptest::writeFile(feedFolder + QStringLiteral("/feed.json"), updateFeedToJson(feed)));
    ASSERT_TRUE(apptest::writeFile(feedFolder + QStringLiteral("/next.tar"), package));
    const QString feedUrl = QUrl::fromLocalFile(feedFolder + QStringLiteral("/feed.json")).toString();
    ASSERT_TRUE(apptest::writeFile(apptest::appFolder() + QStringLiteral("/config/update.ini"),
                                   "[Update]\nFeedUrl=" + feedUrl.toUtf8() + "\n"));

    // What the program's main does before AppInit::start.
    QCoreApplication::setApplicationVersion(QStringLiteral(IPCQUILLET_VERSION));
    AppInit::Instance()->start();

    ToolOTA *client = ToolOTA::Instance();
    bool complete = false;
    bool aborted = false;
    QObject receiver;
    QObject::connect(client, &ToolOTA::sig_downloadProgress, &receiver,
                     [&complete](double total, double now) { complete = complete || total == now; });
    QObject::connect(client, &ToolOTA::sig_abortUpgrade, &receiver, [&aborted] { aborted = true; });
    QMetaObject::invokeMethod(client, "startUpgrade", Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&] { return complete || aborted; }, 30000));
    EXPECT_FALSE(aborted) << "the download was refused";
    bool installed = false;
    QMetaObject::invokeMethod(client, "install", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, installed));
    EXPECT_TRUE(installed);
    const QString folder =
        QFileInfo(apptest::appFolder()).absolutePath() + QStringLiteral("/IPCQuillet-") + newerThanTheProgram();
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/ipcquillet"))) << qPrintable(folder);

    AppInit::Instance()->stop();
    UpdateTrust::setPublicKeyForTests({});
}

} // namespace
