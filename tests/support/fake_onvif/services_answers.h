#pragma once
// Answers of a fake ONVIF camera's device management, media, imaging, PTZ
// and event services, written as cameras write them (prefixes tds, trt,
// timg, tptz, tev, tt, wsa, wsnt declared on the root element), and a call
// that gives a FakeOnvifServer the whole set. Plain functions; any thread.
#include <string>

namespace quillet::test
{

class FakeOnvifServer;

// Service paths of the camera.
inline const char *const kServicesDevicePath = "/onvif/device_service";
inline const char *const kServicesMediaPath = "/onvif/media_service";
inline const char *const kServicesImagingPath = "/onvif/imaging_service";
inline const char *const kServicesPtzPath = "/onvif/ptz_service";
inline const char *const kServicesEventsPath = "/onvif/events_service";
inline const char *const kServicesPullPointPath = "/onvif/pullpoint/1";
inline const char *const kServicesSnapshotPath = "/snapshot/1.jpg";

// base: "http://127.0.0.1:<port>".
std::string servicesGetServices(const std::string &base, bool withPtz = true);
std::string servicesGetCapabilities(const std::string &base, bool withPtz = true);
std::string servicesGetDeviceInformation();
std::string servicesGetProfiles();
std::string servicesGetStreamUri(const std::string &uri);
std::string servicesGetSnapshotUri(const std::string &uri);
// Two video sources; the second has no imaging values.
std::string servicesGetVideoSources();
std::string servicesGetOptions();
std::string servicesGetImagingSettings();
std::string servicesGetPresets();
// An empty response element, e.g. ("tptz", "StopResponse").
std::string servicesEmptyResponse(const std::string &prefix, const std::string &response);
// UTC fields and time zone; the local time that follows holds other values.
std::string servicesGetSystemDateAndTime(const std::string &tz, int year, int month, int day, int hour, int minute,
                                         int second);
std::string servicesGetHostname(const std::string &name);
std::string servicesGetGateway(const std::string &gateway);
// searchDomain empty: no SearchDomain element.
std::string servicesGetDns(const std::string &dns, const std::string &searchDomain, bool fromDhcp);
std::string servicesGetNetworkInterfaces(const std::string &name, const std::string &mac, const std::string &ip,
                                         int prefix, bool dhcp);
std::string servicesCreatePullPoint(const std::string &pullPoint);
// dataName empty: an answer without notification.
std::string servicesPullMessages(const std::string &terminationTime, const std::string &dataName,
                                 const std::string &dataValue);

// Gives `server` an answer for every operation of the service layer, the
// service addresses pointing back at the server itself. No answer to
// PullMessages: tests set the one they need. The snapshot address points at
// `snapshotBase` + kServicesSnapshotPath (the server itself when empty).
void addServicesAnswers(FakeOnvifServer &server, const std::string &snapshotBase = std::string());

} // namespace quillet::test
