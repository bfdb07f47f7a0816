// SOAP builders and HTTP digest: the WS-Security UsernameToken, the header
// and envelope around it, the probe envelope, challenge reading and the
// Authorization value.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDomDocument>

#include "onvif_http_digest.h"
#include "onvif_soap.h"

namespace
{

// Token elements are looked up by this namespace and not by prefix, so the tests do not depend on
// how the builder writes its prefixes.
const QString kSecext = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";

// Returns the first match. If there is none, at(0) gives a null node, whose element has empty text
// and attributes, so a missing element shows up as a failed comparison and not as a crash. Passing
// the document by value is cheap, as QDomDocument is a shared handle.
QDomElement tokenElement(QDomDocument document, const QString &name)
{
    return document.elementsByTagNameNS(kSecext, name).at(0).toElement();
}

TEST(OnvifSoap, UsernameTokenDigestChecksOut)
{
    // The ä takes two bytes in UTF-8 and one in Latin-1, so the digest below matches only if the
    // builder encodes the password as UTF-8.
    const QString header = buildSecurityHeader(buildUsernameToken("admin", "pässword"));
    const QString envelope = buildEnvelope(header, "GetDeviceInformation", true);
    QDomDocument document;
    QString error;
    // The second argument turns on namespace processing; without it the elementsByTagNameNS()
    // lookups would find nothing.
    ASSERT_TRUE(document.setContent(envelope, true, &error)) << error.toStdString();
    EXPECT_EQ(tokenElement(document, "Username").text(), "admin");
    // The digest is taken over the decoded nonce bytes, not over their Base64 text, so they are
    // decoded here first.
    const QByteArray nonce = QByteArray::fromBase64(tokenElement(document, "Nonce").text().toLatin1());
    const QString created =
        document
            .elementsByTagNameNS("http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd",
                                 "Created")
            .at(0)
            .toElement()
            .text();
    EXPECT_EQ(nonce.size(), 16) << "16 random bytes, not the Created text";
    EXPECT_NE(nonce, created.toLatin1());
    // exactMatch() tests the whole string, so milliseconds must have exactly three digits and the
    // Z for UTC must come last.
    QRegExp timeFormat("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z");
    EXPECT_TRUE(timeFormat.exactMatch(created)) << created.toStdString();
    // The UsernameToken rule: Base64 of SHA-1 over nonce, Created text and password, in that
    // order. Created must be the very text that stands in the token, down to the milliseconds.
    const QByteArray expected =
        QCryptographicHash::hash(nonce + created.toLatin1() + QString("pässword").toUtf8(), QCryptographicHash::Sha1)
            .toBase64();
    EXPECT_EQ(tokenElement(document, "Password").text().toLatin1(), expected);
    EXPECT_TRUE(tokenElement(document, "Password").attribute("Type").endsWith("#PasswordDigest"));
    const QDomElement security = tokenElement(document, "Security");
    // The attribute counts only in the SOAP 1.2 envelope namespace, so it is read with that
    // namespace and not by its prefixed name.
    EXPECT_EQ(security.attributeNS("http://www.w3.org/2003/05/soap-envelope", "mustUnderstand"), "1");
    // The builder was given the bare name and true, which must put the operation into the device
    // service's namespace.
    const QDomElement operation =
        document.elementsByTagNameNS("http://www.onvif.org/ver10/device/wsdl", "GetDeviceInformation")
            .at(0)
            .toElement();
    EXPECT_FALSE(operation.isNull());
}

TEST(OnvifSoap, TwoTokensHaveDifferentNonces)
{
    // The nonce and time are taken afresh on each call, so equal credentials must not give equal
    // tokens.
    EXPECT_NE(buildUsernameToken("a", "b"), buildUsernameToken("a", "b"));
}

TEST(OnvifSoap, UserNameIsEscaped)
{
    // A round trip: if the name were written without escaping, its < or & would break the parse
    // below, and if it were escaped twice, the text read back would differ.
    const QString token = buildUsernameToken("ad<min>&\"", "x");
    QDomDocument document;
    ASSERT_TRUE(document.setContent(buildEnvelope(buildSecurityHeader(token), "GetUsers", true), true));
    EXPECT_EQ(tokenElement(document, "Username").text(), "ad<min>&\"");
}

TEST(OnvifSoap, FixedNonceAndTimeGiveAKnownDigest)
{
    // The 32 hex digits give 16 bytes, the first of which is zero. It must be hashed like the
    // others, so the nonce has to be handled by its length and not as a zero-terminated string.
    const QByteArray nonce = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    // The last argument of QTime is 6 milliseconds, which must be padded to ".006" in the Created
    // text.
    const QDateTime created(QDate(2026, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
    const QString token = buildUsernameToken("u", "p", nonce, created);
    EXPECT_TRUE(token.contains(">2026-01-02T03:04:05.006Z</Created>"));
    const QByteArray digest =
        QCryptographicHash::hash(nonce + QByteArray("2026-01-02T03:04:05.006Z") + "p", QCryptographicHash::Sha1)
            .toBase64();
    EXPECT_TRUE(token.contains(QString::fromLatin1(">" + digest + "</Password>")));
    // The line breaks and blanks around the elements are part of the token's text, so a change of
    // layout in the builder fails here.
    EXPECT_TRUE(token.startsWith("\r\n        <Username>u</Username>"));
    EXPECT_TRUE(token.endsWith("\r\n      "));
}

TEST(OnvifSoap, EnvelopeWithVerbatimBody)
{
    // The body uses the trt prefix without declaring it. The namespace lookup succeeds only
    // because the envelope itself binds that prefix to the media service.
    const QString envelope = buildEnvelope("", "<trt:GetProfiles/>", false);
    QDomDocument document;
    ASSERT_TRUE(document.setContent(envelope, true));
    EXPECT_EQ(document.elementsByTagNameNS("http://www.onvif.org/ver10/media/wsdl", "GetProfiles").count(), 1);
}

TEST(OnvifSoap, ProbeEnvelope)
{
    const QByteArray probe = buildProbeEnvelope();
    QDomDocument document;
    ASSERT_TRUE(document.setContent(probe, true));
    const QString id = document.elementsByTagNameNS("http://schemas.xmlsoap.org/ws/2004/08/addressing", "MessageID")
                           .at(0)
                           .toElement()
                           .text();
    EXPECT_TRUE(id.startsWith("uuid:"));
    // The 5 characters of "uuid:" plus 36 for a UUID without braces: 32 hex digits and 4 hyphens.
    EXPECT_EQ(id.size(), 5 + 36);
    EXPECT_EQ(document.elementsByTagNameNS("http://schemas.xmlsoap.org/ws/2005/04/discovery", "Types")
                  .at(0)
                  .toElement()
                  .text(),
              "dn:NetworkVideoTransmitter");
    // Each probe needs a message ID of its own, so two calls must not give the same bytes.
    EXPECT_NE(probe, buildProbeEnvelope());
}

// ---- HTTP digest ----

struct ChallengeCase {
    const char *name;
    const char *header;
    bool isDigest;
    // From here on come the values expected from the parser; rows that are no digest challenge
    // expect them all to be empty.
    const char *realm;
    const char *nonce;
    // The qop the parser settles on, not the text the device offered.
    const char *qop;
    // Kept apart from the value, so that a missing opaque can be told from an empty one.
    bool hasOpaque;
    const char *opaque;
};

// An offer of "auth,auth-int" is read as "auth", while "auth-int" alone gives an empty qop, as if
// none had been offered. Commas inside quotes do not split, so the nonce "a,b" stays whole, and
// a\"b is read as a"b. Scheme and parameter names match in any case, but "Digestive" must not pass
// for "Digest".
const ChallengeCase kChallenges[] = {
    {"full", "Digest realm=\"cam\", qop=\"auth\", nonce=\"abc\", opaque=\"xyz\"", true, "cam", "abc", "auth", true,
     "xyz"},
    {"no_qop_no_opaque", "Digest realm=\"cam\", nonce=\"abc\"", true, "cam", "abc", "", false, ""},
    {"qop_list", "Digest realm=\"cam\", nonce=\"n\", qop=\"auth,auth-int\"", true, "cam", "n", "auth", false, ""},
    {"auth_int_only", "Digest realm=\"cam\", nonce=\"n\", qop=\"auth-int\"", true, "cam", "n", "", false, ""},
    {"comma_in_quoted_nonce", "Digest nonce=\"a,b\", realm=\"r\"", true, "r", "a,b", "", false, ""},
    {"bare_values_and_case", "DIGEST Realm=cam, NONCE=n1, algorithm=MD5", true, "cam", "n1", "", false, ""},
    {"escaped_quote", "Digest realm=\"a\\\"b\", nonce=\"n\"", true, "a\"b", "n", "", false, ""},
    {"basic", "Basic realm=\"cam\"", false, "", "", "", false, ""},
    {"empty", "", false, "", "", "", false, ""},
    {"digest_prefix_only", "Digestive x=1", false, "", "", "", false, ""},
};

class DigestChallenge : public testing::TestWithParam<ChallengeCase>
{
};

TEST_P(DigestChallenge, Reads)
{
    const ChallengeCase &c = GetParam();
    const OnvifDigestChallenge challenge = onvifParseDigestChallenge(c.header);
    EXPECT_EQ(challenge.isDigest, c.isDigest);
    // The conversion to std::string makes this a comparison of contents with the char pointer in
    // the table.
    EXPECT_EQ(challenge.realm.toStdString(), c.realm);
    EXPECT_EQ(challenge.nonce.toStdString(), c.nonce);
    EXPECT_EQ(challenge.qop.toStdString(), c.qop);
    EXPECT_EQ(challenge.hasOpaque, c.hasOpaque);
    EXPECT_EQ(challenge.opaque.toStdString(), c.opaque);
}

INSTANTIATE_TEST_SUITE_P(Table, DigestChallenge, testing::ValuesIn(kChallenges),
                         [](const testing::TestParamInfo<ChallengeCase> &info) {
                             // gtest accepts only letters, digits and underscores here and needs
                             // each name to be unique, so new rows must keep to that.
                             return std::string(info.param.name);
                         });

// Devices that offer several schemes send one WWW-Authenticate header each;
// they arrive joined with ", ".
TEST(OnvifDigest, PicksOneSchemesChallengeOutOfSeveral)
{
    struct Case {
        const char *name;
        QByteArray header;
        QByteArray digest;
        QByteArray basic;
    };
    // Commas separate both parameters and schemes, so the splitter must tell the two apart. In
    // "nonce=\"n\", Basic realm=..." a new challenge starts at Basic, but "Basic y" inside quotes
    // is only text. In "nonce = n" the word before the blank is a parameter, as an equals sign
    // follows. A scheme without parameters, such as the lone "basic", still counts.
    const Case cases[] = {
        {"digest_only", "Digest realm=\"a\", nonce=\"n\"", "Digest realm=\"a\", nonce=\"n\"", ""},
        {"basic_then_digest", "Basic realm=\"b\", Digest realm=\"a\", nonce=\"n, m\", qop=\"auth\"",
         "Digest realm=\"a\", nonce=\"n, m\", qop=\"auth\"", "Basic realm=\"b\""},
        {"digest_then_basic", "Digest realm=\"a\", nonce=\"n\", Basic realm=\"b\"", "Digest realm=\"a\", nonce=\"n\"",
         "Basic realm=\"b\""},
        {"scheme_word_inside_quotes", "Digest realm=\"x, Basic y\", nonce=\"n\"",
         "Digest realm=\"x, Basic y\", nonce=\"n\"", ""},
        {"blanks_around_equals", "Digest realm = \"a\", nonce = n", "Digest realm = \"a\", nonce = n", ""},
        {"scheme_in_other_case", "DIGEST realm=a, basic", "DIGEST realm=a", "basic"},
        {"empty", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The scheme is matched in any case, but the piece comes back as the device wrote it,
        // without the separating comma. A scheme that was not offered gives an empty result.
        EXPECT_EQ(onvifChallengeFor(c.header, "Digest"), c.digest);
        EXPECT_EQ(onvifChallengeFor(c.header, "Basic"), c.basic);
    }
    // Both steps in the order they are meant to work: first pick the digest piece, then parse it.
    // The comma inside the nonce must survive both.
    EXPECT_EQ(onvifParseDigestChallenge(onvifChallengeFor(cases[1].header, "Digest")).nonce, "n, m");
}

// Digest authentication feeds the hex text of one hash into the next, not the 16 raw bytes, hence
// toHex().
QByteArray md5(const QByteArray &text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

TEST(OnvifDigest, WithQopFollowsRfc2617)
{
    // The worked example of RFC 2617, section 3.5 (there with GET).
    OnvifDigestChallenge challenge;
    challenge.isDigest = true;
    challenge.realm = "testrealm@host.com";
    challenge.nonce = "dcd98b7102dd2f0e8b11d0f600bfb0c093";
    challenge.qop = "auth";
    challenge.opaque = "5ccc069c403ebaf9f0171e9517f40e41";
    challenge.hasOpaque = true;
    // The client nonce is passed in here, so the response is fixed and can be compared with the
    // published one. Callers that leave it out get a random one.
    const QByteArray value =
        onvifDigestAuthorization(challenge, "Mufasa", "Circle Of Life", "GET", "/dir/index.html", "0a4f113b");
    EXPECT_TRUE(value.startsWith("Digest username=\"Mufasa\", realm=\"testrealm@host.com\""));
    // Per the RFC, qop and nc stand without quotes and cnonce with them. The count is 1 as each
    // nonce is used for a single request.
    EXPECT_TRUE(value.contains("qop=auth, nc=00000001, cnonce=\"0a4f113b\""));
    EXPECT_TRUE(value.contains("response=\"6629fae49393a05397450978507c4ef1\""));
    EXPECT_TRUE(value.contains("opaque=\"5ccc069c403ebaf9f0171e9517f40e41\""));
}

TEST(OnvifDigest, WithoutQopLeavesOutNcAndCnonce)
{
    OnvifDigestChallenge challenge;
    challenge.isDigest = true;
    challenge.realm = "r";
    challenge.nonce = "n";
    const QByteArray value = onvifDigestAuthorization(challenge, "u", "p", "POST", "/onvif/device_service");
    EXPECT_FALSE(value.contains("qop="));
    EXPECT_FALSE(value.contains("nc="));
    EXPECT_FALSE(value.contains("cnonce="));
    // hasOpaque keeps its default of false, so the parameter must be missing altogether and not
    // sent empty.
    EXPECT_FALSE(value.contains("opaque="));
    // The form without qop: the hash of "u:r:p", then the nonce n, then the hash of method and
    // path, joined by colons and hashed again. With qop, the count, the client nonce and the qop
    // would stand between the nonce and the last hash.
    const QByteArray expected = md5(md5("u:r:p") + ":n:" + md5("POST:/onvif/device_service"));
    EXPECT_TRUE(value.contains("response=\"" + expected + "\""));
}

TEST(OnvifDigest, RandomClientNonces)
{
    OnvifDigestChallenge challenge;
    // Without a qop no client nonce is sent, and the two values would be equal.
    challenge.qop = "auth";
    EXPECT_NE(onvifDigestAuthorization(challenge, "u", "p", "POST", "/"),
              onvifDigestAuthorization(challenge, "u", "p", "POST", "/"));
}

TEST(OnvifDigest, QuotesInTheUserNameAreEscaped)
{
    OnvifDigestChallenge challenge;
    // The name a"b must appear as a\"b, or its quote would end the parameter early. The challenge
    // is left empty, as realm and nonce do not matter here.
    const QByteArray value = onvifDigestAuthorization(challenge, "a\"b", "p", "POST", "/");
    EXPECT_TRUE(value.contains("username=\"a\\\"b\""));
}

} // namespace
