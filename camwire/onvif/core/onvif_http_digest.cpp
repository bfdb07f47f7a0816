/*
 * Turns the WWW-Authenticate value of a refused request into the Authorization value for the next
 * try. onvifChallengeFor cuts out one scheme's challenge, onvifParseDigestChallenge reads it, and
 * onvifDigestAuthorization hashes the login together with it; the parser accepts only text that
 * begins with the Digest scheme, so a joined header has to be cut first. Basic needs no parsed
 * challenge. No state is kept between calls.
 */
#include "onvif_http_digest.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>

namespace
{
QByteArray md5Hex(const QByteArray &text)
{
    // The digest formula hashes the lower-case hex text of the inner hashes, not their 16 raw
    // bytes.
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

QString randomNonce()
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString nonce;
    QRandomGenerator *random = QRandomGenerator::system();
    // sizeof counts the terminating zero, so 63 - 1 = 62 characters and an index of 0 to 61.
    for (int i = 0; i < 32; ++i)
        nonce += QLatin1Char(kAlphabet[random->bounded(int(sizeof(kAlphabet) - 1))]);
    return nonce;
}

// A quoted-string for a header parameter: backslash and double quote escaped.
QByteArray quoted(const QString &value)
{
    QByteArray out = "\"";
    // In UTF-8 the bytes of a multibyte character are all above 0x7F, so neither comparison can
    // match in the middle of one.
    for (const char c : value.toUtf8()) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// Picks "auth" out of a qop list such as "auth,auth-int".
QString chooseQop(const QString &offered)
{
    const QStringList options = offered.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &option : options) {
        // Whole items are compared, so "auth-int" does not pass for "auth".
        if (option.trimmed().compare(QLatin1String("auth"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("auth");
    }
    return QString();
}
} // namespace

QByteArray onvifChallengeFor(const QByteArray &header, const QByteArray &scheme)
{
    // Items are separated by commas outside quoted strings. An item whose
    // first word is no parameter name (no "=" in or after it) starts a
    // challenge: its scheme, then maybe a first parameter; the other items
    // are parameters of the current challenge.
    QByteArrayList items;
    QByteArray item;
    bool quoted = false;
    for (int i = 0; i < header.size(); ++i) {
        const char c = header.at(i);
        // An escaped pair is copied as a unit; otherwise an escaped quote would end the quoted
        // string and a later comma would split it.
        if (quoted && c == '\\' && i + 1 < header.size()) {
            item += c;
            item += header.at(++i);
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted) {
            items << item.trimmed();
            item.clear();
            continue;
        }
        item += c;
    }
    // The last item has no comma after it, so the loop leaves it in item.
    items << item.trimmed();

    QByteArray found;
    bool inWanted = false;
    for (const QByteArray &entry : qAsConst(items)) {
        if (entry.isEmpty())
            continue;
        const int blank = entry.indexOf(' ');
        const QByteArray firstWord = blank < 0 ? entry : entry.left(blank);
        // Both spellings of a parameter are told from a scheme: realm="a b" has "=" in its first
        // word, nonce = "x" has it right after the blank. A lone word such as Negotiate starts a
        // challenge.
        const bool startsChallenge =
            !firstWord.contains('=') && (blank < 0 || !entry.mid(blank).trimmed().startsWith('='));
        if (startsChallenge) {
            // The next challenge ends the wanted one, so the first of several with the same scheme
            // is the one returned.
            if (inWanted)
                break;
            inWanted = firstWord.toLower() == scheme.toLower();
            if (inWanted)
                found = entry;
        } else if (inWanted) {
            found += ", " + entry;
        }
    }
    return found;
}

OnvifDigestChallenge onvifParseDigestChallenge(const QByteArray &header)
{
    OnvifDigestChallenge challenge;
    const QByteArray trimmed = header.trimmed();
    // The seventh character must be a blank, so a longer word that merely begins with "digest" is
    // refused; the bare word alone passes with no parameters.
    if (!trimmed.left(7).toLower().startsWith("digest") || (trimmed.size() > 6 && trimmed.at(6) != ' '))
        return challenge;
    challenge.isDigest = true;
    int i = 6;
    const int size = trimmed.size();
    while (i < size) {
        while (i < size && (trimmed.at(i) == ' ' || trimmed.at(i) == ',' || trimmed.at(i) == '\t'))
            ++i;
        const int nameStart = i;
        while (i < size && trimmed.at(i) != '=' && trimmed.at(i) != ',' && trimmed.at(i) != ' ')
            ++i;
        const QByteArray name = trimmed.mid(nameStart, i - nameStart).toLower();
        while (i < size && trimmed.at(i) == ' ')
            ++i;
        // A word without "=" is dropped. i has already moved past it, so the loop still advances.
        if (i >= size || trimmed.at(i) != '=')
            continue;
        ++i;
        while (i < size && trimmed.at(i) == ' ')
            ++i;
        QByteArray value;
        if (i < size && trimmed.at(i) == '"') {
            ++i;
            while (i < size && trimmed.at(i) != '"') {
                // The backslash is dropped and the character after it kept, even a quote; quoted()
                // puts the escape back when the value is sent.
                if (trimmed.at(i) == '\\' && i + 1 < size)
                    ++i;
                value += trimmed.at(i);
                ++i;
            }
            // Without a closing quote i ends at size + 1, which the i < size tests take as the
            // end.
            ++i; // closing quote
        } else {
            const int valueStart = i;
            while (i < size && trimmed.at(i) != ',')
                ++i;
            value = trimmed.mid(valueStart, i - valueStart).trimmed();
        }
        const QString text = QString::fromUtf8(value);
        if (name == "realm") {
            challenge.realm = text;
        } else if (name == "nonce") {
            challenge.nonce = text;
        } else if (name == "qop") {
            challenge.qop = chooseQop(text);
        } else if (name == "opaque") {
            challenge.opaque = text;
            // Noted apart from the text, because an opaque that is present but empty must still be
            // sent back.
            challenge.hasOpaque = true;
        } else if (name == "algorithm") {
            challenge.algorithm = text;
        }
    }
    return challenge;
}

QByteArray onvifDigestAuthorization(const OnvifDigestChallenge &challenge, const QString &userName,
                                    const QString &userPwd, const QString &method, const QString &uri,
                                    const QString &cnonce)
{
    const QByteArray ha1 = md5Hex(userName.toUtf8() + ':' + challenge.realm.toUtf8() + ':' + userPwd.toUtf8());
    // uri has to be the same text as in the request line, since the server hashes its own copy.
    const QByteArray ha2 = md5Hex(method.toUtf8() + ':' + uri.toUtf8());
    const QByteArray nc = "00000001";
    const QString clientNonce = cnonce.isEmpty() ? randomNonce() : cnonce;
    QByteArray response;
    // The nonce count, client nonce and qop enter the hash only when qop is used, and the same
    // values must then appear in the header below.
    if (challenge.qop.isEmpty()) {
        response = md5Hex(ha1 + ':' + challenge.nonce.toUtf8() + ':' + ha2);
    } else {
        response = md5Hex(ha1 + ':' + challenge.nonce.toUtf8() + ':' + nc + ':' + clientNonce.toUtf8() + ':' +
                          challenge.qop.toUtf8() + ':' + ha2);
    }
    QByteArrayList parts;
    parts << "username=" + quoted(userName);
    parts << "realm=" + quoted(challenge.realm);
    parts << "nonce=" + quoted(challenge.nonce);
    parts << "uri=" + quoted(uri);
    parts << "algorithm=MD5";
    if (!challenge.qop.isEmpty()) {
        parts << "qop=" + challenge.qop.toUtf8();
        parts << "nc=" + nc;
        parts << "cnonce=" + quoted(clientNonce);
    }
    parts << "response=" + quoted(QString::fromLatin1(response));
    if (challenge.hasOpaque)
        parts << "opaque=" + quoted(challenge.opaque);
    return "Digest " + parts.join(", ");
}

QByteArray onvifBasicAuthorization(const QString &userName, const QString &userPwd)
{
    // The receiver splits at the first colon, so a password may contain one but a user name may
    // not.
    return "Basic " + (userName.toUtf8() + ':' + userPwd.toUtf8()).toBase64();
}
