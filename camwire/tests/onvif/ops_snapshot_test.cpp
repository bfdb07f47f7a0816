// Snapshots: a picture behind HTTP authentication on the camera itself, an
// answer that is no picture, a refusal, a picture cut off by the time-out;
// the credentials go to the camera's own host and port only and never leave
// in a stored address, a signal or a later request.
#include <QBuffer>
#include <QImage>

#include "ops_test_support.h"

using namespace ops_test;
using namespace quillet::test;

namespace
{

std::string pictureBytes(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

FakeOnvifAnswer snapshotAnswer(const std::string &body, const std::string &contentType)
{
    FakeOnvifAnswer answer;
    answer.body = body;
    answer.contentType = contentType;
    return answer;
}

const std::string kPicturePath = std::string("GET ") + kServicesSnapshotPath;

class SnapshotFixture : public OpsFixture
{
  protected:
    void SetUp() override
    {
        OpsFixture::SetUp();
        ASSERT_TRUE(others.start());
        // The camera serves its pictures itself and asks for a password only
        // there; its SOAP services take the WS-Security token.
        server.setAuth(FakeOnvifAuth::Digest, "admin", "secret");
        server.setAuthScope("/snapshot/");
        discoverServices();
        // Count from here; the connections made by the base stay.
        signalTexts = SignalTexts();
    }
    void TearDown() override
    {
        OpsFixture::TearDown();
        others.stop();
    }
    // The camera names a picture address on `host` (the camera itself or
    // another server).
    void pictureOn(FakeOnvifServer &host)
    {
        server.addAnswer("GetSnapshotUri", servicesGetSnapshotUri(host.url(kServicesSnapshotPath)));
    }
    std::vector<FakeOnvifReceived> pictureRequests(const FakeOnvifServer &host) const
    {
        std::vector<FakeOnvifReceived> list;
        for (const auto &request : host.received()) {
            if (request.action == kPicturePath)
                list.push_back(request);
        }
        return list;
    }

    // Another host and port than the one the camera was reached at.
    FakeOnvifServer others;
};

} // namespace

TEST_F(SnapshotFixture, APictureBehindDigestIsDownloadedAndDecoded)
{
    server.addAnswer(kPicturePath, snapshotAnswer(pictureBytes(32, 24, "PNG"), "image/png"));
    const QImage image = device->snapImage(QStringLiteral("Profile_1"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(32, 24));
    const auto pictures = pictureRequests(server);
    ASSERT_FALSE(pictures.empty());
    EXPECT_TRUE(pictures.back().httpAuthOk);
    // The picture bytes are not passed on as SOAP data.
    EXPECT_EQ(signalTexts.receiveDataCount, 1); // the GetSnapshotUri answer
    EXPECT_EQ(device->currentSnapshotUri(), url(kServicesSnapshotPath));
    ASSERT_EQ(signalTexts.infos.size(), 1);
    EXPECT_EQ(signalTexts.infos[0], QStringLiteral("抓图地址 -> ") + url(kServicesSnapshotPath));
    EXPECT_FALSE(signalTexts.anyContains(QStringLiteral("secret")));
}

TEST_F(SnapshotFixture, CredentialsGoOnlyToTheCamerasOwnHostAndPort)
{
    struct Case {
        const char *name;
        bool ownHost;
        FakeOnvifAuth auth;
        bool picture;
        std::string scheme; // of the Authorization that answered, empty: none sent at all
    };
    const Case cases[] = {
        {"own_digest", true, FakeOnvifAuth::Digest, true, "Digest"},
        {"own_basic", true, FakeOnvifAuth::Basic, true, "Basic"},
        {"own_digest_preferred_to_basic", true, FakeOnvifAuth::BasicOrDigest, true, "Digest"},
        {"other_digest", false, FakeOnvifAuth::Digest, false, ""},
        {"other_basic", false, FakeOnvifAuth::Basic, false, ""},
        {"other_basic_or_digest", false, FakeOnvifAuth::BasicOrDigest, false, ""},
        {"other_open", false, FakeOnvifAuth::None, true, ""},
    };
    const std::string png = pictureBytes(8, 6, "PNG");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeOnvifServer &host = c.ownHost ? server : others;
        host.setAuth(c.auth, "admin", "secret");
        host.setAuthScope("/snapshot/");
        host.addAnswer(kPicturePath, snapshotAnswer(png, "image/png"));
        host.clearReceived();
        pictureOn(host);
        EXPECT_EQ(device->snapImage(QStringLiteral("Profile_1")).isNull(), !c.picture);
        const auto pictures = pictureRequests(host);
        ASSERT_FALSE(pictures.empty());
        for (const auto &request : pictures) {
            const std::string authorization = request.header("authorization");
            if (c.scheme.empty()) {
                EXPECT_EQ(authorization, "");
            } else if (!authorization.empty()) {
                EXPECT_EQ(authorization.rfind(c.scheme + " ", 0), 0u) << authorization;
            }
        }
        EXPECT_EQ(pictures.back().header("authorization").empty(), c.scheme.empty());
        EXPECT_FALSE(signalTexts.anyContains(QStringLiteral("secret")));
    }
}

TEST_F(SnapshotFixture, ABasicDownloadLeavesNoCredentialsOnLaterRequests)
{
    server.setAuth(FakeOnvifAuth::Basic, "admin", "secret");
    server.addAnswer(kPicturePath, snapshotAnswer(pictureBytes(8, 8, "PNG"), "image/png"));
    ASSERT_FALSE(device->snapImage(QStringLiteral("Profile_1")).isNull());
    server.clearReceived();
    EXPECT_TRUE(device->getServices());
    EXPECT_FALSE(device->getSnapshotUri(QStringLiteral("Profile_1")).isEmpty());
    EXPECT_FALSE(device->systemReboot().isEmpty());
    const auto received = server.received();
    ASSERT_EQ(received.size(), 3u);
    for (const auto &request : received)
        EXPECT_EQ(request.header("authorization"), "") << request.action;
}

TEST_F(SnapshotFixture, AnAnswerThatIsNoPictureGivesANullPicture)
{
    server.addAnswer(kPicturePath, snapshotAnswer("<html>camera busy</html>", "text/html"));
    EXPECT_TRUE(device->snapImage(QStringLiteral("Profile_1")).isNull());
    EXPECT_TRUE(pictureRequests(server).back().httpAuthOk);
    EXPECT_EQ(signalTexts.receiveDataCount, 1);
    EXPECT_TRUE(signalTexts.errors.isEmpty());
}

TEST_F(SnapshotFixture, APictureCutOffByTheTimeOutIsNoPicture)
{
    const std::string jpeg = pictureBytes(320, 240, "JPG");
    ASSERT_GT(jpeg.size(), 1000u);
    FakeOnvifAnswer cut = snapshotAnswer(jpeg, "image/jpeg");
    cut.partialBody = static_cast<long>(jpeg.size() / 2);
    server.setAuth(FakeOnvifAuth::None);
    server.addAnswer(kPicturePath, cut);
    // What arrived before the time-out would decode to a picture of the
    // right size with its lower half missing.
    ASSERT_FALSE(QImage::fromData(QByteArray::fromStdString(jpeg.substr(0, jpeg.size() / 2))).isNull());
    EXPECT_TRUE(device->snapImage(QStringLiteral("Profile_1")).isNull());
    EXPECT_EQ(pictureRequests(server).size(), 1u);
}

TEST_F(SnapshotFixture, ARefusedDownloadReportsAnErrorWithoutTheCredentials)
{
    device->setUserInfo(QStringLiteral("admin"), QStringLiteral("wrong-Pa55"));
    server.setAuth(FakeOnvifAuth::Digest, "admin", "secret");
    server.addAnswer(kPicturePath, snapshotAnswer(pictureBytes(8, 8, "PNG"), "image/png"));
    EXPECT_TRUE(device->snapImage(QStringLiteral("Profile_1")).isNull());
    ASSERT_EQ(signalTexts.errors.size(), 1);
    EXPECT_TRUE(signalTexts.errors[0].startsWith(QStringLiteral("收到截图 -> 错误标识: ")));
    EXPECT_FALSE(signalTexts.anyContains(QStringLiteral("wrong-Pa55")));
    EXPECT_FALSE(signalTexts.anyContains(QStringLiteral("admin@")));
}

TEST_F(SnapshotFixture, AFailedAddressRequestStillDownloadsFromTheLastAddress)
{
    server.addAnswer(kPicturePath, snapshotAnswer(pictureBytes(4, 4, "PNG"), "image/png"));
    ASSERT_FALSE(device->getSnapshotUri(QStringLiteral("Profile_1")).isEmpty());
    FakeOnvifAnswer fault;
    fault.status = 500;
    fault.body = FakeOnvifServer::envelope("<s:Fault/>");
    server.addAnswer("GetSnapshotUri", fault);
    EXPECT_FALSE(device->snapImage(QStringLiteral("Profile_1")).isNull());
}

// Sixty thousand nested elements overflow the stack of a recursive parse;
// the answer is refused and nothing is fetched.
TEST_F(SnapshotFixture, ADeeplyNestedAddressAnswerIsRefused)
{
    std::string deep;
    for (int i = 0; i < 60000; ++i)
        deep += "<a>";
    server.addAnswer("GetSnapshotUri", deep);
    EXPECT_TRUE(device->snapImage(QStringLiteral("Profile_1")).isNull());
    EXPECT_TRUE(device->currentSnapshotUri().isEmpty());
    EXPECT_TRUE(pictureRequests(server).empty());
}
