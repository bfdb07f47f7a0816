#pragma once
// What the setup and upgrade tests share: scripted devices registered under
// a serial number, and a recorder of everything the hub reports.
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <mutex>

#include "command_args.h"
#include "ipc_event.h"
#include "ipc_worker_base.h"
#include "knet_device.h"

class SetupDeviceFarm;
class SetupScriptedDevice;

namespace setup_test
{

struct FakeDeviceTraits {
    QString sn;
    QString model = QStringLiteral("QC-100");
    QString version = QStringLiteral("V01.12.55");
    int netProtocolSet = 0x30; // 0x30: TAVO stream, 0x80: MERC, 0x04: RTSP
    QString password;
};

// Makes a TAVO-command device behind the farm and registers it.
QSharedPointer<SetupScriptedDevice> addDevice(SetupDeviceFarm &farm, const FakeDeviceTraits &traits);

// Records the hub's reports in emission order, from any thread.
class HubRecorder : public QObject
{
  public:
    explicit HubRecorder(IPCEvent *hub);

    struct Result {
        QString sn;
        QString text;
        bool popup;
    };
    QList<Result> results() const;
    // The texts shown in one device's row, in order.
    QStringList rowTexts(const QString &sn) const;
    QStringList tipTexts() const;
    // "done:1", "done:0", "abort", "importDone:1", "importAbort",
    // "check:2:<file>:1", "notMatched", "rebooted:<sn>", "reseted:<sn>".
    QStringList events() const;
    int count(const QString &event) const;
    void clear();

  private:
    void add(const QString &event);
    mutable std::mutex mutex_;
    QList<Result> results_;
    QStringList events_;
};

// Hands a command to a worker the way the hub does, built as every sender
// builds it.
template <auto Command> void deliver(IPCWorkerBase &worker, const CommandArgs<Command> &args)
{
    const std::array<QVariant, 3> wire = commandWire(args);
    worker.handleCommand(Command, wire[0], wire[1], wire[2]);
}

// Runs the event loop until `done` holds or `timeoutMs` passed.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 10000);

} // namespace setup_test
