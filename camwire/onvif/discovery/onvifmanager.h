#ifndef CAMWIRE_ONVIFMANAGER_H
#define CAMWIRE_ONVIFMANAGER_H
// ONVIF discovery manager: one WS-Discovery searcher per local IPv4 address,
// a probe pass on demand, each camera found reported once per pass through
// sig_deviceSearched.
//
// Thread: the manager moves itself into its own thread when it is built (in
// the building thread, where Qt allows the move), so the move never depends
// on which thread later calls start(). Its slots, searchers, timers and
// sockets all live in that thread; callers in other threads invoke the slots
// queued (a direct call from another thread is re-posted, never run in the
// wrong thread). sig_deviceSearched is emitted in the manager's thread.
// Instance(), start() and stop() may be called from any thread except the
// manager's own.

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QScopedPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QThread>

#include "camwire_global.h"
#include "onvif_device_info.h"

class OnvifSearch;

class CAMWIRE_EXPORT OnvifManager : public QObject
{
    Q_OBJECT

  public:
    explicit OnvifManager(QObject *parent = nullptr);
    ~OnvifManager() override;

    static OnvifManager *Instance();

    // Starts the manager's thread; true.
    bool start();
    // Quits the manager's thread and waits for it; the searchers go with it.
    void stop();

  public slots:
    void doAddLocalIP(const QString &ip);
    void doRemoveLocalIP(const QString &ip);
    // Starts a probe pass on every searcher; false when one could not start.
    // Called from another thread it is queued and answers true.
    bool doSearch();
    void doFinished();
    void onReceiveDevice(const OnvifDeviceInfo &info);

  signals:
    void sig_deviceSearched(const OnvifDeviceInfo &info);

  private:
    bool inOwnThread() const;

    static QScopedPointer<OnvifManager> self;
    QThread thread;
    QHash<QString, QSharedPointer<OnvifSearch>> searchers;
    QStringList foundAddrs;
};

#endif
