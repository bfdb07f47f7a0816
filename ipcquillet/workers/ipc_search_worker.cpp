/*
 * Keeps the device registry in step with the cameras that answer on the network. searchOnce opens
 * a numbered pass and triggers the library's search, onDeviceSrched files each reply under the
 * open passes, and handleSearchResult closes the pass, updates the registry and then decides for
 * each device whether to connect, reconnect or drop it. Connections are only requested, as
 * commands emitted on hub_. The timers are created, fired and destroyed in the worker's thread, so
 * start must move the object there before the thread begins.
 */
#include "ipc_search_worker.h"

#include <QMutexLocker>
#include <QStringList>

#include "Logger.h"
#include "app_signals.h"
#include "command_args.h"
#include "device_library.h"
#include "ipc_event.h"
#include "tick/plat_tick.h"
#include "worker_settings.h"

LOG_CATEGORY("main")

namespace
{

QString fieldText(const char *field, std::size_t capacity)
{
    // The field may be filled to its last byte without a terminator, so the length is capped: 16
    // characters in a 16-byte field give 16, and a shorter text ends at its zero byte.
    return QString::fromLatin1(field, int(strnlen(field, capacity)));
}

QString serialOf(const KDevSrchUserData &record)
{
    return fieldText(record.SerialNo, sizeof(record.SerialNo));
}

QString addressOf(const KDevSrchUserData &record)
{
    return fieldText(record.Address, sizeof(record.Address));
}

} // namespace

IPCSearchWorker *IPCSearchWorker::Instance()
{
    // Lives until exit; its thread has ended (stop) before then.
    static IPCSearchWorker *const instance = new IPCSearchWorker(IPCEvent::Instance(), DeviceLibrary::sdk(), Timings{});
    return instance;
}

IPCSearchWorker::IPCSearchWorker(IPCEvent *hub, DeviceLibrary *library, const Timings &timings)
    : hub_(hub), library_(library), timings_(timings)
{
    // Search records reach onDeviceSrched through a queued connection, which can copy them only if
    // their type is registered.
    IPCEvent::registerMetaTypes();
    thread_.setObjectName(QStringLiteral("ipc-search"));
}

IPCSearchWorker::~IPCSearchWorker()
{
    stop();
}

bool IPCSearchWorker::start()
{
    if (thread_.isRunning())
        return true;
    // The object must live in thread_ before started is emitted, so that onStartService and the
    // timers it creates run there. UniqueConnection keeps a start after a stop from connecting the
    // slots twice.
    moveToThread(&thread_);
    connect(&thread_, &QThread::started, this, &IPCSearchWorker::onStartService, Qt::UniqueConnection);
    // finished is emitted by the ending thread when its event loop is already over; the direct
    // call still runs the clean-up there.
    connect(&thread_, &QThread::finished, this, &IPCSearchWorker::onStopService,
            Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection));
    thread_.start(QThread::InheritPriority);
    return true;
}

void IPCSearchWorker::stop()
{
    if (!thread_.isRunning())
        return;
    // quit lets the slot now running return first. wait comes back after onStopService has run, so
    // no timer is left when stop returns.
    thread_.quit();
    thread_.wait();
}

QStringList IPCSearchWorker::reconnectTimerSerials() const
{
    return reconnectTimers_.keys();
}

int IPCSearchWorker::reconnectTimerIntervalMs(const QString &sn) const
{
    const QSharedPointer<QTimer> timer = reconnectTimers_.value(sn);
    return timer && timer->isActive() ? timer->interval() : -1;
}

