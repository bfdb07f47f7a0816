// Address text and field checks as tables; the local addresses of a network
// namespace of the test's own; blocking requests against an HTTP server and a
// listening socket on 127.0.0.1 in this thread (the helpers run a local event
// loop, so the server answers while they wait).
#include "netns_isolation.h"
#include "netns_peer.h"
#include "quihelper.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace
{

TEST(QUIHelperNetwork, AddressText)
{
    const struct {
        const char *text;
        bool valid;
        // The first part of the address lands in the highest byte: 192, 168, 1 and 10 are C0, A8,
        // 01 and 0A, giving 0xC0A8010A. Leading zeros stay decimal, so "010" is 10 and not octal
        // 8.
        quint32 value;
    } cases[] = {
        {"192.168.1.10", true, 0xC0A8010A},
        {"192.168.001.010", true, 0xC0A8010A},
        {"0.0.0.0", true, 0},
        {"255.255.255.255", true, 0xFFFFFFFF},
        {"256.1.1.1", false, 0},
        {"1.2.3", false, 0},
        {"1.2.3.4 ", false, 0},
        {"a.b.c.d", false, 0},
        {"", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QUIHelper::isIP(QString::fromLatin1(c.text)), c.valid);
        EXPECT_EQ(QUIHelper::ipv4StringToInt(QString::fromLatin1(c.text)), c.value);
    }
    // The way back from number to text prints no leading zeros, and 0 is an ordinary value here,
    // not an error.
    EXPECT_EQ(QUIHelper::ipv4IntToString(0xC0A8010A), QStringLiteral("192.168.1.10"));
    EXPECT_EQ(QUIHelper::ipv4IntToString(0), QStringLiteral("0.0.0.0"));
}

// urlToIp and getIP have to agree on every row. User, password, port and path are dropped around a
// dotted address, while a text without one, such as a host name, comes back whole. Callers
// therefore cannot take the result for an address unchecked.
TEST(QUIHelperNetwork, AddressOutOfAUrl)
{
    const struct {
        const char *url, *ip;
    } cases[] = {
        {"rtsp://192.168.1.64:554/ch0", "192.168.1.64"},
        {"rtsp://camera.local/ch0", "rtsp://camera.local/ch0"},
        {"rtsp://admin:pw@10.0.0.7/live", "10.0.0.7"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(QUIHelper::urlToIp(QString::fromLatin1(c.url)), QString::fromLatin1(c.ip));
        EXPECT_EQ(QUIHelper::getIP(QString::fromLatin1(c.url)), QString::fromLatin1(c.ip));
    }
}

TEST(QUIHelperNetwork, FieldChecks)
{
    EXPECT_TRUE(QUIHelper::isMac(QStringLiteral("00-1A-2B-3C-4D-5E")));
    EXPECT_FALSE(QUIHelper::isMac(QStringLiteral("00:1A:2B:3C:4D:5E")));
    EXPECT_FALSE(QUIHelper::isMac(QStringLiteral("00-1a-2b-3c-4d-5e")));
    EXPECT_TRUE(QUIHelper::isEmail(QStringLiteral("a@b.com")));
    EXPECT_FALSE(QUIHelper::isEmail(QStringLiteral("a@b.org")));
    // Only eleven characters pass: the texts below with ten and with twelve are refused although
    // their prefix is the same.
    EXPECT_TRUE(QUIHelper::isTel(QStringLiteral("13012345678")));
    EXPECT_TRUE(QUIHelper::isTel(QStringLiteral("18x12345678")));
    EXPECT_FALSE(QUIHelper::isTel(QStringLiteral("1301234567")));
    EXPECT_FALSE(QUIHelper::isTel(QStringLiteral("130123456789")));
    EXPECT_FALSE(QUIHelper::isTel(QStringLiteral("12012345678")));
    // The address is what stands between the quotes after value=. Without the attribute, or
    // without quotes, the result is empty; QString() compares equal to both null and empty
    // strings.
    EXPECT_EQ(QUIHelper::getNetIP(QStringLiteral("<input value=\"1.2.3.4\" name=ip>")), QStringLiteral("1.2.3.4"));
    EXPECT_EQ(QUIHelper::getNetIP(QStringLiteral("<p>nothing</p>")), QString());
    EXPECT_EQ(QUIHelper::getNetIP(QStringLiteral("value=bare")), QString());
}

TEST(QUIHelperNetwork, LocalAddressesOfThisNamespace)
{
    // The process runs in a network namespace of its own: loopback, and a
    // veth adapter whose address is known. getLocalIPs fills its cache on
    // the first call, which is this one.
    QUILLET_REQUIRE_NETNS();
    // Has to stay alive while the addresses are read, and the assertion stops the test here if the
    // adapter could not be set up, as the comparison below would then mean nothing.
    quillet::test::NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    // Compares the whole list, so a second address from any other adapter fails the test just as a
    // missing one does.
    EXPECT_EQ(QUIHelper::getLocalIPs(), QStringList{QString::fromStdString(peer.localAddress())})
        << "loopback left out, the adapter's address in";
    EXPECT_EQ(QUIHelper::getLocalIP(), QStringLiteral("127.0.0.1")) << "no address starts with 192";
}

// Answers every request on 127.0.0.1 with `body`, or never answers.
class LoopbackHttp : public QObject
{
  public:
    // Listening without a port number lets the system pick a free one, so servers in several tests
    // do not collide; url() reads it back. EXPECT is used since the ASSERT macros return from the
    // function and cannot stand in a constructor.
    explicit LoopbackHttp(QByteArray body, bool answer = true) : body_(std::move(body)), answer_(answer)
    {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // Takes all connections that are waiting, not just one per signal.
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in pieces, so the bytes are gathered until the blank
                    // line that ends the headers. With answer_ false they are still gathered, but
                    // the client is left waiting.
                    request_ += socket->readAll();
                    if (answer_ && request_.contains("\r\n\r\n")) {
                        // Content-Length lets the client tell a whole body from a cut one:
                        // "firmware index" is announced as 14.
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body_.size()) +
                                      "\r\nConnection: close\r\n\r\n" + body_);
                        // Closes only after the bytes written above have been sent.
                        socket->disconnectFromHost();
                    }
                });
            }
        });
    }
    QString url(const char *path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(QLatin1String(path));
    }
    QByteArray request() const { return request_; }

  private:
    QTcpServer server_;
    QByteArray body_;
    bool answer_;
    // Grows over all connections and is never cleared, so a check with startsWith looks at the
    // first request.
    QByteArray request_;
};

