/*
 * Carries out connection and stream commands on devices looked up by serial number. The
 * constructor registers one handler per command; the base's handleCommand picks the handler and
 * runHandler starts it on the pool. Handlers end in 0 or -1 and share connectDevice and
 * openStream, which re-check the device's state before acting. Because tasks run side by side, two
 * commands for one device may overlap or finish in another order than they were emitted, so no
 * handler may rely on an earlier one having finished.
 */
#include "ipc_daemon_worker.h"

#include <QThread>
#include <QTimer>

#include "Logger.h"
#include "worker_settings.h"

LOG_CATEGORY("main")

IPCDaemonWorker::~IPCDaemonWorker()
{
    // Tasks reach the handlers and timings_ through a captured this, so they must all have
    // returned before the members are destroyed.
    pool_.waitForDone();
}

bool IPCDaemonWorker::waitForDone(int timeoutMs)
{
    return pool_.waitForDone(timeoutMs);
}

void IPCDaemonWorker::runHandler(const Handler &handler, const QVariant &arg1, const QVariant &arg2,
                                 const QVariant &arg3)
{
    // Copies of the handler and its arguments: the task outlives this call.
    pool_.start([handler, arg1, arg2, arg3] { handler(arg1, arg2, arg3); });
}

namespace
{

DevicePtr findOrWarn(const QString &sn, bool retired)
{
    // A lost device leaves the registry before its delete command is sent, so CMD_DELETE_IPC has
    // to search the retired devices; the other commands want the registered one.
    DevicePtr device = retired ? DeviceRegistry::findRetired(sn) : DeviceRegistry::find(sn);
    if (device.isNull())
        LOG_WARNING("(idmwk) not find ipc %s", qUtf8Printable(sn));
    return device;
}

// Points the device at the address of its newest search record.
void setConnectAddress(const DevicePtr &device)
{
    const KDevSrchUserData record = device->getUserData();
    device->setParam(QString::fromLatin1(record.Address, int(camwire::fieldTextLength(record.Address))),
                     record.devicePort);
}

} // namespace

// Returns 0 both after a successful connect and when the device fails one of the two checks, so a
// superfluous CMD_CONNECT ends quietly. Only a failed connect() gives -1. The address is set first
// so that the attempt goes to where the camera last answered.
int IPCDaemonWorker::connectDevice(const DevicePtr &device, const char *errorText)
{
    setConnectAddress(device);
    if (!device->isConnectParaUsable() || !device->isConnectable())
        return 0;
    const KRetError ret = device->connect(timings_.connectTimeoutSec, 20);
    if (ret != RetSuccess) {
        const KDevSrchUserData record = device->getUserData();
        LOG_ERROR("(idmwk) %s %s err %d", errorText, record.Address, int(ret));
        return -1;
    }
    return 0;
}

int IPCDaemonWorker::openStream(const DevicePtr &device, int channel, int stream)
{
    // Set here as well, because a stream command can run before the connect command that was
    // emitted ahead of it.
    setConnectAddress(device);
    if (!device->isConnectParaUsable() || !device->isStreamOpenable(channel, stream))
        return 0;
    const KRetError ret = device->openStream(channel, stream, timings_.openStreamTimeoutMs);
    if (ret != RetSuccess) {
        LOG_ERROR("(idmwk) open stream err %d", int(ret));
        return -1;
    }
    return 0;
}

void IPCDaemonWorker::retireLater(const DevicePtr &device)
{
    // Timers belong to the worker's thread: arm it there.
    const int delay = timings_.retireMs;
    // A pool thread runs no event loop, so a timer armed there would not fire. The captured
    // DevicePtr keeps the device referenced until removeRetired is called, by default 6000 ms
    // later. With this as context, the call and the timer lapse if the worker is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, device, delay] { QTimer::singleShot(delay, this, [device] { DeviceRegistry::removeRetired(device); }); },
        Qt::QueuedConnection);
}

template <> int IPCDaemonWorker::handleCommandImpl<CMD_DELETE_IPC>(const CommandArgs<CMD_DELETE_IPC> &args)
{
    const DevicePtr device = findOrWarn(args.sn, true);
    if (device.isNull())
        return -1;
    device->disconnect();
    if (device->getStreamProtocol() == TransportTavo) {
        const int stream = WorkerSettings::startStream();
        const int channels = device->getChannelCount();
        // Closes the same stream number that the search worker opens on each channel: with 4
        // channels, closeStream runs for channels 0 to 3.
        for (int channel = 0; channel < channels; ++channel)
            device->closeStream(channel, stream);
    }
    retireLater(device);
    return 0;
}

