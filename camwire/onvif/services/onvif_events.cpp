#include "onvif_events.h"

#include <QMutexLocker>

#include "onvif_devicemgmt_call.h"
#include "onvif_devicemgmt_device.h"
#include "onvif_request.h"
#include "onvif_text.h"

namespace
{

// A UTC time written to the second with a final Z, as 2024-05-01T10:00:00Z.
constexpr int kSecondsTerminationLength = 20;

} // namespace

OnvifEvent::OnvifEvent(OnvifDevice *device) : QObject(device), device(device), renewTimer(this)
{
    renewTimer.setInterval(600000);
    connect(&renewTimer, &QTimer::timeout, this, [this] { getEvent(); });
}

QString OnvifEvent::getEvent(const QString &timeout)
{
    const QString body =
        loadRequest(QStringLiteral("CreatePullPointSubscription.xml"), device->getSecurityHeader(), {timeout});
    QByteArray answer;
    if (OnvifServiceCall::post(device, device->eventAddr, body, 2000, QStringLiteral("订阅事件服务"), answer)) {
        OnvifQuery query;
        if (query.setData(answer, QString())) {
            pullPoint = query.getAddress();
            QTimer::singleShot(100, this, [this] { pullMessage(); });
        }
    }
    if (!renewTimer.isActive())
        renewTimer.start();
    return pullPoint;
}

QString OnvifEvent::getEvent()
{
    return getEvent(QStringLiteral("PT600S"));
}

void OnvifEvent::pullMessage(const QString &timeout)
{
    QMutexLocker lock(&mutex);
    if (pullPoint.isEmpty())
        return;
    emit receiveInfo(QStringLiteral("请求事件 -> %1").arg(pullPoint));
    // The token goes in bare: the template carries its own Security element.
    const QString body =
        loadRequest(QStringLiteral("PullMessages.xml"), device->getUsernameToken(), {createUuid(), pullPoint, timeout});
    device->request->post2(pullPoint, body.toUtf8());
}

void OnvifEvent::pullMessage()
{
    pullMessage(QStringLiteral("PT1M"));
}

void OnvifEvent::receiveEvent(const OnvifEventInfo &event)
{
    if (!event.dataName.isEmpty()) {
        emit receiveEvent(device->onvifAddr, event);
        // Only a termination time written to the second keeps the pulls going;
        // other answers wait for the next subscription.
        if (event.terminationTime.size() != kSecondsTerminationLength)
            return;
    }
    pullMessage(QStringLiteral("PT1M"));
}
