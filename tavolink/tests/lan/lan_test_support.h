#pragma once
// Helpers of the LAN tests: a recorder for the search callback, a reader of
// the library's log lines, and a fixture that stops the LAN service after
// each test.
#include "fake_tavo_lan_camera.h"
#include "netns_isolation.h"
#include "netns_peer.h"
#include "tav_lan_transport.h"
#include "tavolink.h"
#include "wait/wait_until.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lantest
{

struct SearchHit {
    tav_lan_srv_e kind;
    bool hasBody;
    std::string body;
    int length;
    tav_lan_addr_s addr;
    int recordSize;
};

// Everything the search callback was given (it has no context pointer).
class SearchRecorder
{
  public:
    static void callback(tav_lan_srv_e kind, char *body, int length, void *lanAddr, int recordSize);
    static std::vector<SearchHit> hits();
    static void clear();
    // Waits (bounded) until `done` holds for the hits so far.
    static bool waitFor(const std::function<bool(const std::vector<SearchHit> &)> &done, int timeoutMs = 3000);
    static const SearchHit *find(const std::vector<SearchHit> &hits, uint32_t kind);
};

// The library's log lines while it lives.
class LogRecorder
{
  public:
    LogRecorder();
    ~LogRecorder();
    bool waitForLine(const std::string &part, int timeoutMs = 3000);
    bool hasLine(const std::string &part);

  private:
    static void hook(const char *line, void *context);
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

using quillet::test::waitUntil;

std::string ipOf(const tav_lan_addr_s &addr);
uint16_t portOf(const tav_lan_addr_s &addr);
std::array<uint8_t, 6> macOf(const tav_lan_addr_s &addr);

size_t udpSocketCount(uint32_t kind, const std::string &adapter = {});
size_t captureCount(const std::string &adapter = {});

// A fake camera started inside the peer's namespace.
std::unique_ptr<quillet::test::FakeTavoLanCamera> startFake(const quillet::test::NetnsPeer &peer,
                                                            quillet::test::FakeTavoLanOptions options = {});

class LanTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
};

// Starts the service with `ability` and waits until every adapter has the
// sockets and captures the ability asks for.
int startLanAndWait(unsigned ability, size_t adapters);

} // namespace lantest
