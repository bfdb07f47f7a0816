#include "networkmonitorhandler.h"

#include <memory>
#include <mutex>

#include <QDebug>
#include <QMetaObject>
#include <QtGlobal>

#include "camwire_log.h"
#include "exit/plat_exit.h"
#include "onvifmanager.h"

namespace
{

constexpr int kRetryIntervalMs = 2000;
constexpr int kLdrpOk = 100;
constexpr int kLdrpRunning = 104;
constexpr int kLdrpInvalidParam = 111;
constexpr int kLdrpNoInterface = 255;

// The state shared by the handler, its passes and merc_ldrp's callbacks.
// It is allocated once and never destroyed: the handler, destroyed at process
// exit, ends its thread and drops the monitor then, when statics made after
// the handler (as this state would be) are already gone; merc_ldrp may also
// ask for an adapter's addresses until the process ends.
struct SharedState {
    // Guards every read and write of the adapter table.
    std::mutex tableMutex;
    QHash<QString, NetworkMonitorHandler::AdapterState> table;
    // The monitor of the running handler; its queries run under this mutex,
    // so the last reference is always dropped by the handler's thread.
    std::mutex monitorMutex;
    QSharedPointer<NetworkMonitor> monitor;
    // Passes run on the watch's thread and the retry timers on the handler's
    // thread; this keeps their starts and stops of one adapter's services
    // from interleaving. merc_ldrp's start calls back into
    // MER_GET_NIC_INFO_FUNC, which takes only the table mutex.
    std::mutex serviceMutex;
};

SharedState &shared()
{
    static SharedState *state = new SharedState;
    return *state;
}

std::mutex &tableMutex()
{
    return shared().tableMutex;
}

QHash<QString, NetworkMonitorHandler::AdapterState> &table()
{
    return shared().table;
}

std::mutex &monitorMutex()
{
    return shared().monitorMutex;
}

QSharedPointer<NetworkMonitor> &currentMonitor()
{
    return shared().monitor;
}

std::mutex &serviceMutex()
{
    return shared().serviceMutex;
}

template <typename T> void setField(const QString &name, T NetworkMonitorHandler::AdapterState::*field, const T &value)
{
    std::lock_guard<std::mutex> lock(tableMutex());
    auto it = table().find(name);
    if (it != table().end())
        (*it).*field = value;
}

bool isResultStarted(int result)
{
    return result == kLdrpOk || result == kLdrpRunning;
}

// A handler still running when the process ends is stopped before any static
// goes: its thread, its change watch and the ONVIF discovery log through Qt
// and the application logger, whose statics may have been made after the
// handler and would be destroyed first.
void stopHandlerAtExit()
{
    NetworkMonitorHandler::instance()->stop();
}

} // namespace

struct NetworkMonitorHandlerDeleter {
    void operator()(NetworkMonitorHandler *handler) const
    {
        // When the process ends from the handler's own thread, that thread
        // cannot be waited for, and a running QThread must not be destroyed:
        // the handler is then left to the end of the process.
        if (QThread::currentThread() == &handler->thread)
            return;
        delete handler;
    }
};

NetworkMonitorHandler *NetworkMonitorHandler::instance()
{
    static std::mutex creation;
    // Destroyed at process exit: the destructor ends the handler's thread and
    // with it the monitor's watch, so neither runs on into static destruction.
    static std::unique_ptr<NetworkMonitorHandler, NetworkMonitorHandlerDeleter> handler;
    std::lock_guard<std::mutex> lock(creation);
    if (!handler)
        handler.reset(new NetworkMonitorHandler);
    return handler.get();
}

NetworkMonitorHandler::NetworkMonitorHandler()
{
    connect(&thread, &QThread::started, this, &NetworkMonitorHandler::started, Qt::DirectConnection);
    connect(&thread, &QThread::finished, this, &NetworkMonitorHandler::finished, Qt::DirectConnection);
}

NetworkMonitorHandler::~NetworkMonitorHandler()
{
    stop();
}

