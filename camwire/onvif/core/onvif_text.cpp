/*
 * Prepares request text and converts address text. loadRequest chains readTemplate and
 * fillTemplate, which sends each inserted value, but not the header, through xmlEscape. The
 * address functions stand alone and answer unusable input with an ordinary value, such as the
 * unchanged text or 0, so a caller cannot detect it from the result alone.
 */
#include "onvif_text.h"

#include <QFile>
#include <QRegExp>
#include <QUuid>

namespace
{
const char *const kSearchPattern = "((?:(?:25[0-5]|2[0-4]\\d|[01]?\\d?\\d)\\.){3}(?:25[0-5]|2[0-4]\\d|[01]?\\d?\\d))";
const char *const kExactPattern = "((2[0-4]\\d|25[0-5]|[01]?\\d\\d?)\\.){3}(2[0-4]\\d|25[0-5]|[01]?\\d\\d?)";
} // namespace

QByteArray readTemplate(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray bytes = file.readAll();
    // Added even to an empty file, so loadRequest sees empty bytes only when the file could not be
    // opened.
    bytes.append("\r\n");
    return bytes;
}

QString createUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString findIPv4(const QString &text)
{
    QRegExp pattern(QString::fromLatin1(kSearchPattern));
    if (pattern.indexIn(text) < 0)
        return text;
    return pattern.cap(1);
}

bool isIPv4(const QString &text)
{
    QRegExp pattern(QString::fromLatin1(kExactPattern));
    return pattern.exactMatch(text);
}

int maskToPrefix(const QString &mask)
{
    const QStringList parts = mask.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return 0;
    quint32 value = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const uint byte = part.toUInt(&ok);
        // A malformed mask gives 0, the same result as 0.0.0.0.
        if (!ok || byte > 255)
            return 0;
        value = (value << 8) | byte;
    }
    int prefix = 0;
    while (prefix < 32 && (value & (0x80000000u >> prefix)))
        ++prefix;
    return prefix;
}

QString prefixToMask(int prefix)
{
    quint32 value = 0;
    // Handled apart because shifting by 32 or more is undefined. For 23 the shift leaves 0x1FF,
    // and its inverse 0xFFFFFE00 reads 255.255.254.0.
    if (prefix >= 32)
        value = 0xFFFFFFFFu;
    else if (prefix > 0)
        value = ~(0xFFFFFFFFu >> prefix);
    return QStringLiteral("%1.%2.%3.%4")
        .arg((value >> 24) & 0xFF)
        .arg((value >> 16) & 0xFF)
        .arg((value >> 8) & 0xFF)
        .arg(value & 0xFF);
}

QString xmlEscape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // One pass over the input, so the ampersands written here are not escaped again; text that is
    // already escaped does change, &lt; becoming &amp;lt;.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&apos;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString fillTemplate(const QString &templateText, const QString &header, const QStringList &values)
{
    QString out;
    out.reserve(templateText.size() + header.size());
    const int size = templateText.size();
    int i = 0;
    // With header H and the value "A&B %1", the template "%1 %2" becomes "H A&amp;B %1": output is
    // never scanned again.
    while (i < size) {
        const QChar c = templateText.at(i);
        if (c != QLatin1Char('%') || i + 1 >= size || !templateText.at(i + 1).isDigit()) {
            out += c;
            ++i;
            continue;
        }
        int end = i + 1;
        int number = 0;
        // Takes all following digits, so %12 means values[10], not %1 and a 2. The limit of 1000
        // keeps the number from overflowing.
        while (end < size && templateText.at(end).isDigit() && number < 1000) {
            number = number * 10 + templateText.at(end).digitValue();
            ++end;
        }
        if (number == 1) {
            out += header;
        } else if (number >= 2 && number - 2 < values.size()) {
            out += xmlEscape(values.at(number - 2));
        } else {
            // Copies the placeholder unchanged, which also covers %0.
            out += templateText.midRef(i, end - i);
        }
        i = end;
    }
    return out;
}

QString loadRequest(const QString &templateName, const QString &header, const QStringList &values)
{
    const QByteArray bytes = readTemplate(QLatin1String(kOnvifTemplateDir) + templateName);
    if (bytes.isEmpty())
        return QString();
    return fillTemplate(QString::fromUtf8(bytes), header, values);
}
