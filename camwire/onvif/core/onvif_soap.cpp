/*
 * Builds request text from lines joined with CR LF. The pieces nest: buildUsernameToken gives the
 * inside of a UsernameToken, buildSecurityHeader wraps it in a Header, and buildEnvelope places
 * that Header before the Body. buildProbeEnvelope stands apart and writes its own addressing
 * header. No state is kept between calls; each two-argument token takes a new nonce and the
 * current time.
 */
#include "onvif_soap.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>

#include "onvif_namespaces.h"
#include "onvif_text.h"

namespace
{
const QString kCrLf = QStringLiteral("\r\n");

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    QRandomGenerator *random = QRandomGenerator::system();
    // bounded(256) excludes its limit, so each byte takes a value from 0 to 255.
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(random->bounded(256));
    return bytes;
}
} // namespace

QString buildUsernameToken(const QString &userName, const QString &userPwd, const QByteArray &nonce,
                           const QDateTime &createdUtc)
{
    // This same text is hashed and sent in Created. The device repeats the hash from what it
    // receives, so another format or precision in one of the two places would make the digests
    // differ.
    const QByteArray created = createdUtc.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toLatin1();
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    // The raw nonce bytes are hashed, not the Base64 text sent below, and the order nonce, time,
    // password must stay, since the device hashes in that order.
    sha1.addData(nonce);
    sha1.addData(created);
    sha1.addData(userPwd.toUtf8());
    const QString digest = QString::fromLatin1(sha1.result().toBase64());
    const QString indent = kCrLf + QStringLiteral("        ");
    QString token;
    // The user name is free text and needs escaping; the digest, nonce and time contain no markup
    // characters.
    token += indent + QStringLiteral("<Username>%1</Username>").arg(xmlEscape(userName));
    token +=
        indent +
        QStringLiteral("<Password Type=\"%1\">%2</Password>").arg(QLatin1String(onvif_ns::kPasswordDigest), digest);
    token += indent + QStringLiteral("<Nonce EncodingType=\"%1\">%2</Nonce>")
                          .arg(QLatin1String(onvif_ns::kBase64Binary), QString::fromLatin1(nonce.toBase64()));
    token += indent + QStringLiteral("<Created xmlns=\"%1\">%2</Created>")
                          .arg(QLatin1String(onvif_ns::kUtility), QString::fromLatin1(created));
    // Puts the closing UsernameToken tag, which buildSecurityHeader adds, on its own line.
    token += kCrLf + QStringLiteral("      ");
    return token;
}

QString buildUsernameToken(const QString &userName, const QString &userPwd)
{
    return buildUsernameToken(userName, userPwd, randomBytes(16), QDateTime::currentDateTimeUtc());
}

QString buildSecurityHeader(const QString &token)
{
    QStringList lines;
    lines << QStringLiteral("  <s:Header>");
    // The prefix s is not declared here, so this fragment is valid only inside an envelope that
    // declares it, as buildEnvelope does.
    lines << QStringLiteral("    <Security s:mustUnderstand=\"1\" xmlns=\"%1\">").arg(QLatin1String(onvif_ns::kSecext));
    lines << QStringLiteral("      <UsernameToken>%1</UsernameToken>").arg(token);
    lines << QStringLiteral("    </Security>");
    lines << QStringLiteral("  </s:Header>");
    return lines.join(kCrLf);
}

QString buildEnvelope(const QString &header, const QString &body, bool isName)
{
    QStringList lines;
    lines << QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    lines << QStringLiteral("<s:Envelope xmlns:s=\"%1\" xmlns:trt=\"%2\">")
                 .arg(QLatin1String(onvif_ns::kEnvelope), QLatin1String(onvif_ns::kMedia));
    // An empty header leaves just a blank line, which is harmless whitespace between the elements.
    lines << header;
    lines << QStringLiteral("  <s:Body xmlns:xsi=\"%1\" xmlns:xsd=\"%2\">")
                 .arg(QLatin1String(onvif_ns::kXsi), QLatin1String(onvif_ns::kXsd));
    // With the name GetServices this writes one empty GetServices element whose default namespace
    // is the device one. A verbatim body must declare its own namespaces, apart from s, trt, xsi
    // and xsd.
    if (isName)
        lines << QStringLiteral("    <%1 xmlns=\"%2\"/>").arg(body, QLatin1String(onvif_ns::kDevice));
    else
        lines << body;
    lines << QStringLiteral("  </s:Body>");
    lines << QStringLiteral("</s:Envelope>");
    return lines.join(kCrLf);
}

QByteArray buildProbeEnvelope()
{
    QStringList lines;
    lines << QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    lines << QStringLiteral("<Envelope xmlns=\"%1\" xmlns:dn=\"%2\">")
                 .arg(QLatin1String(onvif_ns::kEnvelope), QLatin1String(onvif_ns::kNetwork));
    lines << QStringLiteral("  <Header>");
    lines << QStringLiteral("    <wsa:MessageID xmlns:wsa=\"%1\">uuid:%2</wsa:MessageID>")
                 .arg(QLatin1String(onvif_ns::kAddressing2004), createUuid());
    lines << QStringLiteral("    <wsa:To xmlns:wsa=\"%1\">%2</wsa:To>")
                 .arg(QLatin1String(onvif_ns::kAddressing2004), QLatin1String(onvif_ns::kDiscoveryTo));
    lines << QStringLiteral("    <wsa:Action xmlns:wsa=\"%1\">%2</wsa:Action>")
                 .arg(QLatin1String(onvif_ns::kAddressing2004), QLatin1String(onvif_ns::kProbeAction));
    lines << QStringLiteral("  </Header>");
    lines << QStringLiteral("  <Body>");
    // Replaces the envelope's default namespace, so Types and Scopes belong to discovery. The
    // prefix dn is used only inside the text of Types and must stay declared on the envelope for
    // that name to resolve.
    lines << QStringLiteral("    <Probe xmlns:xsi=\"%1\" xmlns:xsd=\"%2\" xmlns=\"%3\">")
                 .arg(QLatin1String(onvif_ns::kXsi), QLatin1String(onvif_ns::kXsd),
                      QLatin1String(onvif_ns::kDiscovery));
    lines << QStringLiteral("      <Types>dn:NetworkVideoTransmitter</Types>");
    lines << QStringLiteral("      <Scopes />");
    lines << QStringLiteral("    </Probe>");
    lines << QStringLiteral("  </Body>");
    lines << QStringLiteral("</Envelope>");
    return lines.join(kCrLf).toUtf8();
}
