#ifndef CAMWIRE_NETWORKMONITORHANDLER_H
#define CAMWIRE_NETWORKMONITORHANDLER_H

// Keeps merc_ldrp's LAN transports in step with the host's adapters: on every
// connected adapter it starts the LDRP raw-Ethernet sniffer and the UDP
// broadcast service (and, with search mask bit 0x8000, hands the adapter's
// addresses to the ONVIF discovery), and stops them when the adapter goes.

#include <atomic>
#include <functional>
#include <mutex>

#include <QHash>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include "camwire_global.h"
#include "merc_ldrp.h"
#include "networkmonitor.h"

class CAMWIRE_EXPORT NetworkMonitorHandler : public QObject
{
    Q_OBJECT

  public:
    // Search mask bits.
    static constexpr int kMaskBroadcast = 0x1;
    static constexpr int kMaskSniffer = 0x4;
    static constexpr int kMaskOnvif = 0x8000;

    // One adapter as the handler tracks it; entries are never removed.
    struct AdapterState {
        NetAdapter adapter;
        bool present = false;
        bool broadcastStarted = false;
        bool snifferStarted = false;
        bool onvifStarted = false;
        QString ldrpAddress;        // the address last given to merc_ldrp
        QStringList onvifAddresses; // the addresses given to the ONVIF discovery
    };

    static NetworkMonitorHandler *instance();

    // Initialises merc_ldrp (once per process) and starts the handler's
    // thread, which makes the first pass over the adapters. Always true.
    bool start(int searchMask, MERC_LDRP_SEARCH_FUNC search, MER_LOG_FUNC log);
    // Ends the handler's thread; merc_ldrp's transports keep running.
    void stop();

    // The monitor's change callback: one pass over the adapters.
    static void NETWORK_CONNECTION_CHANGED_CALLBACK(bool immediately);
    // merc_ldrp's question for an interface's addresses.
    static int32_t MER_GET_NIC_INFO_FUNC(const char *name, mer_nic_info_s *info);
    static bool isIPAddressValid(const NetAdapter &adapter);

    // A copy of the adapter table.
    static QHash<QString, AdapterState> adapterStates();

  private slots:
    void started();
    void finished();
    void onLdrpStartBC(bool immediately);
    void onLdrpStopBC();
    void onLdrpStartBCTimeout();
    void onStartOnvif(bool immediately);
    void onStopOnvif();
    void onStartOnvifTimeout();

  private:
    NetworkMonitorHandler();
    ~NetworkMonitorHandler() override;
    friend struct NetworkMonitorHandlerDeleter;

    // Refreshes the adapter table; false when there is no monitor to ask
    // (the table is then left as it is).
    static bool updateNetworkConnections();
    void changePass(bool immediately);

    // The broadcast service and the ONVIF discovery start on each adapter
    // the same way, retried by a timer of their own until every adapter has
    // them. `start` begins one on an adapter (with the service lock held)
    // and answers whether it did.
    using AdapterStart = std::function<bool(const QString &name, const AdapterState &entry)>;
    void startNowOrRetry(bool immediately, QTimer *timer, void (NetworkMonitorHandler::*pass)());
    static void stopRetries(QTimer *timer);
    // One pass: every present adapter in the search mask `maskBit` whose
    // `started` flag is still false; the timer stops once none is left.
    void startOnPendingAdapters(int maskBit, bool AdapterState::*started, QTimer *timer, const AdapterStart &start);

    QThread thread;
    std::atomic<int> searchMask{kMaskSniffer};
    // The retry timers live on the handler's thread, one run after another:
    // made when a run starts, dropped when it ends. A restart meets the last
    // run's drop only through QThread::wait(), a futex inside Qt that the
    // thread checker cannot see; this lock, taken by both, makes the order
    // visible to it.
    std::mutex timersMutex;
    QSharedPointer<QTimer> ldrpTimer;
    QSharedPointer<QTimer> onvifTimer;
};

#endif
