// The SOAP transport against a fake ONVIF device on loopback: what arrives
// at the device for each kind of authentication, the single digest retry,
// time-outs, and asynchronous answers turned into events.
#include <gtest/gtest.h>

#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <memory>

#include "fake_onvif_server.h"
#include "fake_onvif_text.h"
#include "onvif_request.h"
#include "onvif_soap.h"
#include "onvif_test_app.h"

using quillet::test::FakeOnvifAnswer;
using quillet::test::FakeOnvifAuth;
using quillet::test::FakeOnvifReceived;
using quillet::test::FakeOnvifServer;

namespace
{

// Its model M1 is the marker the tests search for in a reply body. It holds no notification, which
// the test for an empty event relies on.
const std::string kInfoAnswer = FakeOnvifServer::envelope(
    "<tds:GetDeviceInformationResponse><tds:Model>M1</tds:Model></tds:GetDeviceInformationResponse>");

// gtest builds a new fixture for each test, so the server's answers, its authentication mode and
// its list of received requests start afresh, and exact counts such as one or two requests hold
// whatever ran before.
class OnvifRequestTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Qt's networking needs an application object for its event loop, so this comes before any
        // request is sent.
        ensureOnvifTestApp();
        ASSERT_TRUE(server.start());
        server.addAnswer("GetDeviceInformation", kInfoAnswer);
        // The address is read only after start() has succeeded. If the ASSERT above fails, SetUp
        // returns early and gtest skips the test body, so no test runs with an empty address.
        url = QString::fromStdString(server.url());
    }

    static QByteArray request(const QString &header = QString())
    {
        // With true, the second argument is a bare operation name that the builder wraps in an
        // element; with false it is finished XML that goes into the body as it stands.
        return buildEnvelope(header, "GetDeviceInformation", true).toUtf8();
    }

    // Takes ownership of a reply handed back by the transport.
    static std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> own(QNetworkReply *reply)
    {
        // deleteLater() leaves the deletion to the event loop. Some tests end while their reply is
        // still running, and deleting it directly could pull it away from under its own pending
        // events.
        return {reply, [](QNetworkReply *r) {
                    if (r)
                        r->deleteLater();
                }};
    }

    // Members are destroyed in reverse order, so the transport goes before the server it talks to.
    FakeOnvifServer server;
    QString url;
    OnvifRequest transport;
};

TEST_F(OnvifRequestTest, PostSendsSoapAndReadsTheAnswer)
{
    // A spy records only what is emitted after it was created, so it has to exist before the call.
    QSignalSpy sent(&transport, &OnvifRequest::sendData);
    // With a time-out above zero, post() runs until the reply has finished or the time is up, so
    // the reply can be checked here without an event loop in the test.
    auto reply = own(transport.post(url, request(), 5000));
    ASSERT_TRUE(reply);
    ASSERT_TRUE(reply->isFinished());
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_TRUE(reply->readAll().contains("<tds:Model>M1</tds:Model>"));
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(sent.at(0).at(1).toString(), url);
    const std::vector<FakeOnvifReceived> got = server.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "POST");
    EXPECT_EQ(got[0].action, "GetDeviceInformation");
    // The whole value is compared, including the semicolon at its end.
    EXPECT_EQ(got[0].header("content-type"), "application/soap+xml;charset=utf-8;");
    EXPECT_EQ(got[0].header("connection"), "close");
}

TEST_F(OnvifRequestTest, NothingToSendGivesNull)
{
    QSignalSpy sent(&transport, &OnvifRequest::sendData);
    EXPECT_EQ(transport.post(url, QByteArray(), 100), nullptr);
    EXPECT_EQ(transport.post(QString(), request(), 100), nullptr);
    EXPECT_EQ(transport.get(QString(), 100), nullptr);
    // post2() returns nothing, so the silent spy and the empty list at the server are the only
    // evidence that it dropped the call.
    transport.post2(url, QByteArray());
    transport.post2(QString(), request());
    EXPECT_EQ(sent.count(), 0);
    EXPECT_EQ(server.receivedCount(), 0u);
}

TEST_F(OnvifRequestTest, GetReadsAPath)
{
    FakeOnvifAnswer jpeg;
    // The length is two raw bytes plus the four letters, 6 in all. The escape \xd8 ends there
    // because j is no hex digit.
    jpeg.body = std::string("\xff\xd8jpeg", 6);
    jpeg.contentType = "image/jpeg";
    // GET answers are registered under method and path, while SOAP answers are registered under
    // the operation name.
    server.addAnswer("GET /snapshot.jpg", jpeg);
    auto reply = own(transport.get(QString::fromStdString(server.url("/snapshot.jpg")), 5000));
    ASSERT_TRUE(reply && reply->isFinished());
    EXPECT_EQ(reply->readAll(), QByteArray("\xff\xd8jpeg", 6));
}

