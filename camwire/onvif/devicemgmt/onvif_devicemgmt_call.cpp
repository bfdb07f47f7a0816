#include "onvif_devicemgmt_call.h"

#include <QNetworkReply>

#include <atomic>

#include "onvif_devicemgmt_device.h"
#include "onvif_request.h"
#include "onvif_text.h"

namespace OnvifServiceCall
{

namespace
{

std::atomic<ExchangeTap> exchangeTap{nullptr};

void tap(const QString &address, int timeoutMs, const QString &flag)
{
    if (const ExchangeTap current = exchangeTap.load())
        current(address, timeoutMs, flag);
}

} // namespace

void setExchangeTap(ExchangeTap tap)
{
    exchangeTap = tap;
}

bool post(OnvifDevice *device, const QString &address, const QString &body, int timeoutMs, const QString &flag,
          QByteArray &answer)
{
    answer.clear();
    if (address.isEmpty() || body.isEmpty())
        return false;
    tap(address, timeoutMs, flag);
    QNetworkReply *reply = device->requestObject()->post(address, body.toUtf8(), timeoutMs);
    return device->checkData(reply, answer, flag);
}

bool get(OnvifDevice *device, const QString &url, const QString &address, int timeoutMs, const QString &flag,
         QByteArray &answer)
{
    answer.clear();
    if (url.isEmpty())
        return false;
    tap(address, timeoutMs, flag);
    QNetworkReply *reply = device->requestObject()->get(url, timeoutMs);
    return device->checkData(reply, answer, flag);
}

} // namespace OnvifServiceCall
