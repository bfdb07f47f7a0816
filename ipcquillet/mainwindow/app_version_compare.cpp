/*
 * Reads version texts into four numbers and compares them position by position. parseAppVersion
 * walks the text with a position that readNumber moves forward only after a successful read.
 */
#include "app_version_compare.h"

#include <QByteArray>

#include <cctype>
#include <climits>

namespace
{
// One "%d" conversion: leading white space, a sign, at least one digit.
// Values beyond int are clamped (the text comes from the update server).
bool readNumber(const QByteArray &text, int &pos, int &value)
{
    int p = pos;
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p])))
        ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
        negative = text[p] == '-';
        ++p;
    }
    if (p >= text.size() || !std::isdigit(static_cast<unsigned char>(text[p])))
        return false;
    long long magnitude = 0;
    while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) {
        // Growth stops once the magnitude has passed INT_MAX, so the long long cannot overflow,
        // while the remaining digits are still consumed.
        if (magnitude <= INT_MAX)
            magnitude = magnitude * 10 + (text[p] - '0');
        ++p;
    }
    const long long signedValue = negative ? -magnitude : magnitude;
    value = static_cast<int>(signedValue > INT_MAX ? INT_MAX : (signedValue < INT_MIN ? INT_MIN : signedValue));
    pos = p;
    return true;
}
} // namespace

AppVersionNumbers parseAppVersion(const QString &text)
{
    AppVersionNumbers numbers{0, 0, 0, 0};
    const QByteArray upper = text.toUpper().toLatin1();
    if (upper.isEmpty() || upper[0] != 'V')
        return numbers;
    int pos = 1;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (pos >= upper.size() || upper[pos] != '.')
                break;
            ++pos;
        }
        // A failed read leaves the number at 0 and ends the parse: "V2.1.x.5" gives 2.1.0.0.
        if (!readNumber(upper, pos, numbers[static_cast<size_t>(i)]))
            break;
    }
    return numbers;
}

bool isNewerAppVersion(const QString &received, const QString &own)
{
    const AppVersionNumbers a = parseAppVersion(received);
    const AppVersionNumbers b = parseAppVersion(own);
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return a[i] > b[i];
    }
    return false;
}
