#ifndef CAMWIRE_ONVIF_DEVICEMGMT_CALL_H
#define CAMWIRE_ONVIF_DEVICEMGMT_CALL_H

// One exchange of a service object: post a filled SOAP request to a service
// address of the device (or GET a picture) and judge the answer. Used by
// the service objects of an OnvifDevice, in the thread that runs the ONVIF
// commands.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "camwire_global.h"

class OnvifDevice;
class OnvifQuery;

namespace OnvifServiceCall
{

// Posts `body` to `address` with the time-out, judges the answer with the
// device's answer check under `flag` and reads it into `answer`. True for a
// whole, error-free answer that is XML and no SOAP Fault; a Fault is
// reported like a transport error, with its code and reason. An empty
// address or body sends nothing.
bool post(OnvifDevice *device, const QString &address, const QString &body, int timeoutMs, const QString &flag,
          OnvifQuery &answer);

// GETs `url` with the time-out and judges the answer with the answer check.
// With a `userName`, a 401 is answered once with it and `userPwd` (see
// OnvifRequest::getAuthorized); the caller decides whether the URL's host
// may have them. True, with the bytes in `answer`, for a whole, error-free,
// non-empty answer.
bool get(OnvifDevice *device, const QString &url, int timeoutMs, const QString &flag, const QString &userName,
         const QString &userPwd, QByteArray &answer);

// Sees every exchange the service objects start, before it is sent: the
// address, the time-out and the operation's flag. For
// tests; null by default. Set it while no command runs.
using ExchangeTap = void (*)(const QString &address, int timeoutMs, const QString &flag);
CAMWIRE_EXPORT void setExchangeTap(ExchangeTap tap);

} // namespace OnvifServiceCall

#endif
