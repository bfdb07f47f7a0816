// The update client in its own thread against signed file:// feeds in a
// temporary folder: checks, download progress, the checks of "install" and
// the new folder beside the current program; automatic checks.
#include "feed_signer.h"
#include "tool_ota.h"
#include "update_trust.h"
#include "wait/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>

namespace
{
// The two versions differ only in the last number, 83 against 90, so the feed built from kNewer
// passes the newer-than-current rule by that number alone.
const QString kCurrent = QStringLiteral("V2.0.0.83");
const QString kNewer = QStringLiteral("V2.0.0.90");

// True only when the file opened and every byte was accepted. An older file is truncated first, so
// a shorter new content leaves no tail of the old one. The file closes on return, so the client's
// thread can read it at once.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Gives an empty array when the file cannot be opened, so a missing file looks like an empty one.
// The tests therefore compare with content that is not empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden entries are listed too, so a leftover whose name starts with a dot would also be seen.
// Sorting by name lets the tests compare whole lists.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Collects the client's signals in the main thread (queued), so that no list
// is touched by two threads.
class Reports : public QObject
{
  public:
    // Create this in the main thread. The client emits from its own thread, so Qt queues each call
    // to the thread of this object, the context of the connections. The lists therefore change
    // only while the main thread processes events, and the connections end with this object.
    explicit Reports(ToolOTA *client)
    {
        connect(client, &ToolOTA::sig_lastestVersionNotify, this, [this](const QString &version, bool active) {
            versions.append({version, active});
        });
        connect(client, &ToolOTA::sig_downloadProgress, this, [this](double total, double now) {
            progress.append({total, now});
        });
        connect(client, &ToolOTA::sig_abortUpgrade, this, [this] { ++aborts; });
    }
    QList<QPair<QString, bool>> versions;
    QList<QPair<double, double>> progress;
    int aborts = 0;
};

using quillet::test::waitUntil;

// Each test gets its own temporary tree: apps/IPCQuillet is the running program, feed holds the
// published files, and download and scratch are working folders. The client is set up here but not
// opened, so a test can publish files or connect a Reports before its thread starts.
class UpdateClient : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(signer_.isValid());
        // The client checks feeds against this key from now on, so only what signer_ signed is
        // accepted. TearDown puts the built-in key back.
        UpdateTrust::setPublicKeyForTests(signer_.publicKey());
        apps_ = dir_.filePath(QStringLiteral("apps"));
        current_ = QDir(apps_).filePath(QStringLiteral("IPCQuillet"));
        feedFolder_ = dir_.filePath(QStringLiteral("feed"));
        QDir().mkpath(current_);
        QDir().mkpath(feedFolder_);
        ASSERT_TRUE(writeFile(QDir(current_).filePath(QStringLiteral("ipcquillet")), "running program"));
        package_ = makeTarPackage(dir_.filePath(QStringLiteral("scratch")),
                                  {{QStringLiteral("ipcquillet"), QByteArray("new program")},
                                   {QStringLiteral("lib/libcamwire.so"), QByteArray(70000, 'x')}});
        ASSERT_FALSE(package_.isEmpty());
        feed_.app = QStringLiteral("IPCQuillet");
        feed_.arch = QStringLiteral("x64");
        feed_.version = kNewer;
        feed_.package = QStringLiteral("IPCQuillet-V2.0.0.90.tar");
        // Signing comes after the other fields are filled, because the signature covers them. The
        // package is passed in because the feed also carries its size and hash.
        signer_.sign(&feed_, package_);
        // These values keep the client inside the temporary tree: with a URL set, open does not
        // read config/update.ini, and with a base set, install does not use the folder of the test
        // program.
        client_.setFeedUrl(QUrl::fromLocalFile(QDir(feedFolder_).filePath(QStringLiteral("feed.json"))).toString());
        client_.setCurrentVersion(kCurrent);
        client_.setInstallBase(apps_);
        client_.setDownloadFolder(dir_.filePath(QStringLiteral("download")));
    }

    void TearDown() override
    {
        // close waits for the client's thread to end, so the key is not changed under a running
        // check and no download writes into the folder while it is being removed.
        client_.close();
        UpdateTrust::setPublicKeyForTests({});
    }

    void publish(const UpdateFeed &feed, const QByteArray &package)
    {
        ASSERT_TRUE(writeFile(QDir(feedFolder_).filePath(QStringLiteral("feed.json")), updateFeedToJson(feed)));
        // A feed that names an absolute URL still gets its package beside it.
        const QString name = QUrl(feed.package).isRelative() ? feed.package : QStringLiteral("absolute.tar");
        ASSERT_TRUE(writeFile(QDir(feedFolder_).filePath(name), package));
    }

    // The default delays are two minutes and twelve hours, far longer than a test runs, and
    // automatic checks are off unless asked for.
    void open(bool autoCheck = false, int firstMs = 120000, int intervalMs = 43200000)
    {
        client_.open(QStringLiteral("IPCQuillet"), QStringLiteral("x64"), autoCheck, firstMs, intervalMs);
    }

    // Runs a download; true when it completed (total == received reported).
    bool download(QList<QPair<double, double>> *reports = nullptr)
    {
        // Connected before the download is requested, so even the first progress report is caught.
        Reports signals_(&client_);
        QMetaObject::invokeMethod(&client_, "startUpgrade", Qt::QueuedConnection);
        // The client reports equal amounts only after the package passed its checks, so one equal
        // pair means a verified download, not just the last byte received.
        const auto complete = [&signals_] {
            for (const auto &report : signals_.progress) {
                if (report.first == report.second) {
                    return true;
                }
            }
            return false;
        };
        // The result of the wait is not needed. After a timeout nothing is complete and no abort
        // was counted, so download returns false with lastAborts_ at 0, while a refused download
        // leaves 1.
        waitUntil([&] { return complete() || signals_.aborts > 0; }, 30000);
        if (reports) {
            *reports = signals_.progress;
        }
        lastAborts_ = signals_.aborts;
        return complete() && signals_.aborts == 0;
    }

    bool install()
    {
        bool result = false;
        // install runs in the client's thread while this one waits for its result. The client must
        // be open: without its own thread it lives in the calling thread, and a blocking queued
        // call there would never return.
        QMetaObject::invokeMethod(&client_, "install", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, result));
        return result;
    }

    QString newFolder() const { return QDir(apps_).filePath(QStringLiteral("IPCQuillet-V2.0.0.90")); }

    QTemporaryDir dir_;
    FeedSigner signer_;
    QString apps_;
    QString current_;
    QString feedFolder_;
    QByteArray package_;
    UpdateFeed feed_;
    // Declared after dir_, so it is destroyed first and the folder outlives the client.
    ToolOTA client_;
    int lastAborts_ = 0;
};