template <>
int IPCDaemonWorker::handleCommandImpl<CMD_LAN_SET_FACTORY_TEST>(const CommandArgs<CMD_LAN_SET_FACTORY_TEST> &args)
{
    const DevicePtr device = findOrWarn(args.sn, false);
    if (device.isNull())
        return -1;
    const KRetError ret = device->lanSetFactoryTestMode(args.mode ? 1 : 0);
    if (ret != RetSuccess) {
        LOG_ERROR("(idmwk) lan set factory test mode err %d", int(ret));
        return -1;
    }
    return 0;
}

template <> int IPCDaemonWorker::handleCommandImpl<CMD_CONNECT>(const CommandArgs<CMD_CONNECT> &args)
{
    const DevicePtr device = findOrWarn(args.sn, false);
    if (device.isNull())
        return -1;
    return connectDevice(device, "connect");
}

template <> int IPCDaemonWorker::handleCommandImpl<CMD_RECONNECT>(const CommandArgs<CMD_RECONNECT> &args)
{
    const DevicePtr device = findOrWarn(args.sn, false);
    if (device.isNull())
        return -1;
    // A device that is not connectable is torn down first; otherwise connectDevice would skip it
    // and return 0 without connecting. The pause blocks only this pool thread.
    if (!device->isConnectable()) {
        device->disconnect();
        QThread::msleep(static_cast<unsigned long>(timings_.teardownPauseMs));
    }
    return connectDevice(device, "reconnect");
}

template <> int IPCDaemonWorker::handleCommandImpl<CMD_DISCONNECT>(const CommandArgs<CMD_DISCONNECT> &args)
{
    const DevicePtr device = findOrWarn(args.sn, false);
    if (device.isNull())
        return -1;
    // The device stays registered, so a later search pass may ask for a connection again.
    device->disconnect();
    return 0;
}

template <> int IPCDaemonWorker::handleCommandImpl<CMD_OPEN_STREAM>(const CommandArgs<CMD_OPEN_STREAM> &args)
{
    const DevicePtr device = findOrWarn(args.sn, false);
    if (device.isNull())
        return -1;
    return openStream(device, args.channel, args.stream);
}

template <> int IPCDaemonWorker::handleCommandImpl<CMD_CLOSE_STREAM>(const CommandArgs<CMD_CLOSE_STREAM> &args)
{
    const DevicePtr device = findOrWarn(args.sn, false);
    if (device.isNull())
        return -1;
    device->closeStream(args.channel, args.stream);
    return 0;
}

template <> int IPCDaemonWorker::handleCommandImpl<CMD_REOPEN_STREAM>(const CommandArgs<CMD_REOPEN_STREAM> &args)
{
    const DevicePtr device = findOrWarn(args.sn, false);
    if (device.isNull())
        return -1;
    const int channel = args.channel;
    const int stream = args.stream;
    // Same pattern as CMD_RECONNECT, for one stream: openStream skips a stream that is not
    // openable, so it is closed first and given the pause. A stream that is already openable is
    // opened without delay.
    if (!device->isStreamOpenable(channel, stream)) {
        device->closeStream(channel, stream);
        QThread::msleep(static_cast<unsigned long>(timings_.teardownPauseMs));
    }
    return openStream(device, channel, stream);
}

// After the specialisations: the handler table names each of them.
IPCDaemonWorker *IPCDaemonWorker::Instance()
{
    // Lives until exit; its pool is drained by the shutdown (IPCWorker::stop).
    static IPCDaemonWorker *const instance = new IPCDaemonWorker;
    return instance;
}

IPCDaemonWorker::IPCDaemonWorker(const Timings &timings, QObject *parent) : IPCWorkerBase(parent), timings_(timings)
{
    pool_.setMaxThreadCount(kMaxThreads);
    // A new command needs a specialisation above and a line here; without the line handleCommand
    // ignores it silently.
    addHandler<CMD_DELETE_IPC>();
    addHandler<CMD_LAN_SET_FACTORY_TEST>();
    addHandler<CMD_CONNECT>();
    addHandler<CMD_RECONNECT>();
    addHandler<CMD_DISCONNECT>();
    addHandler<CMD_OPEN_STREAM>();
    addHandler<CMD_CLOSE_STREAM>();
    addHandler<CMD_REOPEN_STREAM>();
}

template <DaemonCommand Command> void IPCDaemonWorker::addHandler()
{
    // The base decodes the three values into CommandArgs before this lambda runs, so the
    // specialisations receive typed arguments only.
    setRecordHandler<Command>([this](const CommandArgs<Command> &args) { return handleCommandImpl<Command>(args); });
}
