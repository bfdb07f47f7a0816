#pragma once
// Shared pieces of the worker tests: a device library over the scripted
// search source, a recorder of the commands on a hub, a fixture that resets
// the program-wide state, and a bounded wait that keeps the event loop going.

#include <QList>
#include <QVariant>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>

#include "device_library.h"
#include "fake_search_source.h"
#include "ipc_event.h"
#include "scripted_device_farm.h"
#include "wait/wait_until.h"

// Processes events until a condition holds; the bound only ends a test that
// has already failed.
using quillet::test::waitUntil;
// Keeps the event loop going for a while (for checks that nothing happens).
void spinFor(int ms);

class FakeDeviceLibrary : public DeviceLibrary
{
  public:
    FakeDeviceLibrary();

    struct InitCall {
        bool nameIsNull = false;
        int maxConnNum = 0, autoReconnect = 0, reconnectInterval = 0, searchDedupMs = 0, syncTime = 0;
        unsigned heartbeatA = 0, heartbeatB = 0;
        int searchMask = 0;
    };

    FakeSearchSource source;
    bool npcapRunning = true;
    KRetError initResult = RetSuccess;
    int merpVersion = 0x10001;

    std::mutex mutex;
    QList<InitCall> inits;
    int releases = 0;
    Qt::HANDLE callThread = nullptr;

    bool checkNpcap() override;
    KRetError init(const char *name, int maxConnNum, int autoReconnect, int reconnectInterval, int searchDedupMs,
                   int syncTimeOnConnect, unsigned heartbeatA, unsigned heartbeatB, int searchMask) override;
    void release() override;
    KRetError lanSearchOnce() override;
    int getMERPVersion() override { return merpVersion; }
};

struct SentCommand {
    int cmd;
    QString sn;
    QVariant arg2;
    QVariant arg3;
};

// Records the daemon commands emitted on a hub, from any thread.
class CommandRecorder
{
  public:
    explicit CommandRecorder(IPCEvent *hub);
    ~CommandRecorder();
    QList<SentCommand> all() const;
    QList<SentCommand> of(int cmd, const QString &sn = QString()) const;
    int count(int cmd, const QString &sn = QString()) const { return of(cmd, sn).size(); }
    void clear();

  private:
    mutable std::mutex mutex_;
    QList<SentCommand> sent_;
    QMetaObject::Connection connection_;
};

// Program-wide settings, registry and password cache back to their defaults
// before and after each test; a scripted device farm for the test's devices.
class WorkersTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    ScriptedDeviceFarm farm;
};

// TAVO camera with TAVO commands and streams; MERC device; ONVIF device.
constexpr int kTavoProtocols = 0x37;
constexpr int kMercProtocols = 0x80;
