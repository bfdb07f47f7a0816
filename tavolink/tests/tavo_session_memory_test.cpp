// Memory of sessions over mass reconnects: the large buffers of a session
// (send ring, receive buffer) are the process's only while the session runs,
// and a receive buffer costs resident memory only where data arrived.
#include "fake_tavo_camera.h"
#include "tav_pages.h"
#include "tavo_test_support.h"

#include <fstream>
#include <string>
#include <unistd.h>

using namespace tavo_test;
using quillet::test::FakeTavoCamera;

namespace
{

class TavoSessionMemory : public TavoFixture
{
  protected:
    Recorder &rec = Recorder::instance();
};

size_t wholePages(size_t bytes)
{
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

long residentKb()
{
    std::ifstream f("/proc/self/status");
    for (std::string line; std::getline(f, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

} // namespace

// Every camera moves to a new address and each of its sessions is replaced
// by one to the new address, as the program does after a batch address
// change. Whatever the rounds, the buffers held are those of the sessions
// running, and none once all are closed.
TEST_F(TavoSessionMemory, BuffersHeldAreThoseOfRunningSessionsAcrossMassReconnects)
{
    initSdk(1, 1);
    const size_t base = tav_pages_mapped_bytes();
    const size_t perSession = wholePages(size_t{1} << 20) + wholePages((size_t{1} << 20) + 1);
    FakeTavoCamera cameras[2];
    const int channels[2] = {2, 0};
    std::vector<void *> current;
    for (auto &camera : cameras)
        ASSERT_TRUE(camera.start());

    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        if (round > 0) {
            for (auto &camera : cameras)
                ASSERT_TRUE(camera.start()); // a fresh address
            for (void *h : current)
                EXPECT_EQ(TAVO_Disconnect(h), TAV_RET_OK);
        }
        current.clear();
        for (auto &camera : cameras)
            for (int channel : channels)
                current.push_back(connect(camera.address(), channel));
        for (void *h : current)
            ASSERT_TRUE(rec.waitState(h, TAV_CONN_CONNECTED, 5000));
        ASSERT_TRUE(tcp_client_wait_closing_ended(5000));
        EXPECT_EQ(tav_pages_mapped_bytes(), base + current.size() * perSession);
        if (round > 0) {
            EXPECT_GE(tcp_client_idle_count(), 1u) << "the replaced sessions' records wait for reuse, empty";
        }
    }
    for (void *h : current)
        EXPECT_EQ(TAVO_Disconnect(h), TAV_RET_OK);
    ASSERT_TRUE(tcp_client_wait_all_ended(5000));
    EXPECT_EQ(tav_pages_mapped_bytes(), base);
}

// Before a reply or a frame has come, a session's receive buffer is address
// space only. It was once filled with zeros up front, so each idle session
// kept all of it resident.
TEST_F(TavoSessionMemory, IdleSessionsKeepTheirReceiveBuffersOutOfResidentMemory)
{
    initSdk(0);
    FakeTavoCamera camera;
    ASSERT_TRUE(camera.start());
    // One session first, so what the first one sets up once is not counted.
    void *first = connect(camera.address(), 2);
    ASSERT_TRUE(rec.waitState(first, TAV_CONN_CONNECTED, 5000));

    // Few sessions with large buffers: a sanitizer's cost per thread stays
    // well apart from the buffers' size.
    constexpr int kSessions = 4;
    constexpr int kRecvSize = 64 << 20;
    const long before = residentKb();
    std::vector<void *> handles;
    for (int i = 0; i < kSessions; ++i)
        handles.push_back(connect(camera.address(), 2, "admin", "secret", 0, std::string(), kRecvSize));
    for (void *h : handles)
        ASSERT_TRUE(rec.waitState(h, TAV_CONN_CONNECTED, 5000));
    const long grownKb = residentKb() - before;
    // 256 MiB of receive buffers; threads and sockets take a few MiB.
    EXPECT_LT(grownKb, 64 * 1024) << "grown by " << grownKb << " KiB";
}