bool NetworkMonitorHandler::start(int mask, MERC_LDRP_SEARCH_FUNC search, MER_LOG_FUNC log)
{
    searchMask = mask;
    merc_ldrp_ops_s ops{};
    ops.log_func = log;
    ops.search_func = search;
    ops.get_nic_info = &NetworkMonitorHandler::MER_GET_NIC_INFO_FUNC;
    // Once per process; a later call answers "running" and keeps the first
    // callbacks, which is what a restart of the handler wants.
    merc_ldrp_init(&ops);
    static std::once_flag exitHook;
    std::call_once(exitHook, [] { plat::runBeforeStaticDestruction(&stopHandlerAtExit); });
    if (QObject::thread() != &thread)
        moveToThread(&thread);
    thread.start(QThread::InheritPriority);
    return true;
}

void NetworkMonitorHandler::stop()
{
    thread.quit();
    if (QThread::currentThread() != &thread)
        thread.wait();
}

void NetworkMonitorHandler::started()
{
    {
        std::lock_guard<std::mutex> lock(timersMutex);
        ldrpTimer.reset(new QTimer);
        ldrpTimer->setInterval(kRetryIntervalMs);
        connect(ldrpTimer.data(), &QTimer::timeout, this, &NetworkMonitorHandler::onLdrpStartBCTimeout);
        onvifTimer.reset(new QTimer);
        onvifTimer->setInterval(kRetryIntervalMs);
        connect(onvifTimer.data(), &QTimer::timeout, this, &NetworkMonitorHandler::onStartOnvifTimeout);
    }
    if (searchMask & kMaskOnvif)
        OnvifManager::Instance()->start();
    {
        std::lock_guard<std::mutex> lock(monitorMutex());
        currentMonitor().reset(new NetworkMonitor(&NetworkMonitorHandler::NETWORK_CONNECTION_CHANGED_CALLBACK));
    }
    NETWORK_CONNECTION_CHANGED_CALLBACK(true);
}

void NetworkMonitorHandler::finished()
{
    {
        std::lock_guard<std::mutex> lock(timersMutex);
        if (ldrpTimer)
            ldrpTimer->stop();
        if (onvifTimer)
            onvifTimer->stop();
        ldrpTimer.reset();
        onvifTimer.reset();
    }
    if (searchMask & kMaskOnvif)
        OnvifManager::Instance()->stop();
    QSharedPointer<NetworkMonitor> monitor;
    {
        std::lock_guard<std::mutex> lock(monitorMutex());
        monitor.swap(currentMonitor());
    }
    monitor.reset(); // ends the change watch
}

bool NetworkMonitorHandler::updateNetworkConnections()
{
    QVector<NetAdapter> adapters;
    int result = -1;
    {
        std::lock_guard<std::mutex> lock(monitorMutex());
        // A change reported while the handler stops, after its monitor is
        // gone, says nothing about the adapters: the table stays as it is, so
        // the pass does not stop services that outlive the handler.
        if (!currentMonitor())
            return false;
        result = currentMonitor()->getNetworkConnections(adapters);
    }
    std::lock_guard<std::mutex> lock(tableMutex());
    for (auto it = table().begin(); it != table().end(); ++it)
        it->present = false;
    if (result != 0)
        return true;
    for (const NetAdapter &adapter : adapters) {
        AdapterState &entry = table()[adapter.name];
        entry.adapter = adapter;
        entry.present = true;
    }
    return true;
}

void NetworkMonitorHandler::NETWORK_CONNECTION_CHANGED_CALLBACK(bool immediately)
{
    instance()->changePass(immediately);
}