TEST(QUIHelperNetwork, GetHtmlFromALoopbackServer)
{
    LoopbackHttp http("<html>camera list</html>");
    EXPECT_EQ(QUIHelper::getHtml(http.url("/index.html"), 5000), QByteArray("<html>camera list</html>"));
    EXPECT_TRUE(http.request().startsWith("GET /index.html HTTP/1.1"));
}

TEST(QUIHelperNetwork, GetHtmlGivesNothingWhenTheServerIsSilent)
{
    // The connection is accepted but stays unanswered, so only the time limit ends the call. It is
    // kept at 200 because the test waits it out, against 5000 where an answer comes.
    LoopbackHttp silent("unused", false);
    EXPECT_TRUE(QUIHelper::getHtml(silent.url("/"), 200).isEmpty());
}

TEST(QUIHelperNetwork, DownloadIsTrueOnlyForAWholeWrittenFile)
{
    QTemporaryDir dir;
    LoopbackHttp http("firmware index");
    const QString target = dir.filePath(QStringLiteral("index.txt"));
    EXPECT_TRUE(QUIHelper::download(http.url("/index.txt"), target, 5000));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("firmware index"));
    // Closed so that the same object can open the file afresh after the failed download further
    // down.
    file.close();

    // The server would answer this request; the failure comes from the missing parent folders,
    // which opening a file does not create.
    EXPECT_FALSE(QUIHelper::download(http.url("/index.txt"), dir.filePath(QStringLiteral("no/such/folder/x")), 5000))
        << "the file could not be opened";

    LoopbackHttp silent("unused", false);
    // Aims at the file written above on purpose: opening it for writing too early would empty it,
    // and the comparison below would show that.
    EXPECT_FALSE(QUIHelper::download(silent.url("/"), target, 200));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("firmware index")) << "a failed download leaves the earlier file";
}

TEST(QUIHelperNetwork, IpLiveOnLoopback)
{
    QTcpServer listening;
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost));
    // Nothing here accepts the connection: the system completes the handshake for a listening
    // socket by itself.
    EXPECT_TRUE(QUIHelper::ipLive(QStringLiteral("127.0.0.1"), listening.serverPort(), 5000));

    // A port nobody listens on: take one from the system, then close it.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // Read before close(), since serverPort() gives 0 once the server no longer listens.
    const quint16 port = closed.serverPort();
    closed.close();
    EXPECT_FALSE(QUIHelper::ipLive(QStringLiteral("127.0.0.1"), port, 200));
}

} // namespace
