/*
 * Fills SOAP templates and carries out the HTTP exchanges of the ONVIF services. post and get
 * share one path: clear the answer, refuse empty input, notify the tap, send through the device's
 * request object and let the device's checkData evaluate the reply.
 */
#include "onvif_devicemgmt_call.h"

#include <QNetworkReply>

#include <atomic>

#include "onvif_devicemgmt_bodies.h"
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
    // Loaded once, so a tap replaced by another thread between test and call cannot turn the
    // pointer null.
    if (const ExchangeTap current = exchangeTap.load())
        current(address, timeoutMs, flag);
}

} // namespace

void setExchangeTap(ExchangeTap tap)
{
    exchangeTap = tap;
}

// Replaces "%1" by the header as it stands, since it is markup, and "%2" to "%9" by the escaped
// values. With one value, "%2" becomes values[0] and "%3" stays as text. Only one digit counts, so
// "%12" is the header followed by "2". Inserted text is not scanned again, so a "%2" inside a
// value survives. A missing template gives an empty string, which post refuses.
QString fillTemplate(const QString &name, const QString &header, const QStringList &values)
{
    const QString text =
        QString::fromUtf8(readTemplate(QStringLiteral(":/onvifsend/%1.xml").arg(name)));
    if (text.isEmpty())
        return QString();
    QString out;
    out.reserve(text.size() + header.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1).isDigit()) {
            const int number = text.at(i + 1).digitValue();
            if (number == 1) {
                out += header;
                ++i;
                continue;
            }
            if (number >= 2 && number - 2 < values.size()) {
                out += OnvifBodies::xmlEscaped(values.at(number - 2));
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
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
    // `address` serves only the tap here; the request goes to `url`.
    tap(address, timeoutMs, flag);
    QNetworkReply *reply = device->requestObject()->get(url, timeoutMs);
    return device->checkData(reply, answer, flag);
}

} // namespace OnvifServiceCall