TEST_F(OnvifRequestTest, ZeroTimeoutReturnsARunningReply)
{
    auto reply = own(transport.post(url, request(), 0));
    ASSERT_TRUE(reply);
    // No event loop runs between the call and these checks, so nothing can have arrived yet.
    // NoError here means only that nothing has failed so far; isFinished() is what tells a running
    // reply from a successful one.
    EXPECT_FALSE(reply->isFinished());
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_TRUE(reply->readAll().isEmpty());
}

TEST_F(OnvifRequestTest, TimeOutHandsBackAnUnfinishedReply)
{
    FakeOnvifAnswer silent;
    // The server takes the request, as the count at the end shows, but does not answer it. This
    // answer takes the place of the one registered in SetUp.
    silent.hold = true;
    server.addAnswer("GetDeviceInformation", silent);
    auto reply = own(transport.post(url, request(), 300));
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->isFinished());
    // A time-out is not reported as an error: the reply still reads NoError with an empty body. A
    // caller has to test isFinished() before it trusts error().
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_TRUE(reply->readAll().isEmpty());
    EXPECT_EQ(server.receivedCount(), 1u);
}

TEST_F(OnvifRequestTest, WsSecurityTokenIsAccepted)
{
    // The password holds XML special characters on purpose. It enters the token only through the
    // digest, so it must be hashed as typed and not in its escaped form.
    server.setAuth(FakeOnvifAuth::WsSecurity, "admin", "s3cret<&>");
    auto good = own(transport.post(url, request(buildSecurityHeader(buildUsernameToken("admin", "s3cret<&>"))), 5000));
    ASSERT_TRUE(good && good->isFinished());
    EXPECT_EQ(good->error(), QNetworkReply::NoError);
    auto bad = own(transport.post(url, request(buildSecurityHeader(buildUsernameToken("admin", "wrong"))), 5000));
    ASSERT_TRUE(bad && bad->isFinished());
    EXPECT_NE(bad->error(), QNetworkReply::NoError);
    const std::vector<FakeOnvifReceived> got = server.received();
    // Two posts give two requests: post() hands back the refusal and does not try again by itself.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0].wsSecurityOk);
    EXPECT_EQ(got[0].wsUserName, "admin");
    EXPECT_EQ(got[0].wsNonce.size(), 16u);
    EXPECT_NE(got[0].wsNonce, got[0].wsCreated);
    EXPECT_FALSE(got[1].wsSecurityOk);
}

// The camera finds the token's parts by namespace: elements of the right
// names in another namespace are no token.
TEST_F(OnvifRequestTest, TheCameraReadsTheTokenByNamespace)
{
    // Each case replaces the text "from" by "to" in a header built the normal way; an empty "from"
    // leaves the header as built.
    struct Case {
        const char *name;
        QString from;
        QString to;
        bool accepted;
    };
    const QString secext = QStringLiteral("\"http://docs.oasis-open.org/wss/2004/01/"
                                          "oasis-200401-wss-wssecurity-secext-1.0.xsd\"");
    // In "prefixed", Security gets its namespace through the wsse prefix, while the old xmlns=
    // stays behind it, so the children are still in secext by default. An xmlns="" takes Username
    // out of that default. Without its own declaration, Created inherits secext from Security
    // instead of the utility namespace, and is no longer found.
    const Case cases[] = {
        {"as_built", QString(), QString(), true},
        {"prefixed", QStringLiteral("<Security s:mustUnderstand=\"1\" xmlns="),
         QStringLiteral("<wsse:Security s:mustUnderstand=\"1\" xmlns:wsse=") + secext + QStringLiteral(" xmlns="),
         true},
        {"username_in_no_namespace", QStringLiteral("<Username>"), QStringLiteral("<Username xmlns=\"\">"), false},
        {"created_in_secext",
         QStringLiteral("<Created xmlns=\"http://docs.oasis-open.org/wss/2004/01/"
                        "oasis-200401-wss-wssecurity-utility-1.0.xsd\">"),
         QStringLiteral("<Created>"), false},
        {"security_in_another_namespace", secext, QStringLiteral("\"urn:example:other\""), false},
    };
    server.setAuth(FakeOnvifAuth::WsSecurity, "admin", "pw");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString header = buildSecurityHeader(buildUsernameToken("admin", "pw"));
        if (!c.from.isEmpty()) {
            // replace() does nothing when the text is not found. Without this check, a change in
            // the builder's output would leave the header unaltered and the case would no longer
            // test what its name says.
            ASSERT_TRUE(header.contains(c.from));
            header.replace(c.from, c.to);
            // The closing tag must carry the same prefix as the opening one, or the envelope is
            // not well-formed XML.
            if (header.contains(QStringLiteral("<wsse:Security")))
                header.replace(QStringLiteral("</Security>"), QStringLiteral("</wsse:Security>"));
        }
        // The server is shared by all cases of the loop, so the list is emptied for received()[0]
        // to be this case's request.
        server.clearReceived();
        auto reply = own(transport.post(url, request(header), 5000));
        ASSERT_TRUE(reply && reply->isFinished());
        ASSERT_EQ(server.receivedCount(), 1u);
        EXPECT_EQ(server.received()[0].wsSecurityOk, c.accepted);
        // Comparing two booleans covers both directions: an accepted token must give no error, and
        // a refused one must give some error.
        EXPECT_EQ(reply->error() == QNetworkReply::NoError, c.accepted);
    }
}

