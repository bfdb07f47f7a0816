#include "address_sort_key.h"

#include "quihelper.h"

namespace
{

// Whether the text holds only ASCII characters: for those the dotted form
// is read here; any other text goes through the general check, whose digit
// class also takes other scripts' digits.
bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
    }
    return true;
}

} // namespace

qint64 addressSortKey(const QString &text)
{
    if (!isAscii(text)) {
        if (!QUIHelper::isIP(text))
            return kNotAnAddress;
        return qint64(QUIHelper::ipv4StringToInt(text));
    }
    // Four fields of one to three digits, each at most 255, joined by dots.
    quint32 value = 0;
    int fields = 0;
    int digits = 0;
    quint32 field = 0;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9') {
            if (++digits > 3)
                return kNotAnAddress;
            field = field * 10 + (u - '0');
            continue;
        }
        if (u != '.' || digits == 0 || field > 255 || ++fields > 3)
            return kNotAnAddress;
        value = (value << 8) | field;
        digits = 0;
        field = 0;
    }
    if (fields != 3 || digits == 0 || field > 255)
        return kNotAnAddress;
    return qint64((value << 8) | field);
}
