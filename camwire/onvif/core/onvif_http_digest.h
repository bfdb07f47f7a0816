#ifndef CAMWIRE_ONVIF_HTTP_DIGEST_H
#define CAMWIRE_ONVIF_HTTP_DIGEST_H
// HTTP authentication for the ONVIF transport: picking one scheme's
// challenge out of the WWW-Authenticate value, reading a Digest (MD5)
// challenge and writing the Authorization value of the retry (Digest, or
// Basic). Plain functions; any thread.

#include <QByteArray>
#include <QString>

#include "camwire_global.h"

struct CAMWIRE_EXPORT OnvifDigestChallenge {
    bool isDigest = false; // the header was a Digest challenge
    QString realm;
    QString nonce;
    QString qop; // "auth" when the challenge offers it, else empty
    QString opaque;
    bool hasOpaque = false;
    QString algorithm;
};

// The challenge of `scheme` ("Digest", "Basic"; without regard to case) in a
// WWW-Authenticate value that may hold several challenges, as when a device
// sends one header per scheme and they arrive joined with ", ": the scheme
// followed by its parameters, or empty when the scheme is not offered.
CAMWIRE_EXPORT QByteArray onvifChallengeFor(const QByteArray &header, const QByteArray &scheme);

// Reads a WWW-Authenticate value. Parameters may be quoted (with commas and
// escaped quotes inside) or bare; names are compared without regard to case.
CAMWIRE_EXPORT OnvifDigestChallenge onvifParseDigestChallenge(const QByteArray &header);

// The Authorization value answering `challenge` for `method` on `uri`.
// qop, nc and cnonce are sent only when the challenge offered qop; opaque only
// when the challenge carried it. An empty cnonce makes a random one.
CAMWIRE_EXPORT QByteArray onvifDigestAuthorization(const OnvifDigestChallenge &challenge, const QString &userName,
                                                   const QString &userPwd, const QString &method, const QString &uri,
                                                   const QString &cnonce = QString());

// "Basic " and the Base64 of user name, colon and password (UTF-8).
CAMWIRE_EXPORT QByteArray onvifBasicAuthorization(const QString &userName, const QString &userPwd);

#endif
