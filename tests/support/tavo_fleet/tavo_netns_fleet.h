#pragma once
// A fleet of fake TAVO cameras as the program's LAN search finds them: one
// camera server per serial number (TCP, each on a loopback address of its
// own), and their LAN side answering the UDP broadcast search from a peer
// network namespace with the servers' addresses. For end-to-end tests of the
// program on the real device library; the test process must run in its own
// namespace (netns_gtest_main). Made, started and stopped on the test's
// thread; the servers run threads of their own.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "fake_tavo_camera.h"
#include "fake_tavo_lan_camera.h"
#include "netns_peer.h"

namespace quillet::test
{

struct TavoNetnsFleetOptions {
    std::vector<std::string> serials; // one camera each, in this order
    FakeTavoOptions server;           // the options of every camera server
};

class TavoNetnsFleet
{
  public:
    TavoNetnsFleet() = default;
    ~TavoNetnsFleet();
    TavoNetnsFleet(const TavoNetnsFleet &) = delete;
    TavoNetnsFleet &operator=(const TavoNetnsFleet &) = delete;

    // Makes the peer namespace, starts the camera servers, then their LAN
    // side in the peer. False (see error()) when any part fails.
    bool start(const TavoNetnsFleetOptions &options);
    // The LAN side first, so no search is answered with a server that is
    // gone, then the servers. Also done on destruction.
    void stop();
    const std::string &error() const { return error_; }

    std::size_t size() const { return servers_.size(); }
    // The camera server of serial number `index`.
    FakeTavoCamera &server(std::size_t index) { return *servers_.at(index); }
    // What the LAN side answers (model, software version, addresses).
    const FakeTavoLanOptions &lanOptions() const { return lanOptions_; }

  private:
    std::unique_ptr<NetnsPeer> peer_;
    std::vector<std::unique_ptr<FakeTavoCamera>> servers_;
    FakeTavoLanOptions lanOptions_;
    std::unique_ptr<FakeTavoLanCamera> lan_;
    bool lanStarted_ = false;
    std::string error_;
};

} // namespace quillet::test
