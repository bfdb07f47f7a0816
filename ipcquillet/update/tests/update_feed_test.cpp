// The feed format, version comparison, URL rules and the signature check.
#include "feed_signer.h"
#include "update_feed.h"
#include "update_transfer.h"
#include "update_trust.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <functional>

namespace
{
// The feed is signed last, when the texts it covers are filled. Its size and hash come from the
// package bytes handed to sign.
UpdateFeed sampleFeed(const FeedSigner &signer)
{
    UpdateFeed feed;
    feed.app = QStringLiteral("IPCQuillet");
    feed.arch = QStringLiteral("x64");
    feed.version = QStringLiteral("V2.0.0.90");
    feed.package = QStringLiteral("IPCQuillet-V2.0.0.90.tar");
    signer.sign(&feed, QByteArray("package bytes"));
    return feed;
}
} // namespace

TEST(UpdateFeed, RoundTripKeepsEveryFieldAndTheSignatureHolds)
{
    FeedSigner signer;
    ASSERT_TRUE(signer.isValid());
    const UpdateFeed feed = sampleFeed(signer);
    UpdateFeed parsed;
    QString error;
    ASSERT_TRUE(parseUpdateFeed(updateFeedToJson(feed), &parsed, &error)) << qPrintable(error);
    // The signed text covers all the fields except the signature, so this one comparison, with the
    // next, covers the whole feed.
    EXPECT_EQ(feedSignedText(parsed), feedSignedText(feed));
    EXPECT_EQ(parsed.signature, feed.signature);
    EXPECT_TRUE(UpdateTrust::verifyEd25519(signer.publicKey(), feedSignedText(parsed), parsed.signature));
    FeedSigner other;
    // The same text and signature fail with the public key of another pair, so the check really
    // depends on the key.
    EXPECT_FALSE(UpdateTrust::verifyEd25519(other.publicKey(), feedSignedText(parsed), parsed.signature));
    // The built-in key did not sign it.
    UpdateTrust::setPublicKeyForTests({});
    EXPECT_FALSE(UpdateTrust::verifyFeed(parsed));
}

TEST(UpdateFeed, EveryChangedFieldBreaksTheSignature)
{
    FeedSigner signer;
    const UpdateFeed feed = sampleFeed(signer);
    // One change for each field that is signed. The last one replaces the first digit of the hash,
    // 'a' by 'b' and anything else by 'a', so the result differs whatever the hash was.
    const QList<std::function<void(UpdateFeed &)>> changes = {
        [](UpdateFeed &f) { f.app = QStringLiteral("Other"); },
        [](UpdateFeed &f) { f.arch = QStringLiteral("arm64"); },
        [](UpdateFeed &f) { f.version = QStringLiteral("V9.0.0.0"); },
        [](UpdateFeed &f) { f.package = QStringLiteral("evil.tar"); },
        [](UpdateFeed &f) { f.size += 1; },
        [](UpdateFeed &f) { f.sha256[0] = f.sha256[0] == 'a' ? 'b' : 'a'; },
    };
    for (int i = 0; i < changes.size(); ++i) {
        // Each change is made to a fresh copy that keeps the old signature, so a failure points to
        // that one field.
        UpdateFeed changed = feed;
        changes[i](changed);
        EXPECT_FALSE(UpdateTrust::verifyEd25519(signer.publicKey(), feedSignedText(changed), changed.signature))
            << "change " << i;
    }
}

