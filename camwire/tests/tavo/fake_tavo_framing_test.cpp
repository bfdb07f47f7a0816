// The fake TAVO camera checks how a client frames its messages, so that a
// framing fault in the client fails the suites that talk to it: a data
// frame whose length is not 40 + body_len, or whose message flag is not
// 0xFFE8, is refused and ends the connection; a good one is recorded with
// its id, param and body.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fake_tavo_camera.h"
#include "fake_tavo_wire.h"

namespace
{

using namespace quillet::test;
using namespace quillet::test::tavo_wire;

// A raw client logged in to the fake on the command channel.
class RawClient
{
  public:
    explicit RawClient(const std::string &address)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(kPort);
        ::inet_pton(AF_INET, address.c_str(), &peer.sin_addr);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr *>(&peer), sizeof peer) == 0;
    }
    ~RawClient() { ::close(fd_); }

    bool logIn()
    {
        std::vector<uint8_t> auth(kFrameHeaderLen + 64);
        if (!connected_ || !readExact(auth.data(), auth.size()))
            return false;
        FrameHeader connect;
        connect.type = kConnect;
        connect.value = 2;
        connect.length = 64;
        std::vector<uint8_t> bytes = encodeFrameHeader(connect);
        bytes.resize(bytes.size() + 64, 0);
        putU32(bytes, kFrameHeaderLen, 1);
        if (!send(bytes))
            return false;
        uint8_t reply[kFrameHeaderLen];
        return readExact(reply, sizeof reply) && decodeFrameHeader(reply).value == 0;
    }

    // One data frame: a message with `header` and `body`, announced as
    // `frameLength` bytes (the message's own length when negative).
    bool sendData(const MsgHeader &header, const std::string &body, long frameLength = -1)
    {
        const std::vector<uint8_t> message = encodeMessage(header, body);
        FrameHeader frame;
        frame.type = kData;
        frame.length = static_cast<uint32_t>(frameLength < 0 ? static_cast<long>(message.size()) : frameLength);
        std::vector<uint8_t> bytes = encodeFrameHeader(frame);
        bytes.insert(bytes.end(), message.begin(), message.end());
        return send(bytes);
    }

    // True once the fake has closed the connection.
    bool closedByPeer()
    {
        for (int i = 0; i < 500; ++i) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                uint8_t byte;
                const ssize_t n = ::recv(fd_, &byte, 1, 0);
                if (n <= 0)
                    return true;
            }
        }
        return false;
    }

  private:
    bool send(const std::vector<uint8_t> &bytes)
    {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    bool readExact(uint8_t *out, size_t n)
    {
        size_t got = 0;
        while (got < n) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                return false;
            const ssize_t r = ::recv(fd_, out + got, n - got, 0);
            if (r <= 0)
                return false;
            got += static_cast<size_t>(r);
        }
        return true;
    }

    int fd_ = -1;
    bool connected_ = false;
};

TEST(FakeTavoFraming, RefusesBadlyFramedMessagesAndRecordsGoodOnes)
{
    struct Case {
        const char *name;
        uint16_t flag;
        uint32_t bodyLen; // as announced in the message header
        long frameDelta;  // added to the frame length the message needs
        bool refused;
    };
    const std::string body = "{\"Enable\":true}";
    const uint32_t size = static_cast<uint32_t>(body.size());
    const Case cases[] = {
        {"well framed", kMsgFlag, size, 0, false},
        {"wrong flag", 0x1234, size, 0, true},
        {"body_len one short", kMsgFlag, size - 1, 0, true},
        {"body_len one long", kMsgFlag, size + 1, 0, true},
        {"frame one byte short of its message", kMsgFlag, size, -1, true},
    };
    FakeTavoOptions options;
    options.check_credentials = false;
    options.keepalive_interval_ms = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeTavoCamera camera;
        ASSERT_TRUE(camera.start(options));
        RawClient client(camera.address());
        ASSERT_TRUE(client.logIn());
        MsgHeader header;
        header.flag = c.flag;
        header.msg_id = 0x3492;
        header.param = 77;
        header.cookie = 5;
        header.body_len = c.bodyLen;
        const long needed = kMsgHeaderLen + static_cast<long>(body.size());
        ASSERT_TRUE(client.sendData(header, body, needed + c.frameDelta));
        if (c.refused) {
            EXPECT_TRUE(client.closedByPeer());
            EXPECT_EQ(camera.framingErrors().size(), 1u);
            EXPECT_TRUE(camera.received().empty());
            continue;
        }
        ASSERT_TRUE(camera.waitFor([&] { return !camera.received().empty(); }, 5000));
        EXPECT_TRUE(camera.framingErrors().empty());
        const auto seen = camera.receivedWithId(0x3492);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].param, 77u);
        EXPECT_EQ(seen[0].cookie, 5u);
        EXPECT_EQ(seen[0].body, body);
        EXPECT_EQ(seen[0].channel, 2u);
    }
}

} // namespace
