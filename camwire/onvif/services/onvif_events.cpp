#include "onvif_events.h"

#include <QMutexLocker>
#include <QNetworkReply>

#include <utility>

#include "onvif_devicemgmt_call.h"
#include "onvif_devicemgmt_device.h"
#include "onvif_request.h"
#include "onvif_text.h"

namespace
{

// After an answer with a message the device may have more: the next pull
// follows soon, but not in a tight loop.
constexpr int kBusyPullGapMs = 100;
// The first pull of a new subscription.
constexpr int kFirstPullDelayMs = 100;

} // namespace

OnvifEvent::OnvifEvent(OnvifDevice *device)
    : QObject(device), device(device), renewTimer(this), pullTimer(this), deadlineTimer(this)
{
    renewTimer.setInterval(timing.renewIntervalMs);
    connect(&renewTimer, &QTimer::timeout, this, [this] { getEvent(); });
    pullTimer.setSingleShot(true);
    connect(&pullTimer, &QTimer::timeout, this, [this] { pullMessage(); });
    deadlineTimer.setSingleShot(true);
    connect(&deadlineTimer, &QTimer::timeout, this, [this] {
        // Its end reaches pullFinished as a failure, which starts the next.
        if (pullReply)
            pullReply->abort();
    });
    connect(device->request, &OnvifRequest::asyncFinished, this, &OnvifEvent::pullFinished);
}

void OnvifEvent::setTiming(const OnvifEventTiming &timing)
{
    this->timing = timing;
    renewTimer.setInterval(timing.renewIntervalMs);
}

QString OnvifEvent::getEvent(const QString &timeout)
{
    const QString body =
        loadRequest(QStringLiteral("CreatePullPointSubscription.xml"), device->getSecurityHeader(), {timeout});
    OnvifQuery answer;
    const bool subscribed =
        OnvifServiceCall::post(device, device->eventAddr, body, 2000, QStringLiteral("订阅事件服务"), answer);
    const QString address = subscribed ? answer.getAddress() : QString();
    // An answer without a pull point is no subscription either.
    if (!address.isEmpty()) {
        const QString replaced = std::exchange(pullPoint, address);
        if (replaced != address)
            dropPull();
        if (!pullReply && !pullTimer.isActive())
            pullTimer.start(kFirstPullDelayMs);
        // Devices keep every subscription until it expires, each with its
        // own queue of messages: the replaced one is ended.
        if (!replaced.isEmpty() && replaced != address)
            unsubscribe(replaced);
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
    if (pullPoint.isEmpty() || pullReply)
        return;
    pullTimer.stop();
    emit receiveInfo(QStringLiteral("请求事件 -> %1").arg(pullPoint));
    // The token goes in bare: the template carries its own Security element.
    const QString body =
        loadRequest(QStringLiteral("PullMessages.xml"), device->getUsernameToken(), {createUuid(), pullPoint, timeout});
    answerHadEvent = false;
    pullReply = device->request->post2(pullPoint, body.toUtf8());
    if (!pullReply)
        return;
    pullStarted.start();
    deadlineTimer.start(timing.pullDeadlineMs);
}

void OnvifEvent::pullMessage()
{
    pullMessage(QStringLiteral("PT1M"));
}

void OnvifEvent::receiveEvent(const OnvifEventInfo &event)
{
    if (event.dataName.isEmpty())
        return;
    answerHadEvent = true;
    emit receiveEvent(device->onvifAddr, event);
}

void OnvifEvent::pullFinished(QNetworkReply *reply, bool readable)
{
    if (!reply || reply != pullReply)
        return;
    pullReply = nullptr;
    deadlineTimer.stop();
    if (!readable)
        emit receiveInfo(QStringLiteral("拉取事件失败 -> %1").arg(pullPoint));
    // A device that answers at once with nothing (or with an error) would
    // otherwise be pulled hundreds of times a second.
    const int gap = readable && answerHadEvent ? kBusyPullGapMs : timing.quietPullGapMs;
    pullTimer.start(int(qMax<qint64>(0, gap - pullStarted.elapsed())));
}

void OnvifEvent::dropPull()
{
    pullTimer.stop();
    deadlineTimer.stop();
    if (QNetworkReply *reply = std::exchange(pullReply, nullptr))
        reply->abort();
}

void OnvifEvent::unsubscribe(const QString &address)
{
    // Like the pulls, addressed to the pull point with a bare token.
    const QString body =
        loadRequest(QStringLiteral("Unsubscribe.xml"), device->getUsernameToken(), {createUuid(), address});
    OnvifQuery answer;
    OnvifServiceCall::post(device, address, body, 2000, QStringLiteral("取消订阅事件"), answer);
}