void NetworkMonitorHandler::changePass(bool immediately)
{
    std::lock_guard<std::mutex> service(serviceMutex());
    if (!updateNetworkConnections())
        return;
    const QHash<QString, AdapterState> entries = adapterStates();
    const int mask = searchMask;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const QString &name = it.key();
        const AdapterState &entry = it.value();
        const QByteArray iface = name.toUtf8();
        const QByteArray description = entry.adapter.description.toUtf8();
        if (entry.present) {
            if ((mask & kMaskSniffer) && !entry.snifferStarted) {
                CW_LOG_INFO("(nwmnthd)v2 start sniffer %s : [%s]", iface.constData(), description.constData());
                const int result = merc_ldrp_start(MER_LDRP_TYPE_SNIFFER, iface.constData());
                if (isResultStarted(result))
                    setField(name, &AdapterState::snifferStarted, true);
                else
                    CW_LOG_ERROR("(nwmnthd)v2 start sniffer ret = %d", result);
            }
            if (mask & kMaskBroadcast) {
                bool addressKept = false;
                for (const auto &address : entry.adapter.addresses)
                    addressKept = addressKept || address.first == entry.ldrpAddress;
                if (entry.broadcastStarted && !addressKept) {
                    CW_LOG_INFO("(nwmnthd)v2 stop bc");
                    QMetaObject::invokeMethod(this, "onLdrpStopBC", Qt::QueuedConnection);
                    merc_ldrp_stop(MER_LDRP_TYPE_BROADCAST, iface.constData());
                    setField(name, &AdapterState::broadcastStarted, false);
                }
                if (!entry.broadcastStarted || !addressKept)
                    QMetaObject::invokeMethod(this, "onLdrpStartBC", Qt::QueuedConnection, Q_ARG(bool, immediately));
            }
            if ((mask & kMaskOnvif) && !entry.onvifStarted)
                QMetaObject::invokeMethod(this, "onStartOnvif", Qt::QueuedConnection, Q_ARG(bool, immediately));
            continue;
        }
        if ((mask & kMaskSniffer) && entry.snifferStarted) {
            CW_LOG_INFO("(nwmnthd)v2 stop sniffer %s : [%s]", iface.constData(), description.constData());
            merc_ldrp_stop(MER_LDRP_TYPE_SNIFFER, iface.constData());
            setField(name, &AdapterState::snifferStarted, false);
        }
        if ((mask & kMaskBroadcast) && entry.broadcastStarted) {
            CW_LOG_INFO("(nwmnthd)v2 stop bc %s : [%s]", iface.constData(), description.constData());
            QMetaObject::invokeMethod(this, "onLdrpStopBC", Qt::QueuedConnection);
            merc_ldrp_stop(MER_LDRP_TYPE_BROADCAST, iface.constData());
            setField(name, &AdapterState::broadcastStarted, false);
        }
        if ((mask & kMaskOnvif) && entry.onvifStarted) {
            QMetaObject::invokeMethod(this, "onStopOnvif", Qt::QueuedConnection);
            for (const QString &address : entry.onvifAddresses)
                QMetaObject::invokeMethod(OnvifManager::Instance(), "doRemoveLocalIP", Qt::QueuedConnection,
                                          Q_ARG(QString, address));
            std::lock_guard<std::mutex> lock(tableMutex());
            auto found = table().find(name);
            if (found != table().end()) {
                found->onvifStarted = false;
                found->onvifAddresses.clear();
            }
        }
    }
}

void NetworkMonitorHandler::startNowOrRetry(bool immediately, QTimer *timer, void (NetworkMonitorHandler::*pass)())
{
    if (immediately)
        (this->*pass)();
    else if (timer && !timer->isActive())
        timer->start();
}

void NetworkMonitorHandler::stopRetries(QTimer *timer)
{
    if (timer && timer->isActive())
        timer->stop();
}

void NetworkMonitorHandler::startOnPendingAdapters(int maskBit, bool AdapterState::*started, QTimer *timer,
                                                   const AdapterStart &start)
{
    bool allDone = true;
    {
        std::lock_guard<std::mutex> service(serviceMutex());
        const QHash<QString, AdapterState> entries = adapterStates();
        const int mask = searchMask;
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            const AdapterState &entry = it.value();
            if (!entry.present || !(mask & maskBit) || entry.*started)
                continue;
            // An adapter without a usable address yet, or a start that
            // failed, is tried again on the next tick.
            if (!isIPAddressValid(entry.adapter) || !start(it.key(), entry))
                allDone = false;
        }
    }
    if (!timer)
        return;
    if (allDone)
        timer->stop();
    else if (!timer->isActive())
        timer->start();
}

