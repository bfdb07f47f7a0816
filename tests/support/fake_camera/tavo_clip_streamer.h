#pragma once
// Streams clips to the stream sessions of a fake TAVO camera in place of its
// placeholder frames: the H.264 access units (and G.711 A-law blocks, when
// given) in a loop, 25 a second, while the last media control a client sent
// asks for them. Its thread is started by the constructor and joined by the
// destructor.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "clip_file.h"

namespace quillet::test
{
class FakeTavoCamera;
}

class TavoClipStreamer
{
  public:
    TavoClipStreamer(quillet::test::FakeTavoCamera &camera, std::vector<ClipUnit> video,
                     std::vector<std::string> audio);
    ~TavoClipStreamer();
    TavoClipStreamer(const TavoClipStreamer &) = delete;
    TavoClipStreamer &operator=(const TavoClipStreamer &) = delete;

  private:
    void run();

    quillet::test::FakeTavoCamera &camera_;
    std::vector<ClipUnit> video_;
    std::vector<std::string> audio_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
