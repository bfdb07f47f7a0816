#include "tavo_netns_fleet.h"

namespace quillet::test
{

TavoNetnsFleet::~TavoNetnsFleet()
{
    stop();
}

bool TavoNetnsFleet::start(const TavoNetnsFleetOptions &options)
{
    peer_ = std::make_unique<NetnsPeer>();
    if (!peer_->ok()) {
        error_ = "peer namespace: " + peer_->error();
        return false;
    }
    lanOptions_.serials.clear();
    lanOptions_.addresses.clear();
    for (const std::string &serial : options.serials) {
        servers_.push_back(std::make_unique<FakeTavoCamera>());
        if (!servers_.back()->start(options.server)) {
            error_ = "camera server " + serial + " did not start";
            return false;
        }
        lanOptions_.serials.push_back(serial);
        lanOptions_.addresses.push_back(servers_.back()->address());
    }
    // The search is answered by UDP broadcast only: the program's search
    // uses it, and it needs no multicast route or raw socket in the peer.
    lanOptions_.interfaceName = peer_->peerInterface();
    lanOptions_.multicast = false;
    lanOptions_.raw = false;
    lan_ = std::make_unique<FakeTavoLanCamera>(lanOptions_);
    peer_->runInPeer([this] { lanStarted_ = lan_->start(); });
    if (!lanStarted_) {
        error_ = "LAN side: " + lan_->error();
        return false;
    }
    return true;
}

void TavoNetnsFleet::stop()
{
    if (lanStarted_) {
        peer_->runInPeer([this] { lan_->stop(); });
        lanStarted_ = false;
    }
    for (auto &server : servers_)
        server->stop();
}

} // namespace quillet::test