// One row of the digest table: how the device challenges, whether the retry gets through, and
// which optional parameters the retry must carry. expectQop also stands for nc and cnonce, which
// are sent together with qop or not at all.
struct AuthCase {
    const char *name;
    FakeOnvifAuth auth;
    bool succeeds;
    bool expectQop;
    bool expectOpaque;
};

class OnvifDigestRetry : public OnvifRequestTest, public testing::WithParamInterface<AuthCase>
{
};

TEST_P(OnvifDigestRetry, RetriesOnceWithAuthorization)
{
    const AuthCase &c = GetParam();
    // The colon also separates the parts of the hashed "user:realm:password", and the quote would
    // need escaping in a header. Both must go into the hash unchanged for the device to reach the
    // same result.
    server.setAuth(c.auth, "admin", "pa:ss\"word");
    QSignalSpy sent(&transport, &OnvifRequest::sendData);
    // auth() first sends the request without credentials, since the realm and nonce it needs come
    // only with the 401. It then sends it once more with an Authorization computed from that
    // challenge.
    auto reply = own(transport.auth("admin", "pa:ss\"word", url, request(), 5000));
    ASSERT_TRUE(reply);
    ASSERT_TRUE(reply->isFinished());
    const std::vector<FakeOnvifReceived> got = server.received();
    // This must be fatal, because the checks below index got[1].
    ASSERT_EQ(got.size(), 2u) << "one first attempt, one retry, never a third";
    EXPECT_TRUE(got[0].header("authorization").empty());
    const std::string authorization = got[1].header("authorization");
    // This holds for the Basic row too: the retry there still carries a Digest value and not the
    // encoded password.
    EXPECT_EQ(authorization.rfind("Digest ", 0), 0u) << authorization;
    const auto params = quillet::test::fakeAuthParams(authorization);
    EXPECT_EQ(params.count("qop") == 1, c.expectQop) << authorization;
    EXPECT_EQ(params.count("nc") == 1, c.expectQop) << authorization;
    EXPECT_EQ(params.count("cnonce") == 1, c.expectQop) << authorization;
    EXPECT_EQ(params.count("opaque") == 1, c.expectOpaque) << authorization;
    // The retry must name the same host and port as the address, including the port that the
    // server was given.
    EXPECT_EQ(got[1].header("host"), "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(got[1].body, got[0].body) << "the same data again";
    EXPECT_EQ(sent.count(), 1) << "the retry emits nothing";
    EXPECT_EQ(got[1].httpAuthOk, c.succeeds);
    if (c.succeeds) {
        EXPECT_EQ(reply->error(), QNetworkReply::NoError);
        EXPECT_TRUE(reply->readAll().contains("M1"));
    } else {
        EXPECT_EQ(reply->error(), QNetworkReply::AuthenticationRequiredError) << "the second 401 is handed back";
    }
}

// A list such as "auth,auth-int" still leads to a qop in the answer. The Basic row expects neither
// qop nor opaque, as its challenge is no digest and offers none. The last row uses the right
// password against a device that refuses everything, which shows that the retry does not loop.
INSTANTIATE_TEST_SUITE_P(
    Table, OnvifDigestRetry,
    testing::Values(AuthCase{"digest", FakeOnvifAuth::Digest, true, true, true},
                    AuthCase{"digest_without_qop", FakeOnvifAuth::DigestNoQop, true, false, true},
                    AuthCase{"digest_without_opaque", FakeOnvifAuth::DigestNoOpaque, true, true, false},
                    AuthCase{"digest_qop_list", FakeOnvifAuth::DigestQopList, true, true, true},
                    AuthCase{"basic_gets_no_password_in_clear", FakeOnvifAuth::Basic, false, false, false},
                    AuthCase{"second_401", FakeOnvifAuth::AlwaysReject, false, true, true}),
    [](const testing::TestParamInfo<AuthCase> &info) { return std::string(info.param.name); });

TEST_F(OnvifRequestTest, AuthWithoutChallengeSendsOnce)
{
    // The server has no authentication set, so the first answer is final and the credentials given
    // here are never needed.
    auto reply = own(transport.auth("admin", "x", url, request(), 5000));
    ASSERT_TRUE(reply && reply->isFinished());
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(server.receivedCount(), 1u);
}

TEST_F(OnvifRequestTest, WrongDigestPasswordIsRefusedOnce)
{
    server.setAuth(FakeOnvifAuth::Digest, "admin", "right");
    auto reply = own(transport.auth("admin", "wrong", url, request(), 5000));
    ASSERT_TRUE(reply && reply->isFinished());
    EXPECT_EQ(reply->error(), QNetworkReply::AuthenticationRequiredError);
    // One request without credentials and one with the wrong digest; the second 401 ends it.
    EXPECT_EQ(server.receivedCount(), 2u);
}

TEST_F(OnvifRequestTest, AsynchronousAnswerBecomesAnEvent)
{
    // The first SimpleItem under Source fills sourceName and sourceValue, and the one under Data
    // fills dataName and dataValue. The server picks this answer by the operation element in the
    // body.
    server.addAnswer("PullMessages", FakeOnvifServer::envelope(
                                         "<tev:PullMessagesResponse><tev:TerminationTime>T1</tev:TerminationTime>"
                                         "<wsnt:NotificationMessage><wsnt:Message><tt:Message><tt:Source>"
                                         "<tt:SimpleItem Name=\"Src\" Value=\"1\"/></tt:Source><tt:Data>"
                                         "<tt:SimpleItem Name=\"State\" Value=\"true\"/></tt:Data></tt:Message>"
                                         "</wsnt:Message></wsnt:NotificationMessage></tev:PullMessagesResponse>"));
    QSignalSpy data(&transport, &OnvifRequest::receiveData);
    QSignalSpy events(&transport, &OnvifRequest::receiveEvent);
    // post2() returns at once and its answer is delivered only while events are processed, hence
    // the loop below. The body is given as finished XML with its own default namespace, because
    // PullMessages belongs to the events service.
    transport.post2(
        url, buildEnvelope("", "<PullMessages xmlns=\"http://www.onvif.org/ver10/events/wsdl\"/>", false).toUtf8());
    // The 10000 is an upper limit and not a fixed wait; the loop ends as soon as the event is
    // there.
    ASSERT_TRUE(processEventsUntil([&] { return events.count() > 0; }, 10000));
    EXPECT_EQ(data.count(), 1);
    const OnvifEventInfo event = events.at(0).at(0).value<OnvifEventInfo>();
    EXPECT_EQ(event.terminationTime, "T1");
    EXPECT_EQ(event.sourceName, "Src");
    EXPECT_EQ(event.sourceValue, "1");
    EXPECT_EQ(event.dataName, "State");
    EXPECT_EQ(event.dataValue, "true");
}

TEST_F(OnvifRequestTest, AsynchronousAnswerWithoutNotificationGivesAnEmptyEvent)
{
    QSignalSpy events(&transport, &OnvifRequest::receiveEvent);
    transport.post2(url, request());
    ASSERT_TRUE(processEventsUntil([&] { return events.count() > 0; }, 10000));
    const OnvifEventInfo event = events.at(0).at(0).value<OnvifEventInfo>();
    // An event is emitted for this successful answer even though it holds no notification, so a
    // receiver must look at the fields and not take the signal alone as news.
    EXPECT_TRUE(event.terminationTime.isEmpty() && event.sourceName.isEmpty() && event.dataValue.isEmpty());
}

TEST_F(OnvifRequestTest, AsynchronousErrorEmitsNothing)
{
    FakeOnvifAnswer fault;
    fault.status = 500;
    // The body is well-formed XML, so it is the status 500 and not a parse failure that keeps both
    // signals silent.
    fault.body = "<x/>";
    server.addAnswer("GetDeviceInformation", fault);
    QSignalSpy data(&transport, &OnvifRequest::receiveData);
    QSignalSpy events(&transport, &OnvifRequest::receiveEvent);
    transport.post2(url, request());
    // Waiting for the request to arrive first gives the zero counts below their meaning; without
    // it they would also hold if nothing had been sent.
    ASSERT_TRUE(processEventsUntil([&] { return server.receivedCount() == 1; }, 10000));
    // The answer follows the request at once; give the loop time to deliver it.
    processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(data.count(), 0);
    EXPECT_EQ(events.count(), 0);
}

} // namespace
