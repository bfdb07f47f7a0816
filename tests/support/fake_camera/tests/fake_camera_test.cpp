// The fake camera program run in a peer namespace: sessions that a client
// closes must not leave sockets behind in the program, and a camera given a
// new address by a set-network request serves its sessions there.
#include "fake_tavo_lan_camera.h"
#include "netns_isolation.h"
#include "netns_peer.h"
#include "process_runner.h"
#include "wait/wait_until.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace
{

using quillet::test::NetnsPeer;

// Sockets of the process `pid`'s network namespace in TCP state CLOSE-WAIT
// (state 08 in /proc/<pid>/net/tcp).
int closeWaitSockets(pid_t pid)
{
    std::ifstream table("/proc/" + std::to_string(pid) + "/net/tcp");
    std::string line;
    std::getline(table, line); // heading
    int count = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        count += state == "08" ? 1 : 0;
    }
    return count;
}

// Opens a TCP connection to address:8600; -1 when refused.
int connectTo(const std::string &address)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(8600);
    inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// Waits until the camera has answered the connection with its first bytes
// (the session is then open on the camera's side as well).
bool firstBytesArrive(int fd)
{
    pollfd p{fd, POLLIN, 0};
    char byte;
    return poll(&p, 1, 5000) == 1 && recv(fd, &byte, 1, MSG_PEEK) == 1;
}

using quillet::test::waitUntil;

TEST(FakeCameraProgram, ClosedSessionsLeaveNoSocketInCloseWait)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    const pid_t camera =
        peer.spawnInPeer({FAKE_CAMERA_PATH, "--serial", "QF0000000001", "--interface", peer.peerInterface(),
                          "--tcp-address", peer.peerAddress(), "--no-raw", "--seconds", "60"});
    ASSERT_GT(camera, 0);
    int probe = -1;
    ASSERT_TRUE(waitUntil([&] { return (probe = connectTo(peer.peerAddress())) >= 0; }, 5000));
    close(probe);

    constexpr int kSessions = 20;
    for (int i = 0; i < kSessions; ++i) {
        const int fd = connectTo(peer.peerAddress());
        ASSERT_GE(fd, 0) << "session " << i;
        EXPECT_TRUE(firstBytesArrive(fd)) << "session " << i;
        close(fd);
    }
    // Every closed session ends on the camera's side too; before, each one
    // stayed in CLOSE-WAIT until the program ended.
    EXPECT_TRUE(waitUntil([&] { return closeWaitSockets(camera) == 0; }, 5000))
        << closeWaitSockets(camera) << " sockets in CLOSE-WAIT after " << kSessions << " closed sessions";
    quillet::test::stopProgram(camera);
}

// Sends a LAN request to the camera's search port.
void sendLanRequest(const std::string &address, const std::string &message)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(38600);
    inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    sendto(fd, message.data(), message.size(), 0, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    close(fd);
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(FakeCameraProgram, MovesItsSessionsToTheAddressOfASetNetworkRequest)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    char folder[] = "/tmp/fake-camera-test.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string journal = std::string(folder) + "/camera.log";
    const pid_t camera = peer.spawnInPeer({FAKE_CAMERA_PATH, "--serial", "QF0000000002", "--interface",
                                           peer.peerInterface(), "--tcp-address", peer.peerAddress(), "--no-raw",
                                           "--seconds", "60", "--adopt-address", "--journal", journal});
    ASSERT_GT(camera, 0);
    int probe = -1;
    ASSERT_TRUE(waitUntil([&] { return (probe = connectTo(peer.peerAddress())) >= 0; }, 5000));
    close(probe);

    const std::string moved = "198.18.0.77";
    sendLanRequest(peer.peerAddress(),
                   quillet::test::fakeTavoMessage(0x2200, 0, 0, 42,
                                                  "{\"SerialNo\":\"QF0000000002\",\"DHCP\":0,\"Address\":\"" + moved +
                                                      "\",\"Submask\":\"255.255.255.0\"}" + std::string(1, '\0')));
    int fd = -1;
    EXPECT_TRUE(waitUntil([&] { return (fd = connectTo(moved)) >= 0; }, 5000)) << "no session at " << moved;
    if (fd >= 0) {
        EXPECT_TRUE(firstBytesArrive(fd)) << "the camera did not answer at " << moved;
        close(fd);
    }
    const int old = connectTo(peer.peerAddress());
    EXPECT_LT(old, 0) << "the old address still takes sessions";
    if (old >= 0)
        close(old);
    EXPECT_NE(readFile(journal).find("moved " + moved + "\n"), std::string::npos) << readFile(journal);
    quillet::test::stopProgram(camera);
    unlink(journal.c_str());
    rmdir(folder);
}

} // namespace