TEST(UpdateFeed, MalformedFeedsAreRefused)
{
    FeedSigner signer;
    // Starts from a feed that is valid in every field, so each case below is refused for its one
    // change only.
    const QJsonObject good = QJsonDocument::fromJson(updateFeedToJson(sampleFeed(signer))).object();
    struct Case {
        const char *name;
        const char *key;
        QJsonValue value; // Undefined: the key is removed
    };
    // Some values are wrong in one respect only. The upper-case hash has the right 64 digits, so
    // only the case of the letters is at fault, and AAAA is valid base64 but gives 3 bytes where
    // an Ed25519 signature has 64.
    const Case cases[] = {
        {"no version", "version", QJsonValue(QJsonValue::Undefined)},
        {"version with three numbers", "version", QStringLiteral("V2.0.90")},
        {"version without V", "version", QStringLiteral("2.0.0.90")},
        {"empty package", "package", QString()},
        {"zero size", "size", 0},
        {"negative size", "size", -5},
        {"fractional size", "size", 1.5},
        {"size as text", "size", QStringLiteral("12")},
        {"short hash", "sha256", QStringLiteral("abc")},
        {"upper-case hash", "sha256", QString(64, QLatin1Char('A'))},
        {"signature not base64", "signature", QStringLiteral("***")},
        {"short signature", "signature", QStringLiteral("AAAA")},
        {"no app", "app", QString()},
    };
    for (const Case &c : cases) {
        QJsonObject object = good;
        if (c.value.isUndefined()) {
            object.remove(QLatin1String(c.key));
        } else {
            object.insert(QLatin1String(c.key), c.value);
        }
        UpdateFeed parsed;
        QString error;
        EXPECT_FALSE(parseUpdateFeed(QJsonDocument(object).toJson(), &parsed, &error)) << c.name;
        // A refusal has to come with a reason, because the client writes this text to its log.
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
    UpdateFeed parsed;
    QString error;
    EXPECT_FALSE(parseUpdateFeed("not json", &parsed, &error));
    // Valid JSON, but an array, while a feed has to be an object.
    EXPECT_FALSE(parseUpdateFeed("[1,2]", &parsed, &error));
    // One byte above the largest size allowed.
    EXPECT_FALSE(parseUpdateFeed(QByteArray(kMaxUpdateFeedBytes + 1, ' '), &parsed, &error));
}

TEST(UpdateFeed, VersionsCompareNumberByNumber)
{
    struct Case {
        const char *candidate;
        const char *current;
        bool newer;
    };
    const Case cases[] = {
        {"V2.0.0.84", "V2.0.0.83", true},  {"V2.0.0.83", "V2.0.0.83", false}, {"V2.0.0.82", "V2.0.0.83", false},
        {"V2.0.0.100", "V2.0.0.99", true}, {"v3.0.0.0", "V2.9.9.99", true},   {"V2.1.0.0", "V2.0.9.9", true},
        {"V2.0.0", "V1.0.0.0", false},     {"", "V1.0.0.0", false},           {"V2.0.0.1", "", false},
        {"V2.0.0.1x", "V1.0.0.0", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isAppVersionNewer(QString::fromLatin1(c.candidate), QString::fromLatin1(c.current)), c.newer)
            << c.candidate << " vs " << c.current;
    }
}

TEST(UpdateFeed, OnlyHttpsAndFileUrlsAndPackagesStayInTheFeedsScheme)
{
    struct Case {
        const char *feed;
        const char *package;
        const char *expected; // "" = refused
    };
    // A relative name takes the place of feed.json in the feed's folder. An https feed may name a
    // package on another host, but only over https, and a file feed may name only files. With an
    // http feed even a relative package is refused.
    const Case cases[] = {
        {"https://updates.example/ipc/feed.json", "pkg.tar", "https://updates.example/ipc/pkg.tar"},
        {"https://updates.example/ipc/feed.json", "https://cdn.example/pkg.tar", "https://cdn.example/pkg.tar"},
        {"https://updates.example/ipc/feed.json", "file:///etc/passwd", ""},
        {"https://updates.example/ipc/feed.json", "http://updates.example/pkg.tar", ""},
        {"https://updates.example/ipc/feed.json", "ftp://updates.example/pkg.tar", ""},
        {"file:///srv/feed/feed.json", "pkg.tar", "file:///srv/feed/pkg.tar"},
        {"file:///srv/feed/feed.json", "https://cdn.example/pkg.tar", ""},
        {"http://updates.example/feed.json", "pkg.tar", ""},
    };
    for (const Case &c : cases) {
        QString error;
        const QUrl resolved =
            resolveUpdatePackageUrl(QUrl(QString::fromLatin1(c.feed)), QString::fromLatin1(c.package), &error);
        // A refused package gives an empty URL, whose text is the empty string of the table.
        EXPECT_EQ(resolved.toString(), QString::fromLatin1(c.expected)) << c.feed << " + " << c.package;
    }
    QString error;
    EXPECT_FALSE(isAllowedUpdateUrl(QUrl(QStringLiteral("http://updates.example/feed.json")), &error));
    // The scheme is right but the host is missing, so this is refused as well.
    EXPECT_FALSE(isAllowedUpdateUrl(QUrl(QStringLiteral("https:///feed.json")), &error));
    EXPECT_FALSE(isAllowedUpdateUrl(QUrl(), &error));
    EXPECT_TRUE(isAllowedUpdateUrl(QUrl(QStringLiteral("file:///tmp/feed.json")), &error));
}