TEST_F(UpdateClient, QueryReportsTheSignedVersionAsAnActiveAnswer)
{
    publish(feed_, package_);
    open();
    Reports reports(&client_);
    QMetaObject::invokeMethod(&client_, "queryLastestVersion", Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&] { return !reports.versions.isEmpty(); }));
    EXPECT_EQ(reports.versions.at(0).first, kNewer);
    EXPECT_TRUE(reports.versions.at(0).second);
}

TEST_F(UpdateClient, FailedChecksReportAnEmptyVersion)
{
    FeedSigner stranger;
    UpdateFeed foreign = feed_;
    stranger.sign(&foreign, package_);
    UpdateFeed otherArch = feed_;
    otherArch.arch = QStringLiteral("arm64");
    // Signed again with the accepted key after the change, so the signature holds and only the
    // comparison of the architecture can refuse this feed.
    signer_.sign(&otherArch, package_);
    const QList<QPair<const char *, std::function<void()>>> cases = {
        {"no feed file", [] {}},
        {"signed with another key", [&] { publish(foreign, package_); }},
        {"for another architecture", [&] { publish(otherArch, package_); }},
        {"not JSON", [&] { writeFile(QDir(feedFolder_).filePath(QStringLiteral("feed.json")), "<html>"); }},
    };
    open();
    for (const auto &c : cases) {
        // Each case starts without a feed, so the first one really finds no file and no later one
        // reads the feed of the case before.
        QFile::remove(QDir(feedFolder_).filePath(QStringLiteral("feed.json")));
        c.second();
        // A new object for each case starts with empty lists, so the wait below cannot end on an
        // earlier answer.
        Reports reports(&client_);
        QMetaObject::invokeMethod(&client_, "queryLastestVersion", Qt::QueuedConnection);
        ASSERT_TRUE(waitUntil([&] { return !reports.versions.isEmpty(); })) << c.first;
        EXPECT_EQ(reports.versions.at(0).first, QString()) << c.first;
        // A failed check that was asked for is still marked as active, so the user can be told
        // about it.
        EXPECT_TRUE(reports.versions.at(0).second) << c.first;
    }
}

