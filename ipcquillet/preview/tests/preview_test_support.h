#pragma once
// Fake cameras for the preview tests: TAVO stream devices with a search
// record, registered in the device registry, fed with a test-pattern clip
// made once by the ffmpeg command; and a hub whose PTZ and setup commands
// are recorded. The fixture empties the registry and restores the settings
// the preview reads.

#include <utility>
#include <vector>

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

#include "annexb_clip.h"
#include "fake_net_device.h"
#include "ipc_event.h"
#include "knet_device.h"
#include "wait/wait_until.h"

// Streams take a while to open on a loaded machine; the bound only stops a
// broken test.
constexpr int kPreviewWaitMs = 15000;

template <typename Condition> bool waitUntil(Condition &&done, int timeoutMs = kPreviewWaitMs)
{
    return quillet::test::waitUntil(std::forward<Condition>(done), timeoutMs);
}

// 320x240 H.264 test pattern, 2 s at 25 frames per second.
const std::vector<ClipFrame> &testClip();

struct SentCommand {
    SetupCommand cmd;
    QVariant arg1;
    QVariant arg2;
};

// A hub of the test's own that keeps every setup command sent through it.
class CommandRecorder : public QObject
{
  public:
    CommandRecorder();
    IPCEvent hub;
    std::vector<SentCommand> sent;
};

class PreviewTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // A TAVO stream camera with `channels` channels, registered unless told not to.
    QSharedPointer<KNetDevice> addCamera(const QString &sn, int channels, bool registered = true);
    QSharedPointer<FakeNetDevice> fakeOf(const QString &sn) const;
    // Feeds clip frames [first, last) into every channel's stream 0.
    void feed(const QString &sn, std::size_t first, std::size_t last);

  private:
    QList<QPair<QString, QSharedPointer<FakeNetDevice>>> fakes_;
    int savedLostTimeout_ = 0;
    int savedStartStream_ = 0;
    int savedVideoQualityHigh_ = 0;
};
