/*
 * Gives the worker tests a scripted device library and a record of the commands that the workers
 * send. A search pass makes the source answer, and the library passes the records on as its own
 * signal; commands emitted on the hub then end up in the recorder's list. The library's call
 * records and the recorder's list are each guarded by a mutex, because workers may run in threads
 * of their own. The fixture resets the program-wide state on both sides of a test.
 */
#include "workers_test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "account_settings.h"
#include "device_password_cache.h"
#include "device_registry.h"
#include "setup_config.h"
#include "worker_settings.h"

void spinFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The short sleep keeps the loop from taking a whole processor. The last round can run a
    // little past the requested time.
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

FakeDeviceLibrary::FakeDeviceLibrary()
{
    // Signal to signal and direct, so the records are passed on in the thread that emits them,
    // without needing an event loop.
    connect(&source, &FakeSearchSource::sig_deviceSrched, this, &DeviceLibrary::sig_deviceSrched, Qt::DirectConnection);
}

bool FakeDeviceLibrary::checkNpcap()
{
    std::lock_guard<std::mutex> lock(mutex);
    // Only this call notes the thread, not init(), so a test that checks the thread relies on the
    // worker asking for packet capture.
    callThread = QThread::currentThreadId();
    return npcapRunning;
}

KRetError FakeDeviceLibrary::init(const char *name, int maxConnNum, int autoReconnect, int reconnectInterval,
                                  int searchDedupMs, int syncTimeOnConnect, unsigned heartbeatA, unsigned heartbeatB,
                                  int searchMask)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Only whether the name is null is kept, so nothing depends on the caller's string after the
    // call.
    inits.append({name == nullptr, maxConnNum, autoReconnect, reconnectInterval, searchDedupMs, syncTimeOnConnect,
                  heartbeatA, heartbeatB, searchMask});
    return initResult;
}

void FakeDeviceLibrary::release()
{
    std::lock_guard<std::mutex> lock(mutex);
    ++releases;
}

KRetError FakeDeviceLibrary::lanSearchOnce()
{
    source.answerPass();
    return RetSuccess;
}

CommandRecorder::CommandRecorder(IPCEvent *hub)
{
    // Direct, so a command is on the list before the emit returns, in whichever thread it was
    // sent. That is why the list needs the mutex.
    connection_ = QObject::connect(
        hub, &IPCEvent::sig_sendCommand, hub,
        [this](DaemonCommand cmd, const QVariant &a1, const QVariant &a2, const QVariant &a3) {
            std::lock_guard<std::mutex> lock(mutex_);
            sent_.append({int(cmd), a1.toString(), a2, a3});
        },
        Qt::DirectConnection);
}

CommandRecorder::~CommandRecorder()
{
    // The hub is the connection's context and may outlive the recorder, whose address the lambda
    // holds.
    QObject::disconnect(connection_);
}

QList<SentCommand> CommandRecorder::all() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
}

QList<SentCommand> CommandRecorder::of(int cmd, const QString &sn) const
{
    QList<SentCommand> result;
    // all() locks and returns a copy. Holding mutex_ here as well would deadlock, as it is not
    // recursive.
    for (const SentCommand &sent : all()) {
        if (sent.cmd == cmd && (sn.isNull() || sent.sn == sn))
            result.append(sent);
    }
    return result;
}

void CommandRecorder::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    sent_.clear();
}

namespace
{
void resetProgramState()
{
    SetupConfig::resetToDefaults();
    AccountSettings::resetToDefaults();
    WorkerSettings::setMaxConnNum(WorkerSettings::kDefaultMaxConnNum);
    DeviceRegistry::clearForTest();
    // The password cache has a lock of its own, held from here to the end of the function.
    QMutexLocker lock(&devicePasswordCacheMutex);
    devicePasswordCache.clear();
}
} // namespace

void WorkersTest::SetUp()
{
    resetProgramState();
}

void WorkersTest::TearDown()
{
    // Handles made by this test go before the farm that scripts them.
    resetProgramState();
}
