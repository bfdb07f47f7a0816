/*
 * Gives each SOAP, WS-Security, WS-Discovery and ONVIF name one spelling to share. OnvifQuery
 * compares some of them character by character with what a device declares, so a changed letter
 * raises no error: the elements are simply no longer found.
 */
#ifndef CAMWIRE_ONVIF_NAMESPACES_H
#define CAMWIRE_ONVIF_NAMESPACES_H
// The published namespaces and type URIs that ONVIF requests and answers use.
// Constants only; any thread.

namespace onvif_ns
{
// The SOAP 1.2 envelope; SOAP 1.1 uses another namespace.
inline constexpr const char *kEnvelope = "http://www.w3.org/2003/05/soap-envelope";
inline constexpr const char *kXsd = "http://www.w3.org/2001/XMLSchema";
inline constexpr const char *kXsi = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr const char *kSchema = "http://www.onvif.org/ver10/schema";
inline constexpr const char *kDevice = "http://www.onvif.org/ver10/device/wsdl";
inline constexpr const char *kMedia = "http://www.onvif.org/ver10/media/wsdl";
// Differs from kMedia only in "ver20"; getServices files the two under separate addresses, so they
// must not be swapped.
inline constexpr const char *kMedia2 = "http://www.onvif.org/ver20/media/wsdl";
inline constexpr const char *kImaging = "http://www.onvif.org/ver20/imaging/wsdl";
inline constexpr const char *kPtz = "http://www.onvif.org/ver20/ptz/wsdl";
inline constexpr const char *kEvents = "http://www.onvif.org/ver10/events/wsdl";
inline constexpr const char *kAnalytics = "http://www.onvif.org/ver20/analytics/wsdl";
inline constexpr const char *kNetwork = "http://www.onvif.org/ver10/network/wsdl";
inline constexpr const char *kDiscovery = "http://schemas.xmlsoap.org/ws/2005/04/discovery";
// The two addressing versions are unrelated names to a comparison. OnvifQuery takes its prefix
// from this one, while the 2005/04 discovery protocol is built on the 2004 one, as is kAnonymous.
inline constexpr const char *kAddressing = "http://www.w3.org/2005/08/addressing";
inline constexpr const char *kAddressing2004 = "http://schemas.xmlsoap.org/ws/2004/08/addressing";
inline constexpr const char *kNotification = "http://docs.oasis-open.org/wsn/b-2";
inline constexpr const char *kSecext =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
inline constexpr const char *kUtility =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
inline constexpr const char *kPasswordDigest =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest";
inline constexpr const char *kBase64Binary =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-soap-message-security-1.0#Base64Binary";
inline constexpr const char *kProbeAction = "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe";
// A logical name for the To header of a probe, not an address that can be opened.
inline constexpr const char *kDiscoveryTo = "urn:schemas-xmlsoap-org:ws:2005:04:discovery";
inline constexpr const char *kAnonymous = "http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous";
} // namespace onvif_ns

#endif
