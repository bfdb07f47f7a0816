/*
 * Runs a single HTTP exchange for the service objects. Both functions refuse an empty address,
 * show the exchange to the tap, send it through the device's OnvifRequest and let checkData read
 * and release the reply. post then parses the bytes and looks for a SOAP Fault, while get hands
 * the raw bytes back.
 */
#include "onvif_devicemgmt_call.h"

#include <QNetworkReply>

#include <atomic>

#include "onvif_devicemgmt_device.h"
#include "onvif_query.h"
#include "onvif_request.h"
#include "onvif_text.h"

namespace OnvifServiceCall
{

namespace
{

std::atomic<ExchangeTap> exchangeTap{nullptr};

void tap(const QString &address, int timeoutMs, const QString &flag)
{
    // The pointer is loaded once, so the one tested is the one called even if setExchangeTap runs
    // in between.
    if (const ExchangeTap current = exchangeTap.load())
        current(address, timeoutMs, flag);
}

} // namespace

void setExchangeTap(ExchangeTap tap)
{
    exchangeTap = tap;
}

bool post(OnvifDevice *device, const QString &address, const QString &body, int timeoutMs, const QString &flag,
          OnvifQuery &answer)
{
    if (address.isEmpty() || body.isEmpty())
        return false;
    tap(address, timeoutMs, flag);
    QNetworkReply *reply = device->requestObject()->post(address, body.toUtf8(), timeoutMs);
    QByteArray bytes;
    // checkData must run first, since it fills the bytes that setData parses.
    if (!device->checkData(reply, bytes, flag) || !answer.setData(bytes, QString()))
        return false;
    QString code;
    QString reason;
    if (answer.getFault(code, reason)) {
        device->reportError(flag, code, reason);
        return false;
    }
    return true;
}

bool get(OnvifDevice *device, const QString &url, int timeoutMs, const QString &flag, const QString &userName,
         const QString &userPwd, QByteArray &answer)
{
    // Cleared before the first return, so a refused call leaves no bytes of an earlier picture.
    answer.clear();
    if (url.isEmpty())
        return false;
    tap(url, timeoutMs, flag);
    OnvifRequest *request = device->requestObject();
    QNetworkReply *reply =
        userName.isEmpty() ? request->get(url, timeoutMs) : request->getAuthorized(url, userName, userPwd, timeoutMs);
    return device->checkData(reply, answer, flag);
}

} // namespace OnvifServiceCall
