/*
 * Turns feed JSON into a checked UpdateFeed and back, builds the bytes the signature covers, and
 * compares version texts. parseUpdateFeed looks only at the signature's length; whether it holds
 * is decided by UpdateTrust::verifyFeed over feedSignedText. Results and reasons go out through
 * pointers the caller must supply.
 */
#include "update_feed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace
{
bool isLowerHex(const QByteArray &text)
{
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// Covers line breaks above all: feedSignedText gives a value one line, so a value with a newline
// in it could pass for two fields.
bool hasControlCharacters(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return true;
        }
    }
    return false;
}
} // namespace

bool parseAppVersion(const QString &text, int numbers[4])
{
    // At most six digits a group, so toInt below cannot overflow (999999 at most).
    static const QRegularExpression pattern(QStringLiteral("^[Vv](\\d{1,6})\\.(\\d{1,6})\\.(\\d{1,6})\\.(\\d{1,6})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        numbers[i] = match.captured(i + 1).toInt();
    }
    return true;
}

bool isAppVersionNewer(const QString &candidate, const QString &current)
{
    int a[4];
    int b[4];
    if (!parseAppVersion(candidate, a) || !parseAppVersion(current, b)) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        if (a[i] != b[i]) {
            return a[i] > b[i];
        }
    }
    return false;
}

bool parseUpdateFeed(const QByteArray &json, UpdateFeed *feed, QString *error)
{
    if (json.size() > kMaxUpdateFeedBytes) {
        *error = QStringLiteral("feed too large");
        return false;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        *error = QStringLiteral("feed is not a JSON object");
        return false;
    }
    const QJsonObject object = document.object();
    // Finds missing keys only. A key with a value of the wrong type passes here, turns into an
    // empty string or -1 below, and is refused by the checks on the values.
    for (const char *key : {"app", "arch", "version", "package", "size", "sha256", "signature"}) {
        if (!object.contains(QLatin1String(key))) {
            *error = QStringLiteral("feed lacks \"%1\"").arg(QLatin1String(key));
            return false;
        }
    }
    UpdateFeed parsed;
    parsed.app = object.value(QStringLiteral("app")).toString();
    parsed.arch = object.value(QStringLiteral("arch")).toString();
    parsed.version = object.value(QStringLiteral("version")).toString();
    parsed.package = object.value(QStringLiteral("package")).toString();
    const double size = object.value(QStringLiteral("size")).toDouble(-1);
    parsed.sha256 = object.value(QStringLiteral("sha256")).toString().toLatin1();
    // With this option a bad character yields an empty array instead of being skipped, so the
    // length check below refuses it.
    parsed.signature = QByteArray::fromBase64(object.value(QStringLiteral("signature")).toString().toLatin1(),
                                              QByteArray::AbortOnBase64DecodingErrors);
    int numbers[4];
    // The first fault names the reason. For the size, the range is tested before the cast, so the
    // cast is always defined; 1.5 is then refused because it becomes 1 and no longer equals
    // itself.
    if (parsed.app.isEmpty() || parsed.arch.isEmpty() || hasControlCharacters(parsed.app) ||
        hasControlCharacters(parsed.arch)) {
        *error = QStringLiteral("feed names no application or architecture");
    } else if (!parseAppVersion(parsed.version, numbers)) {
        *error = QStringLiteral("feed version is not V and four numbers");
    } else if (parsed.package.isEmpty() || hasControlCharacters(parsed.package)) {
        *error = QStringLiteral("feed names no package");
    } else if (!(size >= 1 && size <= 4.0e9) || size != static_cast<double>(static_cast<qint64>(size))) {
        *error = QStringLiteral("feed size is not a positive whole number");
    } else if (parsed.sha256.size() != 64 || !isLowerHex(parsed.sha256)) {
        *error = QStringLiteral("feed sha256 is not 64 lower-case hex digits");
    } else if (parsed.signature.size() != 64) {
        *error = QStringLiteral("feed signature is not 64 bytes of base64");
    } else {
        // The caller's feed is written only here, so a refused document leaves it unchanged.
        parsed.size = static_cast<qint64>(size);
        *feed = parsed;
        return true;
    }
    return false;
}

QByteArray feedSignedText(const UpdateFeed &feed)
{
    // Signer and verifier must build the same bytes: changing the first line, the field order or a
    // line end makes existing signatures fail.
    QByteArray text("IPCQuillet update feed 1\n");
    text += "app=" + feed.app.toUtf8() + '\n';
    text += "arch=" + feed.arch.toUtf8() + '\n';
    text += "version=" + feed.version.toUtf8() + '\n';
    text += "package=" + feed.package.toUtf8() + '\n';
    text += "size=" + QByteArray::number(feed.size) + '\n';
    text += "sha256=" + feed.sha256 + '\n';
    return text;
}

QByteArray updateFeedToJson(const UpdateFeed &feed)
{
    QJsonObject object;
    object.insert(QStringLiteral("app"), feed.app);
    object.insert(QStringLiteral("arch"), feed.arch);
    object.insert(QStringLiteral("version"), feed.version);
    object.insert(QStringLiteral("package"), feed.package);
    // JSON numbers are doubles, which hold whole numbers up to the parser's limit of 4.0e9
    // exactly.
    object.insert(QStringLiteral("size"), static_cast<double>(feed.size));
    object.insert(QStringLiteral("sha256"), QString::fromLatin1(feed.sha256));
    object.insert(QStringLiteral("signature"), QString::fromLatin1(feed.signature.toBase64()));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}
