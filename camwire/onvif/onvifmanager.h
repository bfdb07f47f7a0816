#ifndef CAMWIRE_ONVIFMANAGER_H
#define CAMWIRE_ONVIFMANAGER_H

// ONVIF discovery manager. This build carries its interface only: the SDK
// and the network monitor drive it, but discovery itself (WS-Discovery
// probes per local address) is not part of this build, so a probe pass
// finds nothing and nothing is sent.

#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QScopedPointer>
#include <QString>
#include <QThread>

#include "camwire_global.h"
#include "onvif_device_info.h"

class CAMWIRE_EXPORT OnvifManager : public QObject
{
    Q_OBJECT

  public:
    explicit OnvifManager(QObject *parent = nullptr);
    ~OnvifManager() override;

    static OnvifManager *Instance();

    // Moves the manager into its own thread and starts it.
    bool start();
    // Quits the manager's thread and waits for it.
    void stop();

  public slots:
    void doAddLocalIP(const QString &ip);
    void doRemoveLocalIP(const QString &ip);
    bool doSearch();
    void doFinished();
    void onReceiveDevice(const OnvifDeviceInfo &info);

  signals:
    void sig_deviceSearched(const OnvifDeviceInfo &info);

  private:
    static QScopedPointer<OnvifManager> self;
    QThread thread;
    QStringList localAddrs;
};

#endif
