/*
 * Collects what the LAN service reports and lets a test wait for it. Search callbacks append to
 * one mutex-guarded list that all tests share, which LanTest empties before and after each test,
 * while log lines go to the LogRecorder that installed the hook. The socket and capture counters
 * read the transport's own lists, and startLanAndWait polls them after a start until they fit the
 * requested ability. The address readers interpret the same bytes as IPv4, port or MAC, so the
 * caller must choose by the record's kind.
 */
#include "lan_test_support.h"

#include "debug_output/plat_debug_output.h"

#include <arpa/inet.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>

namespace lantest
{

namespace
{
// Guards g_hits, and is the mutex that waits on g_hitsCond use.
std::mutex g_hitsMutex;
std::condition_variable g_hitsCond;
std::vector<SearchHit> g_hits;
} // namespace

// Copies everything before returning, so no hit points into the caller's buffers. The body ends at
// the first NUL within length: "ab" passed with length 3 is stored as "ab" while hit.length stays
// 3. A record of unexpected size leaves addr zeroed.
void SearchRecorder::callback(tav_lan_srv_e kind, char *body, int length, void *lanAddr, int recordSize)
{
    SearchHit hit{};
    hit.kind = kind;
    hit.hasBody = body != nullptr;
    if (body != nullptr && length > 0)
        hit.body.assign(body, strnlen(body, static_cast<size_t>(length)));
    hit.length = length;
    if (lanAddr != nullptr && recordSize == static_cast<int>(sizeof(tav_lan_addr_s)))
        std::memcpy(&hit.addr, lanAddr, sizeof hit.addr);
    hit.recordSize = recordSize;
    std::lock_guard<std::mutex> lock(g_hitsMutex);
    g_hits.push_back(hit);
    g_hitsCond.notify_all();
}

std::vector<SearchHit> SearchRecorder::hits()
{
    std::lock_guard<std::mutex> lock(g_hitsMutex);
    return g_hits;
}

void SearchRecorder::clear()
{
    std::lock_guard<std::mutex> lock(g_hitsMutex);
    g_hits.clear();
}

// The condition is tested before the first wait, so earlier hits count. It runs with the mutex
// held and must not call hits() or clear(), which would lock it again.
bool SearchRecorder::waitFor(const std::function<bool(const std::vector<SearchHit> &)> &done, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(g_hitsMutex);
    return g_hitsCond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done(g_hits); });
}

// The result points into the caller's vector, so keep that vector alive; do not pass the temporary
// from hits().
const SearchHit *SearchRecorder::find(const std::vector<SearchHit> &hits, uint32_t kind)
{
    for (const SearchHit &hit : hits)
        if (hit.kind == kind)
            return &hit;
    return nullptr;
}

LogRecorder::LogRecorder()
{
    plat::setDebugOutputHook(&LogRecorder::hook, this);
}
LogRecorder::~LogRecorder()
{
    // Sets no hook instead of restoring an earlier one, so two recorders must not overlap.
    plat::setDebugOutputHook(nullptr, nullptr);
}

void LogRecorder::hook(const char *line, void *context)
{
    auto *self = static_cast<LogRecorder *>(context);
    // Lines may arrive from service threads while the test thread searches them.
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->lines_.emplace_back(line);
}

bool LogRecorder::hasLine(const std::string &part)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string &line : lines_)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

bool LogRecorder::waitForLine(const std::string &part, int timeoutMs)
{
    return waitUntil([&] { return hasLine(part); }, timeoutMs);
}

std::string ipOf(const tav_lan_addr_s &addr)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, addr.addr, text, sizeof text);
    return text;
}

uint16_t portOf(const tav_lan_addr_s &addr)
{
    uint16_t port;
    std::memcpy(&port, addr.addr + 4, 2);
    return ntohs(port);
}

std::array<uint8_t, 6> macOf(const tav_lan_addr_s &addr)
{
    std::array<uint8_t, 6> mac{};
    std::memcpy(mac.data(), addr.addr, 6);
    return mac;
}

size_t udpSocketCount(uint32_t kind, const std::string &adapter)
{
    size_t n = 0;
    for (const auto &socket : tav_lan::broadcast_sockets())
        n += socket.kind == kind && (adapter.empty() || socket.adapter == adapter) ? 1 : 0;
    return n;
}

size_t captureCount(const std::string &adapter)
{
    size_t n = 0;
    for (const auto &capture : tav_lan::ldrp_captures())
        n += adapter.empty() || capture.adapter == adapter ? 1 : 0;
    return n;
}

std::unique_ptr<quillet::test::FakeTavoLanCamera> startFake(const quillet::test::NetnsPeer &peer,
                                                            quillet::test::FakeTavoLanOptions options)
{
    // options is a by-value copy, so filling in the peer's interface leaves the caller's
    // untouched.
    if (options.interfaceName.empty())
        options.interfaceName = peer.peerInterface();
    auto fake = std::make_unique<quillet::test::FakeTavoLanCamera>(options);
    bool started = false;
    peer.runInPeer([&] { started = fake->start(); });
    EXPECT_TRUE(started) << fake->error();
    if (!started)
        return nullptr;
    return fake;
}

void LanTest::SetUp()
{
    SearchRecorder::clear();
}

void LanTest::TearDown()
{
    // Stop first: a service still running could add hits after the clear.
    TAVO_StopLanService();
    SearchRecorder::clear();
}

// Ability 5 with 2 adapters waits for 2 broadcast sockets, 0 multicast and 2 captures. A time-out
// is reported as a test failure, yet the return value is still TAV_RET_OK.
int startLanAndWait(unsigned ability, size_t adapters)
{
    const int rc = TAVO_StartLanService(ability, &SearchRecorder::callback);
    if (rc != TAV_RET_OK)
        return rc;
    const bool ready = waitUntil([&] {
        return udpSocketCount(TAV_LAN_SRV_BROADCAST) == ((ability & 1) ? adapters : 0) &&
               udpSocketCount(TAV_LAN_SRV_MULTICAST) == ((ability & 2) ? adapters : 0) &&
               captureCount() == ((ability & 4) ? adapters : 0);
    });
    EXPECT_TRUE(ready) << "sockets and captures did not come up";
    return rc;
}

} // namespace lantest
