#include "ipc_daemon_worker.h"

#include <QThread>
#include <QTimer>

#include "Logger.h"
#include "worker_settings.h"

LOG_CATEGORY("main")

IPCDaemonWorker::~IPCDaemonWorker()
{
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
    QMetaObject::invokeMethod(
        this,
        [this, device, delay] { QTimer::singleShot(delay, this, [device] { DeviceRegistry::removeRetired(device); }); },
        Qt::QueuedConnection);
}

template <>
int IPCDaemonWorker::handleCommandImpl<CMD_DELETE_IPC>(const QVariant &arg1, const QVariant &, const QVariant &)
{
    const DevicePtr device = findOrWarn(arg1.toString(), true);
    if (device.isNull())
        return -1;
    device->disconnect();
    if (device->getStreamProtocol() == TransportTavo) {
        const int stream = WorkerSettings::startStream();
        const int channels = device->getChannelCount();
        for (int channel = 0; channel < channels; ++channel)
            device->closeStream(channel, stream);
    }
    retireLater(device);
    return 0;
}

template <>
int IPCDaemonWorker::handleCommandImpl<CMD_LAN_SET_FACTORY_TEST>(const QVariant &arg1, const QVariant &arg2,
                                                                 const QVariant &)
{
    const DevicePtr device = findOrWarn(arg1.toString(), false);
    if (device.isNull())
        return -1;
    const KRetError ret = device->lanSetFactoryTestMode(arg2.toInt());
    if (ret != RetSuccess) {
        LOG_ERROR("(idmwk) lan set factory test mode err %d", int(ret));
        return -1;
    }
    return 0;
}

template <>
int IPCDaemonWorker::handleCommandImpl<CMD_CONNECT>(const QVariant &arg1, const QVariant &, const QVariant &)
{
    const DevicePtr device = findOrWarn(arg1.toString(), false);
    if (device.isNull())
        return -1;
    return connectDevice(device, "connect");
}

template <>
int IPCDaemonWorker::handleCommandImpl<CMD_RECONNECT>(const QVariant &arg1, const QVariant &, const QVariant &)
{
    const DevicePtr device = findOrWarn(arg1.toString(), false);
    if (device.isNull())
        return -1;
    if (!device->isConnectable()) {
        device->disconnect();
        QThread::msleep(static_cast<unsigned long>(timings_.teardownPauseMs));
    }
    return connectDevice(device, "reconnect");
}

template <>
int IPCDaemonWorker::handleCommandImpl<CMD_DISCONNECT>(const QVariant &arg1, const QVariant &, const QVariant &)
{
    const DevicePtr device = findOrWarn(arg1.toString(), false);
    if (device.isNull())
        return -1;
    device->disconnect();
    return 0;
}

template <>
int IPCDaemonWorker::handleCommandImpl<CMD_OPEN_STREAM>(const QVariant &arg1, const QVariant &arg2,
                                                        const QVariant &arg3)
{
    const DevicePtr device = findOrWarn(arg1.toString(), false);
    if (device.isNull())
        return -1;
    return openStream(device, arg2.toInt(), arg3.toInt());
}

template <>
int IPCDaemonWorker::handleCommandImpl<CMD_CLOSE_STREAM>(const QVariant &arg1, const QVariant &arg2,
                                                         const QVariant &arg3)
{
    const DevicePtr device = findOrWarn(arg1.toString(), false);
    if (device.isNull())
        return -1;
    device->closeStream(arg2.toInt(), arg3.toInt());
    return 0;
}

template <>
int IPCDaemonWorker::handleCommandImpl<CMD_REOPEN_STREAM>(const QVariant &arg1, const QVariant &arg2,
                                                          const QVariant &arg3)
{
    const DevicePtr device = findOrWarn(arg1.toString(), false);
    if (device.isNull())
        return -1;
    const int channel = arg2.toInt();
    const int stream = arg3.toInt();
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
    auto bind = [this](auto member) {
        return [this, member](const QVariant &a1, const QVariant &a2, const QVariant &a3) {
            return (this->*member)(a1, a2, a3);
        };
    };
    setHandler(CMD_DELETE_IPC, bind(&IPCDaemonWorker::handleCommandImpl<CMD_DELETE_IPC>));
    setHandler(CMD_LAN_SET_FACTORY_TEST, bind(&IPCDaemonWorker::handleCommandImpl<CMD_LAN_SET_FACTORY_TEST>));
    setHandler(CMD_CONNECT, bind(&IPCDaemonWorker::handleCommandImpl<CMD_CONNECT>));
    setHandler(CMD_RECONNECT, bind(&IPCDaemonWorker::handleCommandImpl<CMD_RECONNECT>));
    setHandler(CMD_DISCONNECT, bind(&IPCDaemonWorker::handleCommandImpl<CMD_DISCONNECT>));
    setHandler(CMD_OPEN_STREAM, bind(&IPCDaemonWorker::handleCommandImpl<CMD_OPEN_STREAM>));
    setHandler(CMD_CLOSE_STREAM, bind(&IPCDaemonWorker::handleCommandImpl<CMD_CLOSE_STREAM>));
    setHandler(CMD_REOPEN_STREAM, bind(&IPCDaemonWorker::handleCommandImpl<CMD_REOPEN_STREAM>));
}
