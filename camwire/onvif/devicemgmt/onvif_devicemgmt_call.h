#ifndef CAMWIRE_ONVIF_DEVICEMGMT_CALL_H
#define CAMWIRE_ONVIF_DEVICEMGMT_CALL_H

// One SOAP exchange of a service object: post a filled request to a service
// address of the device and judge the answer. Used by the service
// objects of an OnvifDevice, in the thread that runs the ONVIF commands.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "camwire_global.h"

class OnvifDevice;

namespace OnvifServiceCall
{

// Posts `body` to `address` with the time-out and judges the answer with the
// device's answer check under `flag`. True, with the answer in `answer`, for
// an error-free non-empty answer. An empty address or body sends nothing.
bool post(OnvifDevice *device, const QString &address, const QString &body, int timeoutMs, const QString &flag,
          QByteArray &answer);

// GETs `url` (which may carry credentials: it is never reported) with the
// time-out and judges the answer like `post`. `address` is the same URL
// without credentials, for the exchange tap.
bool get(OnvifDevice *device, const QString &url, const QString &address, int timeoutMs, const QString &flag,
         QByteArray &answer);

// Sees every exchange the service objects start, before it is sent: the
// address (without credentials), the time-out and the operation's flag. For
// tests; null by default. Set it while no command runs.
using ExchangeTap = void (*)(const QString &address, int timeoutMs, const QString &flag);
CAMWIRE_EXPORT void setExchangeTap(ExchangeTap tap);

} // namespace OnvifServiceCall

#endif
