#ifndef FAKE_ONVIF_SERVICES_ANSWERS_H
#define FAKE_ONVIF_SERVICES_ANSWERS_H

// Canned SOAP answers of an ONVIF camera's device management, media,
// imaging, PTZ and event services, as a camera writes them (prefixes tds,
// trt, timg, tptz, tev, tt, wsa5, wsnt). Plain functions; any thread.

#include <QByteArray>
#include <QString>

namespace fake_onvif
{

// The service paths a FakeOnvifServices camera answers on.
inline const char *const kDevicePath = "/onvif/device_service";
inline const char *const kMediaPath = "/onvif/media_service";
inline const char *const kImagingPath = "/onvif/imaging_service";
inline const char *const kPtzPath = "/onvif/ptz_service";
inline const char *const kEventsPath = "/onvif/events_service";
inline const char *const kPullPointPath = "/onvif/pullpoint/1";
inline const char *const kSnapshotPath = "/snapshot/1.jpg";

// A whole envelope around `body`, declaring every prefix the answers use on
// the root element, as cameras do.
QByteArray answerEnvelope(const QString &body);

// GetServices naming the services at base + path (base: "http://127.0.0.1:port").
QByteArray getServicesAnswer(const QString &base, bool withPtz = true);
// GetCapabilities with media and, optionally, PTZ addresses.
QByteArray getCapabilitiesAnswer(const QString &base, bool withPtz = true);
QByteArray getDeviceInformationAnswer();
QByteArray getProfilesAnswer();
QByteArray getStreamUriAnswer(const QString &uri);
QByteArray getSnapshotUriAnswer(const QString &uri);
// Two video sources, the second without imaging values.
QByteArray getVideoSourcesAnswer();
QByteArray getOptionsAnswer();
QByteArray getImagingSettingsAnswer();
QByteArray getPresetsAnswer();
// A PTZ or setting response: an empty element named `response` in the
// namespace of `prefix` ("tptz", "tds", "timg").
QByteArray emptyResponse(const QString &prefix, const QString &response);
// GetSystemDateAndTime with the given UTC fields and time zone.
QByteArray getSystemDateAndTimeAnswer(const QString &tz, int year, int month, int day, int hour, int minute,
                                      int second);
QByteArray getHostnameAnswer(const QString &name);
QByteArray getGatewayAnswer(const QString &gateway);
// searchDomain empty: no SearchDomain element.
QByteArray getDnsAnswer(const QString &dns, const QString &searchDomain, bool fromDhcp);
QByteArray getNetworkInterfacesAnswer(const QString &name, const QString &mac, const QString &ip, int prefix,
                                      bool dhcp);
QByteArray createPullPointAnswer(const QString &pullPoint);
// PullMessages with one notification; dataName empty: no notification.
QByteArray pullMessagesAnswer(const QString &terminationTime, const QString &dataName, const QString &dataValue);
// A SOAP fault (sent with an HTTP error status).
QByteArray faultAnswer(const QString &reason);

} // namespace fake_onvif

#endif