TEST_F(UpdateClient, GoodPackageIsInstalledIntoANewFolderBesideTheCurrentOne)
{
    publish(feed_, package_);
    open();
    QList<QPair<double, double>> reports;
    ASSERT_TRUE(download(&reports));
    ASSERT_FALSE(reports.isEmpty());
    int complete = 0;
    // Starts below zero so that a first report of 0 received bytes is accepted; after that the
    // amounts may not fall.
    double last = -1;
    for (const auto &report : reports) {
        EXPECT_EQ(report.first, static_cast<double>(package_.size()));
        EXPECT_GE(report.second, last);
        last = report.second;
        complete += report.first == report.second ? 1 : 0;
    }
    EXPECT_EQ(complete, 1) << "total and received are equal only once, at the end";

    ASSERT_TRUE(install());
    EXPECT_EQ(client_.installedFolder(), newFolder());
    EXPECT_EQ(readFile(QDir(newFolder()).filePath(QStringLiteral("ipcquillet"))), QByteArray("new program"));
    EXPECT_EQ(readFile(QDir(newFolder()).filePath(QStringLiteral("lib/libcamwire.so"))), QByteArray(70000, 'x'));
    EXPECT_EQ(readFile(QDir(current_).filePath(QStringLiteral("ipcquillet"))), QByteArray("running program"));
    EXPECT_EQ(entriesOf(apps_), QStringList({QStringLiteral("IPCQuillet"), QStringLiteral("IPCQuillet-V2.0.0.90")}))
        << "no staging folder is left";
    // install removes the downloaded file whether it succeeds or not.
    EXPECT_TRUE(entriesOf(dir_.filePath(QStringLiteral("download"))).isEmpty());
    EXPECT_FALSE(install()) << "a package installs once";
}

TEST_F(UpdateClient, RefusedDownloadsAbortAndInstallNothing)
{
    QByteArray tampered = package_;
    // Flips one bit in the middle. The size stays as signed, so only the hash can show the change.
    tampered[tampered.size() / 2] = static_cast<char>(tampered[tampered.size() / 2] ^ 0x01);
    FeedSigner stranger;
    UpdateFeed foreign = feed_;
    stranger.sign(&foreign, package_);
    // Correctly signed but with the running version, V2.0.0.83. Equal is not newer, so the version
    // rule alone must refuse it.
    UpdateFeed older = feed_;
    older.version = kCurrent;
    older.package = QStringLiteral("IPCQuillet-V2.0.0.83.tar");
    signer_.sign(&older, package_);
    // The signed size is one byte more than the file, and the signature is made again over that
    // size. The feed itself holds, and the download must be found too short.
    UpdateFeed larger = feed_;
    larger.size = package_.size() + 1;
    larger.signature = signer_.signature(larger);
    // The signature holds here too, but a file feed may not send the client to an https package.
    UpdateFeed escaping = feed_;
    escaping.package = QStringLiteral("https://updates.example/pkg.tar");
    escaping.signature = signer_.signature(escaping);
    struct Case {
        const char *name;
        UpdateFeed feed;
        QByteArray package;
    };
    const Case cases[] = {
        {"tampered package", feed_, tampered}, {"longer package", feed_, package_ + "x"},
        {"shorter package", larger, package_}, {"signed with another key", foreign, package_},
        {"not newer", older, package_},        {"package leaves the feed's scheme", escaping, package_},
    };
    open();
    // One client goes through all the cases, so this also shows that a refused download does not
    // hinder the next one.
    for (const Case &c : cases) {
        publish(c.feed, c.package);
        EXPECT_FALSE(download()) << c.name;
        // Exactly one abort: the client reports a failure once, and a mere timeout would leave 0.
        EXPECT_EQ(lastAborts_, 1) << c.name;
        EXPECT_FALSE(install()) << c.name;
        EXPECT_EQ(entriesOf(apps_), QStringList({QStringLiteral("IPCQuillet")})) << c.name;
        EXPECT_TRUE(entriesOf(dir_.filePath(QStringLiteral("download"))).isEmpty()) << c.name;
    }
}

