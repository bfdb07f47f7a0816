// Snapshots from a camera whose picture address demands HTTP digest
// authentication: a picture, an answer that is no picture, a refusal; the
// credentials never leave in a stored address or a signal.
#include <QBuffer>
#include <QImage>

#include "ops_test_support.h"

using namespace ops_test;
using namespace quillet::test;

namespace
{

std::string pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

FakeOnvifAnswer snapshotAnswer(const std::string &body, const std::string &contentType)
{
    FakeOnvifAnswer answer;
    answer.body = body;
    answer.contentType = contentType;
    return answer;
}

class SnapshotFixture : public OpsFixture
{
  protected:
    void SetUp() override
    {
        OpsFixture::SetUp();
        ASSERT_TRUE(pictures.start());
        pictures.setAuth(FakeOnvifAuth::Digest, "admin", "secret");
        addServicesAnswers(server, pictures.url(""));
        discoverServices();
        // Count from here; the connections made by the base stay.
        signalTexts = SignalTexts();
    }
    void TearDown() override
    {
        OpsFixture::TearDown();
        pictures.stop();
    }
    std::string picturePath() const { return std::string("GET ") + kServicesSnapshotPath; }

    FakeOnvifServer pictures;
};

} // namespace

TEST_F(SnapshotFixture, APictureBehindDigestIsDownloadedAndDecoded)
{
    pictures.addAnswer(picturePath(), snapshotAnswer(pngBytes(32, 24), "image/png"));
    const QImage image = device->snapImage(QStringLiteral("Profile_1"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(32, 24));
    const auto received = pictures.received();
    ASSERT_FALSE(received.empty());
    EXPECT_TRUE(received.back().httpAuthOk);
    // The picture bytes are not passed on as SOAP data.
    EXPECT_EQ(signalTexts.receiveDataCount, 1); // the GetSnapshotUri answer
    EXPECT_EQ(device->currentSnapshotUri(), qs(pictures.url(kServicesSnapshotPath)));
    ASSERT_EQ(signalTexts.infos.size(), 1);
    EXPECT_EQ(signalTexts.infos[0], QStringLiteral("抓图地址 -> ") + qs(pictures.url(kServicesSnapshotPath)));
    EXPECT_FALSE(signalTexts.anyContains(QStringLiteral("secret")));
}

TEST_F(SnapshotFixture, AnAnswerThatIsNoPictureGivesANullPicture)
{
    pictures.addAnswer(picturePath(), snapshotAnswer("<html>camera busy</html>", "text/html"));
    EXPECT_TRUE(device->snapImage(QStringLiteral("Profile_1")).isNull());
    EXPECT_TRUE(pictures.received().back().httpAuthOk);
    EXPECT_EQ(signalTexts.receiveDataCount, 1);
    EXPECT_TRUE(signalTexts.errors.isEmpty());
}

TEST_F(SnapshotFixture, ARefusedDownloadReportsAnErrorWithoutTheCredentials)
{
    device->setUserInfo(QStringLiteral("admin"), QStringLiteral("wrong-Pa55"));
    pictures.addAnswer(picturePath(), snapshotAnswer(pngBytes(8, 8), "image/png"));
    EXPECT_TRUE(device->snapImage(QStringLiteral("Profile_1")).isNull());
    ASSERT_EQ(signalTexts.errors.size(), 1);
    EXPECT_TRUE(signalTexts.errors[0].startsWith(QStringLiteral("收到截图 -> 错误标识: ")));
    EXPECT_FALSE(signalTexts.anyContains(QStringLiteral("wrong-Pa55")));
    EXPECT_FALSE(signalTexts.anyContains(QStringLiteral("admin@")));
}

TEST_F(SnapshotFixture, AFailedAddressRequestStillDownloadsFromTheLastAddress)
{
    pictures.addAnswer(picturePath(), snapshotAnswer(pngBytes(4, 4), "image/png"));
    ASSERT_FALSE(device->getSnapshotUri(QStringLiteral("Profile_1")).isEmpty());
    FakeOnvifAnswer fault;
    fault.status = 500;
    fault.body = FakeOnvifServer::envelope("<s:Fault/>");
    server.addAnswer("GetSnapshotUri", fault);
    EXPECT_FALSE(device->snapImage(QStringLiteral("Profile_1")).isNull());
}
