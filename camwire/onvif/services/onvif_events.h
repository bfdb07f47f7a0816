#ifndef CAMWIRE_ONVIF_EVENTS_H
#define CAMWIRE_ONVIF_EVENTS_H

// OnvifEvent: the event subscription of one ONVIF device. It creates a pull
// point on the device's event service, renews it every 10 minutes and pulls
// event messages from it; every pulled notification is passed on with the
// device's service address. Lives with its OnvifDevice in the thread that
// runs the ONVIF commands; pulled answers arrive there asynchronously.
//
// One pull chain per device: at most one pull is in flight, and the next
// one follows each answer, also a failed or unreadable one (which is
// logged). A renewal that yields a new pull point moves the chain there and
// unsubscribes the replaced one. Pulls are paced: one answered at once with
// no message waits out the quiet gap before the next, and a pull the device
// holds past the deadline is given up and followed by the next.

#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

#include "camwire_global.h"
#include "onvif_query.h"

class OnvifDevice;
class QNetworkReply;

struct CAMWIRE_EXPORT OnvifEventTiming {
    // A new subscription every 10 minutes.
    int renewIntervalMs = 600000;
    // The pulls ask the device to hold them at most a minute (PT1M); one
    // still running this long after it left is given up.
    int pullDeadlineMs = 75000;
    // The least time from one pull to the next when the answer brought no
    // message or failed.
    int quietPullGapMs = 1000;
};

class CAMWIRE_EXPORT OnvifEvent : public QObject
{
    Q_OBJECT

  public:
    explicit OnvifEvent(OnvifDevice *device);

    QString pullPointAddress() const { return pullPoint; }
    bool renewalRunning() const { return renewTimer.isActive(); }
    // For tests and tuning; takes effect from the next pull and renewal.
    void setTiming(const OnvifEventTiming &timing);

  public slots:
    // Subscribes; the result is the pull-point address (the previous one when
    // this attempt failed).
    QString getEvent(const QString &timeout);
    QString getEvent();
    // Sends one asynchronous pull; nothing before a subscription succeeded
    // or while a pull is in flight.
    void pullMessage(const QString &timeout);
    void pullMessage();
    // A pulled answer, read by the request object: passed on when it holds a
    // notification.
    void receiveEvent(const OnvifEventInfo &event);

  signals:
    void receiveInfo(const QString &data);
    void receiveEvent(const QString &url, const OnvifEventInfo &event);

  private:
    // The end of an asynchronous exchange of the request object; only the
    // pull in flight continues the chain.
    void pullFinished(QNetworkReply *reply, bool readable);
    // Aborts the pull in flight and the scheduled one; their ends are ignored.
    void dropPull();
    void unsubscribe(const QString &address);

    QMutex mutex;
    OnvifDevice *device;
    QString pullPoint;
    QTimer renewTimer;
    QTimer pullTimer;
    QTimer deadlineTimer;
    QNetworkReply *pullReply = nullptr;
    QElapsedTimer pullStarted;
    bool answerHadEvent = false;
    OnvifEventTiming timing;
};

#endif
