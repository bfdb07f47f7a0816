#ifndef CAMWIRE_ONVIF_SOAP_H
#define CAMWIRE_ONVIF_SOAP_H
// Builders of the SOAP text that goes to an ONVIF device: the WS-Security
// UsernameToken (PasswordDigest), the SOAP Header that carries it, a SOAP 1.2
// envelope around a body, and a WS-Discovery Probe. Plain functions; any thread.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "camwire_global.h"

// Content of a UsernameToken element: Username (XML-escaped), Password
// (PasswordDigest = Base64(SHA-1(nonce + created + password))), Nonce (Base64
// of 16 random bytes) and Created (UTC, "yyyy-MM-ddThh:mm:ss.zzzZ").
CAMWIRE_EXPORT QString buildUsernameToken(const QString &userName, const QString &userPwd);
// The same with a given nonce and time, for checks.
CAMWIRE_EXPORT QString buildUsernameToken(const QString &userName, const QString &userPwd, const QByteArray &nonce,
                                          const QDateTime &createdUtc);
// The five lines of a SOAP Header (prefix s) holding a Security element with
// the given UsernameToken content.
CAMWIRE_EXPORT QString buildSecurityHeader(const QString &token);
// A whole SOAP 1.2 envelope (declares s and trt). With `isName`, `body` is the
// name of an empty operation element in the device namespace (it must be a
// plain XML name); otherwise it is inserted verbatim.
CAMWIRE_EXPORT QString buildEnvelope(const QString &header, const QString &body, bool isName);
// A WS-Discovery Probe for NetworkVideoTransmitter with a fresh MessageID, UTF-8.
CAMWIRE_EXPORT QByteArray buildProbeEnvelope();

#endif
