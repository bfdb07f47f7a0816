// The feed signer as a program: a key made with openssl at test time signs a
// feed that the client's checks accept, and bad usage is refused before
// anything is written.
#include "update_feed.h"
#include "update_trust.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
// The outcome of one run of the tool; exitCode keeps -1 when the program did not start within ten
// seconds, and a crash is mapped to -1 as well.
struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ToolRun runTool(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(QStringLiteral(SIGN_FEED_TOOL), arguments);
    ToolRun run;
    if (!process.waitForStarted(10000)) {
        return run;
    }
    process.write(input);
    // Closing the channel takes effect once the buffered input has been written, and gives the
    // tool an end of input after the key. Without it, a tool that reads standard input to its end
    // would wait until the timeout below.
    process.closeWriteChannel();
    process.waitForFinished(30000);
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Returns whatever openssl prints on standard output, a new private key on each call. When openssl
// is missing or refuses the algorithm there is no key text, which SetUp takes as the sign to skip.
QByteArray makeKey()
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {"genpkey", "-algorithm", "ed25519"});
    openssl.waitForFinished(30000);
    return openssl.readAllStandardOutput();
}

// Turns comma-separated hex bytes into raw bytes: "0x1f, 0xa0" gives the two bytes 1f a0, since
// base 16 accepts the 0x prefix. One part that is not a number, such as the empty part after a
// trailing comma, makes the whole result empty, so the caller's size check catches it.
QByteArray parsePublicKey(const QByteArray &printed)
{
    QByteArray raw;
    for (const QByteArray &part : printed.trimmed().split(',')) {
        bool ok = false;
        raw.append(static_cast<char>(part.trimmed().toInt(&ok, 16)));
        if (!ok) {
            return {};
        }
    }
    return raw;
}

class SignFeedTool : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        key_ = makeKey();
        if (key_.isEmpty()) {
            GTEST_SKIP() << "openssl cannot make a key";
        }
        package_ = dir_.filePath(QStringLiteral("IPCQuillet-V2.0.0.90.tar"));
        QFile file(package_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The local QFile closes when SetUp returns, which flushes the 5000 bytes before a test
        // passes the path to the tool. The feed test checks size and hash against this same
        // content, so the two must change together.
        file.write(QByteArray(5000, 'p'));
    }
    QTemporaryDir dir_;
    QByteArray key_;
    QString package_;
};

TEST_F(SignFeedTool, SignedFeedHoldsUnderThePrintedPublicKey)
{
    const ToolRun printed = runTool({"--print-public-key"}, key_);
    ASSERT_EQ(printed.exitCode, 0) << printed.err.constData();
    const QByteArray publicKey = parsePublicKey(printed.out);
    ASSERT_EQ(publicKey.size(), 32);

    const QString output = dir_.filePath(QStringLiteral("feed.json"));
    const ToolRun run = runTool({"--version", "V2.0.0.90", "--package", package_, "--output", output}, key_);
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    UpdateFeed feed;
    QString error;
    ASSERT_TRUE(parseUpdateFeed(file.readAll(), &feed, &error)) << qPrintable(error);
    EXPECT_EQ(feed.app, QStringLiteral("IPCQuillet"));
    EXPECT_EQ(feed.arch, QStringLiteral("x64"));
    EXPECT_EQ(feed.version, QStringLiteral("V2.0.0.90"));
    // The feed carries the bare file name, although the tool was given the full path in the
    // temporary directory.
    EXPECT_EQ(feed.package, QStringLiteral("IPCQuillet-V2.0.0.90.tar"));
    EXPECT_EQ(feed.size, 5000);
    EXPECT_EQ(feed.sha256, QCryptographicHash::hash(QByteArray(5000, 'p'), QCryptographicHash::Sha256).toHex());
    EXPECT_TRUE(UpdateTrust::verifyEd25519(publicKey, feedSignedText(feed), feed.signature));
    UpdateTrust::setPublicKeyForTests(publicKey);
    // An EXPECT rather than an ASSERT, so a failure here still reaches the next line. The key is
    // set through a static call and outlasts this test, so it has to be replaced before the test
    // ends.
    EXPECT_TRUE(UpdateTrust::verifyFeed(feed));
    UpdateTrust::setPublicKeyForTests({});
}

TEST_F(SignFeedTool, HelpAndBadUsage)
{
    const ToolRun help = runTool({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("usage:"));
    const QString output = dir_.filePath(QStringLiteral("feed.json"));
    struct Case {
        QStringList arguments;
        const char *named;
    };
    // Each case has one thing wrong, and `named` is the text standard error must quote: a version
    // without its leading V, a package that does not exist, no output, an unknown option, and an
    // option without its value.
    const Case cases[] = {
        {{"--version", "2.0.0.90", "--package", package_, "--output", output}, "2.0.0.90"},
        {{"--version", "V2.0.0.90", "--package", dir_.filePath("missing"), "--output", output}, "missing"},
        {{"--version", "V2.0.0.90", "--package", package_}, "--output"},
        {{"--version", "V2.0.0.90", "--package", package_, "--output", output, "--colour"}, "--colour"},
        {{"--version"}, "--version"},
    };
    for (const Case &c : cases) {
        const ToolRun run = runTool(c.arguments, key_);
        EXPECT_EQ(run.exitCode, 2) << c.named;
        EXPECT_TRUE(run.err.contains(c.named)) << c.named << ": " << run.err.constData();
        // The cases share one output path, so a file written by one would also fail those after
        // it.
        EXPECT_FALSE(QFile::exists(output)) << c.named;
    }
    // Here the arguments are good and only the key is bad, which ends with status 1 and not the 2
    // of bad usage.
    const ToolRun noKey = runTool({"--version", "V2.0.0.90", "--package", package_, "--output", output}, "not a key");
    EXPECT_EQ(noKey.exitCode, 1);
    EXPECT_FALSE(QFile::exists(output));
}
} // namespace