TEST_F(UpdateClient, InstallChecksThePackageAgain)
{
    publish(feed_, package_);
    open();
    ASSERT_TRUE(download());
    // Changed on disk between the download and the install.
    const QString downloaded =
        QDir(dir_.filePath(QStringLiteral("download"))).filePath(QStringLiteral("IPCQuillet-V2.0.0.90.package"));
    QByteArray changed = readFile(downloaded);
    // Equal sizes also prove that the path is right, since a missing file would read as empty.
    ASSERT_EQ(changed.size(), package_.size());
    // Only one bit changes and the size stays the same, so install has to compute the hash again
    // to notice it.
    changed[10] = static_cast<char>(changed[10] ^ 0x20);
    ASSERT_TRUE(writeFile(downloaded, changed));
    EXPECT_FALSE(install());
    EXPECT_EQ(entriesOf(apps_), QStringList({QStringLiteral("IPCQuillet")}));
}

TEST_F(UpdateClient, AnExistingFolderOfTheVersionIsNeverReplaced)
{
    publish(feed_, package_);
    QDir().mkpath(newFolder());
    ASSERT_TRUE(writeFile(QDir(newFolder()).filePath(QStringLiteral("keep")), "mine"));
    open();
    ASSERT_TRUE(download());
    // The download is good, so it is the existing folder that makes install refuse.
    EXPECT_FALSE(install());
    EXPECT_EQ(entriesOf(newFolder()), QStringList({QStringLiteral("keep")}));
    EXPECT_EQ(entriesOf(apps_), QStringList({QStringLiteral("IPCQuillet"), QStringLiteral("IPCQuillet-V2.0.0.90")}));
}

TEST_F(UpdateClient, AutomaticChecksRepeatUntilStopped)
{
    publish(feed_, package_);
    // Connected before open, because the timer of the automatic checks starts inside it. The first
    // check is due after 50 ms, and the next one 100 ms after the check before it has ended.
    Reports reports(&client_);
    open(true, 50, 100);
    EXPECT_TRUE(client_.isAutoCheckRunning());
    ASSERT_TRUE(waitUntil([&] { return reports.versions.size() >= 2; }));
    for (const auto &report : reports.versions) {
        EXPECT_EQ(report.first, kNewer);
        EXPECT_FALSE(report.second);
    }
    // The blocking call returns after the timer has stopped in the client's thread, so no new
    // automatic check can start behind it.
    QMetaObject::invokeMethod(&client_, "stopAutoCheck", Qt::BlockingQueuedConnection);
    EXPECT_FALSE(client_.isAutoCheckRunning());
    // Reports sent before the stop are already queued here.
    QCoreApplication::processEvents();
    reports.versions.clear();
    // Four intervals of 100 ms pass with the event loop running, so a timer still active would
    // show up here.
    QTest::qWait(400);
    EXPECT_TRUE(reports.versions.isEmpty());
    QMetaObject::invokeMethod(&client_, "startAutoCheck", Qt::QueuedConnection);
    EXPECT_TRUE(waitUntil([&] { return !reports.versions.isEmpty(); }));
}

TEST_F(UpdateClient, OpenRefusesAFeedUrlThatIsNeitherHttpsNorFile)
{
    // Replaces the URL from SetUp and has to come before open, which checks the URL.
    client_.setFeedUrl(QStringLiteral("http://updates.example/feed.json"));
    EXPECT_FALSE(client_.open(QStringLiteral("IPCQuillet"), QStringLiteral("x64"), false, 120000, 43200000));
    Reports reports(&client_);
    // open returned false but its thread runs all the same, so the query is answered, with an
    // empty version for the refused URL.
    QMetaObject::invokeMethod(&client_, "queryLastestVersion", Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&] { return !reports.versions.isEmpty(); }));
    EXPECT_EQ(reports.versions.at(0).first, QString());
}
} // namespace
