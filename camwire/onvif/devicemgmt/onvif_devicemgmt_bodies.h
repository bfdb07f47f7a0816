#ifndef CAMWIRE_ONVIF_DEVICEMGMT_BODIES_H
#define CAMWIRE_ONVIF_DEVICEMGMT_BODIES_H

// SOAP bodies of the ONVIF setting operations that are not sent from a
// template: host name, gateway, DNS, NTP, network interface, date and time
// and imaging values. Every value taken from a caller is XML-escaped, so a
// host name or token cannot change the document. Plain functions without
// state, usable from any thread.

#include <QDateTime>
#include <QString>

#include "camwire_global.h"

struct OnvifNetConfig;

namespace OnvifBodies
{

// A number as printf's %g writes it: the shorter of fixed and exponent form
// at 6 significant digits ("0.5", "1e-05", "nan").
CAMWIRE_EXPORT QString formatNumber(double value);

CAMWIRE_EXPORT QString setHostname(const QString &hostname);
CAMWIRE_EXPORT QString setGateway(const QString &gateway);
CAMWIRE_EXPORT QString setDns(const QString &dns, const QString &dhcp);
// isIp: the server is an IPv4 address, else a DNS name.
CAMWIRE_EXPORT QString setNtp(const QString &ntp, bool isIp);
// prefixLength: the prefix length of the configuration's mask.
CAMWIRE_EXPORT QString setNetworkInterfaces(const OnvifNetConfig &netConfig, int prefixLength);
CAMWIRE_EXPORT QString setImagingSettings(const QString &videoSource, double brightness, double colorSaturation,
                                          double contrast, double sharpness);
// The date and time fields are written as handed over; the time zone is the
// device's last read one with NTP, "CST-8" without, and only a manual setting
// carries the date and time.
CAMWIRE_EXPORT QString setSystemDateAndTime(const QDateTime &datetime, bool ntp, const QString &timeZone);

} // namespace OnvifBodies

#endif
