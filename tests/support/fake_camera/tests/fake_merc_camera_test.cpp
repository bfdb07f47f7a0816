// The MERC demonstration device run in a peer namespace: a client of the
// device library logs in at the device's own address and default port, and
// the live stream it starts carries the clip's H.264 pictures.
#include "merc.h"
#include "netns_isolation.h"
#include "netns_peer.h"
#include "process_runner.h"
#include "wait/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

using quillet::test::NetnsPeer;
using quillet::test::waitUntil;

std::atomic<int> keyFrames{0};
std::atomic<int> h264Frames{0};

void onLive(merc_handle_t, uint8_t channel, uint8_t stream, mer_frame_s *frame, void *)
{
    if (frame == nullptr || channel != 0 || stream != 0 || frame->type > MER_FRAME_VIDEO_OTHER)
        return;
    const bool startCode = frame->length > 4 && std::memcmp(frame->data, "\0\0\0\1", 4) == 0;
    if (frame->codec == 0 && startCode) {
        ++h264Frames;
        keyFrames += frame->type == MER_FRAME_VIDEO_KEY ? 1 : 0;
    }
}

TEST(FakeMercCameraProgram, LogsInAtItsAddressAndStreamsTheClip)
{
    QUILLET_REQUIRE_NETNS();
    NetnsPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error();
    setenv("FAKE_CAMERA_PASSWORD", "merc-demo", 1);
    const pid_t device = peer.spawnInPeer(
        {FAKE_MERC_CAMERA_PATH, "--tcp-address", peer.peerAddress(), "--clip", FAKE_CAMERA_CLIP, "--seconds", "60"});
    unsetenv("FAKE_CAMERA_PASSWORD");
    ASSERT_GT(device, 0);

    merc_init_param_s init{};
    init.live_data = onLive;
    ASSERT_EQ(merc_init(&init), MERC_RET_OK);
    merc_connect_param_s param{};
    param.version = 0x00010001;
    std::strncpy(param.ip, peer.peerAddress().c_str(), sizeof param.ip - 1);
    param.port = 0; // the default port, as for a device the LAN search found
    std::strncpy(param.user, "admin", sizeof param.user - 1);
    std::strncpy(param.password, "merc-demo", sizeof param.password - 1);
    param.timeout = 2;
    param.heartbeat_interval = 5;
    param.heartbeat_count = 4;
    merc_handle_t handle = nullptr;
    int result = -1;
    // The device needs a moment to listen.
    EXPECT_TRUE(waitUntil([&] { return (result = merc_connect(&param, &handle)) == MERC_RET_OK; }, 10000))
        << "log-in: " << result;
    if (handle != nullptr) {
        EXPECT_EQ(merc_live_start(handle, 0, 0), MERC_RET_OK);
        EXPECT_TRUE(waitUntil([] { return keyFrames > 0 && h264Frames > 25; }, 10000))
            << h264Frames << " H.264 frames, " << keyFrames << " key frames";
        merc_disconnect(handle);
    }
    merc_release();
    quillet::test::stopProgram(device);
}

} // namespace
