/*
 * Sets up scripted devices for the setup tests and records what the hub emits. A test adds its
 * devices, has a HubRecorder connected before the first command, and then reads the recorded
 * texts. Results and other events go into two separate lists, so the order between them is not
 * kept. One mutex guards both, since signals may come from worker threads while the test reads.
 */
#include "setup_test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstring>

#include "device_registry.h"
#include "setup_device_farm.h"
#include "setup_scripted_device.h"

namespace setup_test
{

namespace
{

// Cuts at N - 1 bytes so that a terminating zero remains: a field of 4 bytes given "12345" holds
// "123". The cut counts UTF-8 bytes and can split a character.
template <std::size_t N> void copyText(char (&field)[N], const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::memset(field, 0, N);
    std::memcpy(field, bytes.constData(), std::min<std::size_t>(N - 1, std::size_t(bytes.size())));
}

} // namespace

// The record and password are set before the device enters the registry, so a lookup there finds
// it complete. The scripted device returned is the one the farm holds under the same serial
// number.
QSharedPointer<SetupScriptedDevice> addDevice(SetupDeviceFarm &farm, const FakeDeviceTraits &traits)
{
    auto device = DevicePtr::create(KLanP2PCmdProto(0), 1, 2);
    KDevSrchUserData record;
    copyText(record.SerialNo, traits.sn);
    copyText(record.DeviceModel2, traits.model);
    copyText(record.SoftwareVersion, traits.version);
    record.NetProtocolSet = traits.netProtocolSet;
    device->setUserData(record);
    device->setPassword(traits.password);
    DeviceRegistry::insert(traits.sn, device);
    return farm.deviceOf(traits.sn);
}

HubRecorder::HubRecorder(IPCEvent *hub)
{
    // Direct connections run the lambdas in the emitting thread before emit returns, so a result
    // is recorded without an event loop.
    const auto direct = Qt::DirectConnection;
    connect(
        hub, &IPCEvent::sig_cmdResult, this,
        [this](const QString &sn, const QString &text, bool popup) {
            std::lock_guard<std::mutex> lock(mutex_);
            results_.append({sn, text, popup});
        },
        direct);
    connect(
        hub, &IPCEvent::sig_upgradeDone, this, [this](bool ok) { add(QStringLiteral("done:%1").arg(int(ok))); },
        direct);
    connect(
        hub, &IPCEvent::sig_upgradeAbort, this, [this] { add(QStringLiteral("abort")); }, direct);
    connect(
        hub, &IPCEvent::sig_importDone, this, [this](bool ok) { add(QStringLiteral("importDone:%1").arg(int(ok))); },
        direct);
    connect(
        hub, &IPCEvent::sig_importAbort, this, [this] { add(QStringLiteral("importAbort")); }, direct);
    // Type 2, file a.bin and success become "check:2:a.bin:1".
    connect(
        hub, &IPCEvent::sig_checkFileResult, this,
        [this](int type, const QString &file, bool ok) {
            add(QStringLiteral("check:%1:%2:%3").arg(type).arg(file).arg(int(ok)));
        },
        direct);
    connect(
        hub, &IPCEvent::sig_fileModelNotMatched, this, [this] { add(QStringLiteral("notMatched")); }, direct);
    connect(
        hub, &IPCEvent::sig_ipcRebooted, this, [this](const QString &sn) { add(QStringLiteral("rebooted:") + sn); },
        direct);
    connect(
        hub, &IPCEvent::sig_ipcReseted, this, [this](const QString &sn) { add(QStringLiteral("reseted:") + sn); },
        direct);
}

void HubRecorder::add(const QString &event)
{
    std::lock_guard<std::mutex> lock(mutex_);
    events_.append(event);
}

// Returns a copy, so callers loop over it without the lock. The mutex is not recursive: calling
// this while holding it would deadlock.
QList<HubRecorder::Result> HubRecorder::results() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return results_;
}

// Oldest first, so value(0) is the first text the device got.
QStringList HubRecorder::rowTexts(const QString &sn) const
{
    QStringList texts;
    for (const Result &r : results()) {
        if (r.sn == sn)
            texts.append(r.text);
    }
    return texts;
}

QStringList HubRecorder::tipTexts() const
{
    QStringList texts;
    for (const Result &r : results()) {
        if (r.sn.isEmpty() && r.popup)
            texts.append(r.text);
    }
    return texts;
}

QStringList HubRecorder::events() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

// Compares whole strings: "done:1" does not count "importDone:1".
int HubRecorder::count(const QString &event) const
{
    return events().count(event);
}

void HubRecorder::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    results_.clear();
    events_.clear();
}

// Processes this thread's events while waiting, so queued signals still arrive. The condition is
// tested before the time, so one that already holds succeeds even with a timeout of 0; one that
// stays false makes a plain pause.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

} // namespace setup_test