void NetworkMonitorHandler::onLdrpStartBC(bool immediately)
{
    startNowOrRetry(immediately, ldrpTimer.data(), &NetworkMonitorHandler::onLdrpStartBCTimeout);
}

void NetworkMonitorHandler::onLdrpStopBC()
{
    stopRetries(ldrpTimer.data());
}

void NetworkMonitorHandler::onLdrpStartBCTimeout()
{
    startOnPendingAdapters(kMaskBroadcast, &AdapterState::broadcastStarted, ldrpTimer.data(),
                           [](const QString &name, const AdapterState &entry) {
                               const QByteArray iface = name.toUtf8();
                               CW_LOG_INFO("(nwmnthd)v2 start bc %s : [%s]", iface.constData(),
                                           qUtf8Printable(entry.adapter.description));
                               const int result = merc_ldrp_start(MER_LDRP_TYPE_BROADCAST, iface.constData());
                               if (!isResultStarted(result)) {
                                   CW_LOG_ERROR("(nwmnthd)v2 start bc err %d", result);
                                   return false;
                               }
                               setField(name, &AdapterState::broadcastStarted, true);
                               return true;
                           });
}

void NetworkMonitorHandler::onStartOnvif(bool immediately)
{
    startNowOrRetry(immediately, onvifTimer.data(), &NetworkMonitorHandler::onStartOnvifTimeout);
}

void NetworkMonitorHandler::onStopOnvif()
{
    stopRetries(onvifTimer.data());
}

void NetworkMonitorHandler::onStartOnvifTimeout()
{
    startOnPendingAdapters(kMaskOnvif, &AdapterState::onvifStarted, onvifTimer.data(),
                           [](const QString &name, const AdapterState &entry) {
                               QStringList handed;
                               for (const auto &address : entry.adapter.addresses) {
                                   if (handed.contains(address.first))
                                       continue;
                                   handed.append(address.first);
                                   QMetaObject::invokeMethod(OnvifManager::Instance(), "doAddLocalIP",
                                                             Qt::QueuedConnection, Q_ARG(QString, address.first));
                               }
                               std::lock_guard<std::mutex> lock(tableMutex());
                               auto found = table().find(name);
                               if (found != table().end()) {
                                   found->onvifAddresses.append(handed);
                                   found->onvifStarted = true;
                               }
                               return true;
                           });
}

bool NetworkMonitorHandler::isIPAddressValid(const NetAdapter &adapter)
{
    for (const auto &address : adapter.addresses) {
        CW_LOG_DEBUG("(nwmnthd)valid ip addr : %s", qUtf8Printable(address.first));
        if (!address.first.isEmpty() && address.first != QLatin1String("0.0.0.0"))
            return true;
    }
    return false;
}

int32_t NetworkMonitorHandler::MER_GET_NIC_INFO_FUNC(const char *name, mer_nic_info_s *info)
{
    if (info == nullptr) {
        qCritical();
        return kLdrpInvalidParam;
    }
    if (name == nullptr)
        return kLdrpNoInterface;
    std::lock_guard<std::mutex> lock(tableMutex());
    auto it = table().find(QString::fromUtf8(name));
    if (it == table().end())
        return kLdrpNoInterface;
    const NetAdapter &adapter = it->adapter;
    if (!adapter.addresses.isEmpty()) {
        qstrncpy(info->ip, adapter.addresses.first().first.toLatin1().constData(), sizeof info->ip);
        qstrncpy(info->mask, adapter.addresses.first().second.toLatin1().constData(), sizeof info->mask);
        it->ldrpAddress = adapter.addresses.first().first;
    } else {
        it->ldrpAddress.clear();
    }
    if (!adapter.gateways.isEmpty())
        qstrncpy(info->gateway, adapter.gateways.first().first.toLatin1().constData(), sizeof info->gateway);
    const unsigned macLength = qMin<unsigned>(adapter.macLength, sizeof info->mac);
    memcpy(info->mac, adapter.mac, macLength);
    return kLdrpOk;
}

QHash<QString, NetworkMonitorHandler::AdapterState> NetworkMonitorHandler::adapterStates()
{
    std::lock_guard<std::mutex> lock(tableMutex());
    return table();
}
