#ifndef CAMWIRE_ONVIF_HTTP_DIGEST_H
#define CAMWIRE_ONVIF_HTTP_DIGEST_H
// HTTP digest authentication (MD5) for the ONVIF transport: reading a
// WWW-Authenticate challenge and writing the Authorization value of the
// retry. Plain functions; any thread.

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

// Reads a WWW-Authenticate value. Parameters may be quoted (with commas and
// escaped quotes inside) or bare; names are compared without regard to case.
CAMWIRE_EXPORT OnvifDigestChallenge onvifParseDigestChallenge(const QByteArray &header);

// The Authorization value answering `challenge` for `method` on `uri`.
// qop, nc and cnonce are sent only when the challenge offered qop; opaque only
// when the challenge carried it. An empty cnonce makes a random one.
CAMWIRE_EXPORT QByteArray onvifDigestAuthorization(const OnvifDigestChallenge &challenge, const QString &userName,
                                                   const QString &userPwd, const QString &method, const QString &uri,
                                                   const QString &cnonce = QString());

#endif
