#ifndef CAMWIRE_ONVIF_EVENTS_H
#define CAMWIRE_ONVIF_EVENTS_H

// OnvifEvent: the event subscription of one ONVIF device. It creates a pull
// point on the device's event service, renews it every 10 minutes and pulls
// event messages from it; every pulled notification is passed on with the
// device's service address. Lives with its OnvifDevice in the thread that
// runs the ONVIF commands; pulled answers arrive there asynchronously.

#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

#include "camwire_global.h"
#include "onvif_query.h"

class OnvifDevice;

class CAMWIRE_EXPORT OnvifEvent : public QObject
{
    Q_OBJECT

  public:
    explicit OnvifEvent(OnvifDevice *device);

    QString pullPointAddress() const { return pullPoint; }
    bool renewalRunning() const { return renewTimer.isActive(); }

  public slots:
    // Subscribes; the result is the pull-point address (the previous one when
    // this attempt failed).
    QString getEvent(const QString &timeout);
    QString getEvent();
    // Sends one asynchronous pull; nothing before a subscription succeeded.
    void pullMessage(const QString &timeout);
    void pullMessage();
    // A pulled answer, read by the request object.
    void receiveEvent(const OnvifEventInfo &event);

  signals:
    void receiveInfo(const QString &data);
    void receiveEvent(const QString &url, const OnvifEventInfo &event);

  private:
    QMutex mutex;
    OnvifDevice *device;
    QString pullPoint;
    QTimer renewTimer;
};

#endif