void IPCSearchWorker::onStartService()
{
    connect(library_, &DeviceLibrary::sig_deviceSrched, this, &IPCSearchWorker::onDeviceSrched,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    searchTimer_.reset(new QTimer);
    connect(searchTimer_.data(), &QTimer::timeout, this, &IPCSearchWorker::onSearchIpcTimeout);
    searchTimer_->setInterval(timings_.periodMs);
    // The setting is read once per start: with automatic search off, the periodic timer is not
    // started and only on-demand passes run. With the default timings, timed passes begin at about
    // 1, 6 and 11 s and are evaluated at 4, 9 and 14 s.
    QTimer::singleShot(timings_.firstPassMs, this, [this] {
        if (!WorkerSettings::autoSearch())
            return;
        searchOnce(true);
        if (searchTimer_)
            searchTimer_->start();
    });
}

void IPCSearchWorker::onStopService()
{
    // Runs in the worker's thread as it finishes: the timers die where they
    // were made.
    disconnect(library_, &DeviceLibrary::sig_deviceSrched, this, &IPCSearchWorker::onDeviceSrched);
    if (searchTimer_) {
        searchTimer_->stop();
        searchTimer_.reset();
    }
    for (const QSharedPointer<QTimer> &timer : qAsConst(reconnectTimers_))
        timer->stop();
    reconnectTimers_.clear();
}

void IPCSearchWorker::onLanSearchOnce()
{
    searchOnce(false);
}

void IPCSearchWorker::onSearchIpcTimeout()
{
    searchOnce(true);
}

void IPCSearchWorker::searchOnce(bool timed)
{
    quint64 pass;
    {
        QMutexLocker lock(&resultMutex_);
        // The first pass gets number 1 and numbers are not reused, so each evaluation timer finds
        // its own pass even when several are open.
        pass = ++lastPass_;
        openPasses_.insert(pass, Pass{timed, {}});
    }
    library_->lanSearchOnce();
    QTimer::singleShot(timings_.evaluationMs, this, [this, pass] { handleSearchResult(pass); });
}

void IPCSearchWorker::onDeviceSrched(const KDevSrchUserData &record)
{
    const QString sn = serialOf(record);
    // A record without serial number would become one device under "" for
    // every such camera: it is not a device the program can address.
    if (sn.isEmpty())
        return;
    if (versionCheckArmed_ && library_->getMERPVersion() < record.MERPVersion) {
        versionCheckArmed_ = false;
        LOG_WARNING("(ischwk) %s needs protocol version %d", qUtf8Printable(sn), int(record.MERPVersion));
        AppSignals::mismatchFwToolVersion();
    }
    // Every pass waiting for its evaluation counts the record.
    QMutexLocker lock(&resultMutex_);
    for (Pass &pass : openPasses_)
        pass.records.insert(sn, record);
}

DevicePtr IPCSearchWorker::createDevice(const KDevSrchUserData &record)
{
    DevicePtr device(new KNetDevice(KLanP2PCmdProto(record.cmdProtocol), record.ChannelNum, record.StreamCount));
    // The record goes in before the login is chosen: the constructor is given no serial number,
    // and the login may depend on it.
    device->setUserData(record);
    initNewDeviceLoginUserPassword(device);
    return device;
}

// Applied to newly created devices only; refreshing a known device with setUserData does not come
// through here.
void IPCSearchWorker::initNewDeviceLoginUserPassword(const DevicePtr &device)
{
    const WorkerSettings::DeviceLogin login = device->getStreamProtocol() == TransportTavo
                                                  ? WorkerSettings::builtInLogin()
                                                  : WorkerSettings::defaultLogin(device->serialNumber());
    device->setUserName(login.user);
    device->setPassword(login.password);
}

void IPCSearchWorker::handleSearchResult(quint64 passNumber)
{
    Pass pass;
    {
        QMutexLocker lock(&resultMutex_);
        if (!openPasses_.contains(passNumber))
            return;
        // Taking the pass out closes it: replies arriving from now on count only for passes still
        // open, and the evaluation works on its own copy without holding the lock.
        pass = openPasses_.take(passNumber);
    }
    const bool timed = pass.timed;
    const QList<KDevSrchUserData> records = pass.records.values();
    QStringList serials;
    for (const KDevSrchUserData &record : qAsConst(records))
        serials.append(serialOf(record));

    for (const KDevSrchUserData &record : qAsConst(records)) {
        const QString sn = serialOf(record);
        const DevicePtr known = DeviceRegistry::all().value(sn);
        if (known.isNull()) {
            DeviceRegistry::insert(sn, createDevice(record));
        } else if (known->isProtocolSetChanged(record.NetProtocolSet)) {
            LOG_WARNING("(ischwk) %s protocol changed(%d)", qUtf8Printable(addressOf(record)),
                        int(record.NetProtocolSet));
            // The old object is retired before the new one takes over the serial number. The
            // delete command carries only that number, but the daemon worker looks it up among the
            // retired devices, so the replacement is not touched.
            handleLostDevice(known);
            DeviceRegistry::insert(sn, createDevice(record));
        } else {
            known->setUserData(record);
        }
    }

    handleFactoryMode();

    const quint64 now = plat::tickMs();
    // A local copy, because handleLostDevice removes entries from the registry during the loop.
    const QHash<QString, DevicePtr> devices = DeviceRegistry::all();
    for (auto it = devices.constBegin(); it != devices.constEnd(); ++it) {
        const DevicePtr &device = it.value();
        if (device.isNull()) {
            LOG_WARNING("(ischwk) dev is null");
            continue;
        }
        const KDevSrchUserData record = device->getUserData();
        // A timed pass goes by the age of the last record: with the default limit of 32000, a
        // device seen at tick 67000 is lost at 100000 (33000), one seen at 68000 is not. The first
        // comparison stops the unsigned difference from wrapping when the record is newer than
        // now. An on-demand pass drops whoever did not answer it.
        const bool lost = timed ? (now > record.seenTick && now - record.seenTick > quint64(timings_.lossMs))
                                : !serials.contains(it.key());
        if (lost) {
            LOG_WARNING("(ischwk) %s search timeout", qUtf8Printable(addressOf(record)));
            handleLostDevice(device);
        } else if (device->getCmdProtocol() != CmdProtoTavo) {
            // Devices with another command protocol get a repeating timer of their own; Tavo
            // devices are looked at again in each pass instead.
            handleMercConnect(device);
        } else if (device->isConnectParaUsable() && device->isNeedReconnect()) {
            handleTavoReconnect(device);
        } else {
            handleTavoConnect(device);
        }
    }
    emit sig_passEvaluated(timed);
}

void IPCSearchWorker::autoConnect(const DevicePtr &device)
{
    if (device.isNull()) {
        LOG_WARNING("(ischwk) dev is null");
        return;
    }
    const KDevSrchUserData record = device->getUserData();
    device->setParam(addressOf(record), record.devicePort);
    // The daemon worker repeats these checks, since the device's state can change before the
    // command runs. Checking here merely avoids pointless commands.
    if (device->isConnectParaUsable() && device->isConnectable())
        emitCommand(hub_, CommandArgs<CMD_CONNECT>(device->serialNumber()));
}

void IPCSearchWorker::handleTavoConnect(const DevicePtr &device)
{
    autoConnect(device);
    if (device->getStreamProtocol() != TransportTavo)
        return;
    const int stream = WorkerSettings::startStream();
    const int channels = device->getChannelCount();
    for (int channel = 0; channel < channels; ++channel) {
        // Each channel is checked by itself, so only the streams that are openable get a command.
        if (device->isConnectParaUsable() && device->isStreamOpenable(channel, stream))
            emitCommand(hub_, CommandArgs<CMD_OPEN_STREAM>(device->serialNumber(), channel, stream));
    }
}

void IPCSearchWorker::handleTavoReconnect(const DevicePtr &device)
{
    const QString sn = device->serialNumber();
    LOG_INFO("(ischwk) reconnect %s", qUtf8Printable(sn));
    emitCommand(hub_, CommandArgs<CMD_RECONNECT>(sn));
    if (device->getStreamProtocol() != TransportTavo)
        return;
    const int stream = WorkerSettings::startStream();
    const int channels = device->getChannelCount();
    // Sent for each channel without a check: the handler itself closes a stream that is not
    // openable before opening it.
    for (int channel = 0; channel < channels; ++channel)
        emitCommand(hub_, CommandArgs<CMD_REOPEN_STREAM>(sn, channel, stream));
}

void IPCSearchWorker::handleMercConnect(const DevicePtr &device)
{
    const QString sn = device->serialNumber();
    // An existing timer already repeats the attempts, so later passes leave the device alone.
    if (reconnectTimers_.contains(sn))
        return;
    // The first attempt is made at once, because the timer fires only after a full interval.
    autoConnect(device);
    QSharedPointer<QTimer> timer(new QTimer);
    // The lambda holds the device for as long as the timer exists, which is why handleLostDevice
    // must take the timer out.
    connect(timer.data(), &QTimer::timeout, this, [this, device] { autoConnect(device); });
    // The setting is in seconds, so 10 becomes 10000 ms. It is read when the timer is made; a
    // changed value reaches only timers created later.
    timer->start(WorkerSettings::reconnectIntervalSec() * 1000);
    reconnectTimers_.insert(sn, timer);
}

void IPCSearchWorker::handleLostDevice(const DevicePtr &device)
{
    const QString sn = device->serialNumber();
    // Every protocol's timer goes: a timer left behind would keep connecting
    // a device that is no longer registered.
    const QSharedPointer<QTimer> timer = reconnectTimers_.take(sn);
    if (timer) {
        timer->stop();
        LOG_INFO("(ischwk) remove from reconnect timer %s", qUtf8Printable(sn));
    }
    // Only when the registry still holds this very object: a replacement
    // registered meanwhile stays.
    if (DeviceRegistry::find(sn) == device)
        DeviceRegistry::remove(sn);
    // Retired before the command goes out, because its handler searches only the retired devices
    // and might otherwise run too early to find this one.
    DeviceRegistry::addRetired(device);
    emitCommand(hub_, CommandArgs<CMD_DELETE_IPC>(sn));
}

void IPCSearchWorker::handleFactoryMode()
{
    if (!WorkerSettings::enableFactoryTest())
        return;
    const QHash<QString, DevicePtr> devices = DeviceRegistry::all();
    for (auto it = devices.constBegin(); it != devices.constEnd(); ++it) {
        if (it.value().isNull())
            continue;
        // Repeated in each evaluated pass until the device's record reports a mode other than 0.
        if (it.value()->getUserData().factoryTestMode == 0)
            emitCommand(hub_, CommandArgs<CMD_LAN_SET_FACTORY_TEST>(it.key(), true));
    }
}

void IPCSearchWorker::onIpcRebootedOrReseted(const QString &sn)
{
    LOG_INFO("(ischwk) %s reboot or reset", qUtf8Printable(sn));
    {
        // A reply it gave before going down must not bring it back at once;
        // what the other devices answered still counts.
        QMutexLocker lock(&resultMutex_);
        for (Pass &pass : openPasses_)
            pass.records.remove(sn);
    }
    const DevicePtr device = DeviceRegistry::find(sn);
    if (!device.isNull())
        handleLostDevice(device);
}
