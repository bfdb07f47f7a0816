// Integers and bytes, number text, hexadecimal and control-code text, check
// codes, CRC-16/MODBUS and a character XOR. No state beyond a name table
// filled once: any thread.
#include "quihelper.h"

#include <QHash>
#include <QRegExp>

#include <algorithm>
#include <array>

namespace
{

// Byte i of the data, 0 where the data is shorter: a short frame never
// reads past its end.
quint32 byteAt(const QByteArray &data, int i)
{
    // The cast to quint8 keeps a byte of 0x80 or more from being sign-extended: 0xFF enters the
    // value as 255, not as 0xFFFFFFFF.
    return i < data.size() ? static_cast<quint8>(data.at(i)) : 0u;
}

// Bytes missing at the end count as low zeros and so scale the result: with a count of 4, the data
// 01 02 reads as 0x01020000. Bytes beyond count are ignored.
quint32 readBigEndian(const QByteArray &data, int count)
{
    quint32 value = 0;
    for (int i = 0; i < count; ++i) {
        value = (value << 8) | byteAt(data, i);
    }
    return value;
}

quint32 readLittleEndian(const QByteArray &data, int count)
{
    quint32 value = 0;
    // Running from the last byte down makes byte 0 the lowest. Missing bytes become high zeros and
    // leave the value as it is: 01 02 reads as 0x00000201.
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | byteAt(data, i);
    }
    return value;
}

// Two-way table between a byte and its text form. Names are stored with their leading backslash,
// so asciiStrToByteArray, which splits at backslashes, has to put it back before a lookup.
struct ControlNames {
    QHash<int, QString> byValue;
    QHash<QString, int> byName;

    ControlNames()
    {
        // The position in this list is the byte value, so the order must not change: low[10] is
        // LF.
        static const char *const low[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
                                            "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                            "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
        for (int i = 0; i < 32; ++i) {
            add(i, QLatin1Char('\\') + QLatin1String(low[i]));
        }
        add(127, QStringLiteral("\\DEL"));
        // The backslash is itself in the table because it introduces every name; its own text form
        // is the lone character.
        add(92, QStringLiteral("\\"));
    }
    void add(int value, const QString &name)
    {
        byValue.insert(value, name);
        byName.insert(name, value);
    }
};

const ControlNames &controlNames()
{
    // Thread-safe one-time fill; read-only afterwards.
    static const ControlNames names;
    return names;
}

// Starts from 0xFFFF and applies no final inversion, so empty data gives 0xFFFF.
quint16 crc16Modbus(const QByteArray &data)
{
    // The static local runs the lambda on the first call only; later calls share the finished
    // table.
    static const auto table = [] {
        std::array<quint16, 256> t{};
        for (int n = 0; n < 256; ++n) {
            quint16 c = static_cast<quint16>(n);
            for (int k = 0; k < 8; ++k) {
                // One step per bit, lowest bit first, which is why the polynomial is in its
                // reflected form 0xA001 and the shift goes right.
                c = (c & 1) ? static_cast<quint16>((c >> 1) ^ 0xA001) : static_cast<quint16>(c >> 1);
            }
            t[static_cast<size_t>(n)] = c;
        }
        return t;
    }();
    quint16 crc = 0xFFFF;
    for (char ch : data) {
        // The low byte of the running value and the data byte choose the table entry, and the high
        // byte moves down. The single byte 00 picks entry 0xFF, which is 0x4040, and 0x00FF ^
        // 0x4040 gives 0x40BF.
        crc = static_cast<quint16>((crc >> 8) ^ table[(crc ^ static_cast<quint8>(ch)) & 0xFF]);
    }
    return crc;
}

// Gives -1 for anything but an ASCII hexadecimal digit, a value no digit has, so callers can test
// for less than 0.
int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') {
        return u - '0';
    }
    if (u >= 'A' && u <= 'F') {
        return u - 'A' + 10;
    }
    if (u >= 'a' && u <= 'f') {
        return u - 'a' + 10;
    }
    return -1;
}

} // namespace

// Highest byte first: 258 gives 00 00 01 02. The shifts are done on the unsigned copy, so negative
// numbers keep their bit pattern and -1 gives FF FF FF FF.
QByteArray QUIHelper::intToByte(int value)
{
    const quint32 v = static_cast<quint32>(value);
    QByteArray data(4, 0);
    data[0] = static_cast<char>((v >> 24) & 0xFF);
    data[1] = static_cast<char>((v >> 16) & 0xFF);
    data[2] = static_cast<char>((v >> 8) & 0xFF);
    data[3] = static_cast<char>(v & 0xFF);
    return data;
}

// Lowest byte first, made by turning the intToByte result round: 258 gives 02 01 00 00.
QByteArray QUIHelper::intToByteRec(int value)
{
    QByteArray data = intToByte(value);
    std::reverse(data.begin(), data.end());
    return data;
}

// Highest byte first: 0x1234 gives 12 34, and ushortToByteRec gives 34 12.
QByteArray QUIHelper::ushortToByte(quint16 value)
{
    QByteArray data(2, 0);
    data[0] = static_cast<char>((value >> 8) & 0xFF);
    data[1] = static_cast<char>(value & 0xFF);
    return data;
}

QByteArray QUIHelper::ushortToByteRec(quint16 value)
{
    QByteArray data = ushortToByte(value);
    std::reverse(data.begin(), data.end());
    return data;
}

// The 32 bits are taken as a signed number: FF FF FF FE gives -2 here and 4294967294 in
// byteToUInt.
int QUIHelper::byteToInt(const QByteArray &data)
{
    return static_cast<int>(readBigEndian(data, 4));
}

int QUIHelper::byteToIntRec(const QByteArray &data)
{
    return static_cast<int>(readLittleEndian(data, 4));
}

unsigned int QUIHelper::byteToUInt(const QByteArray &data)
{
    return readBigEndian(data, 4);
}

unsigned int QUIHelper::byteToUIntRec(const QByteArray &data)
{
    return readLittleEndian(data, 4);
}

// The two bytes are taken as a signed 16-bit number before widening to int, so FF FE gives -2 and
// not 65534.
int QUIHelper::byteToUShort(const QByteArray &data)
{
    return static_cast<qint16>(readBigEndian(data, 2));
}

int QUIHelper::byteToUShortRec(const QByteArray &data)
{
    return static_cast<qint16>(readLittleEndian(data, 2));
}

// The width of 8 is a minimum, not a limit: 5 gives 00000101, while 256 keeps its nine digits.
QString QUIHelper::decimalToStrBin1(int value)
{
    return QString::number(value, 2).rightJustified(8, QLatin1Char('0'));
}

QString QUIHelper::decimalToStrBin2(int value)
{
    return QString::number(value, 2).rightJustified(16, QLatin1Char('0'));
}

// Digits are lower case and only a single digit is padded: 10 gives 0a, 256 gives 100.
QString QUIHelper::decimalToStrHex(int value)
{
    QString text = QString::number(value, 16);
    if (text.length() == 1) {
        text.prepend(QLatin1Char('0'));
    }
    return text;
}

// Text that is no binary number, or one too large for an int, gives 0, so a caller can't tell it
// from a real zero. The decimal and hexadecimal versions follow the same rule.
int QUIHelper::strBinToDecimal(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 2);
    return ok ? value : 0;
}

int QUIHelper::strDecimalToDecimal(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

int QUIHelper::strHexToDecimal(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 16);
    return ok ? value : 0;
}

QString QUIHelper::strHexToStrBin(const QString &text)
{
    // Only the lowest byte is kept, so the result has exactly eight digits: 1FF gives 11111111,
    // and unreadable text gives 00000000.
    const int value = strHexToDecimal(text) & 0xFF;
    return QString::number(value, 2).rightJustified(8, QLatin1Char('0'));
}

// At least two decimal digits: 7 gives 07, 255 stays 255.
QString QUIHelper::getValue(quint8 value)
{
    return value < 10 ? QStringLiteral("0%1").arg(value) : QString::number(value);
}

// The type picks what goes: -1 the leading blanks, 0 all whitespace, 1 the trailing blanks, 2 both
// ends, 3 both ends with inner runs reduced to one space. Another type returns the text unchanged.
QString QUIHelper::trimmed(const QString &text, int type)
{
    QString result = text;
    switch (type) {
    case -1:
        // The pattern needs a space as the first character; other whitespace is removed only after
        // it, so a leading tab stays.
        result.remove(QRegExp(QStringLiteral("^ +\\s*")));
        break;
    case 0:
        result.remove(QRegExp(QStringLiteral("\\s")));
        break;
    case 1:
        result.remove(QRegExp(QStringLiteral("\\s* +$")));
        break;
    case 2:
        result = result.trimmed();
        break;
    case 3:
        result = result.simplified();
        break;
    default:
        break;
    }
    return result;
}

QString QUIHelper::byteArrayToHexStr(const QByteArray &data)
{
    QStringList pairs;
    pairs.reserve(data.size());
    for (char ch : data) {
        pairs << QStringLiteral("%1").arg(static_cast<quint8>(ch), 2, 16, QLatin1Char('0')).toUpper();
    }
    return pairs.join(QLatin1Char(' '));
}

// Reads pairs of digits and stops at the first one it can't read, keeping the bytes found so far:
// 0A 1F G0 22 gives the two bytes 0A 1F. A lone digit at the end is dropped.
QByteArray QUIHelper::hexStrToByteArray(const QString &text)
{
    QByteArray data;
    const int n = text.length();
    int i = 0;
    while (i < n) {
        // Spaces are skipped only between pairs. Inside a pair a space is no digit and ends the
        // reading, so "1 2" gives no bytes.
        if (text.at(i) == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        if (i + 1 >= n) {
            break;
        }
        const int high = hexDigit(text.at(i));
        const int low = hexDigit(text.at(i + 1));
        if (high < 0 || low < 0) {
            break;
        }
        data.append(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return data;
}

QString QUIHelper::byteArrayToAsciiStr(const QByteArray &data)
{
    const ControlNames &names = controlNames();
    QString text;
    for (char ch : data) {
        const int value = static_cast<quint8>(ch);
        const auto named = names.byValue.constFind(value);
        // The table is asked first, so control codes, DEL and the backslash don't reach the
        // plain-character branch. The bytes 02 41 FF become \STXA\xFF.
        if (named != names.byValue.constEnd()) {
            text += named.value();
        } else if (value >= 0x80) {
            text += QStringLiteral("\\x") + QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
        } else {
            text += QChar(value);
        }
    }
    return text.trimmed();
}

// Each piece after a backslash is either a control name or an x with two hexadecimal digits, and
// yields one byte: \STX\x41\ETX gives 02 41 03. A name not in the table gives a zero byte.
QByteArray QUIHelper::asciiStrToByteArray(const QString &text)
{
    const ControlNames &names = controlNames();
    const QStringList pieces = text.split(QLatin1Char('\\'));
    QByteArray data;
    // Piece 0 is what stands before the first backslash, so the codes begin at piece 1.
    for (int i = 1; i < pieces.size(); ++i) {
        const QString &piece = pieces.at(i);
        if (!piece.contains(QLatin1Char('x'))) {
            data.append(static_cast<char>(names.byName.value(QLatin1Char('\\') + piece, 0)));
        } else {
            bool ok = false;
            const int value = piece.mid(1, 2).toInt(&ok, 16);
            data.append(static_cast<char>(ok ? value : 0));
        }
    }
    // A single piece means the text held no backslash at all; it is then plain text and goes out
    // as UTF-8.
    if (data.isEmpty() && pieces.size() <= 1) {
        return text.toUtf8();
    }
    return data;
}

// The sum wraps at 256: FF 02 gives 01, and empty data gives 0.
quint8 QUIHelper::getCheckCode(const QByteArray &data)
{
    quint8 sum = 0;
    for (char ch : data) {
        sum = static_cast<quint8>(sum + static_cast<quint8>(ch));
    }
    return sum;
}

// Bytes are combined by exclusive or, so 0F 0F gives 00; their order makes no difference.
quint8 QUIHelper::getOrCode(const QByteArray &data)
{
    quint8 code = 0;
    for (char ch : data) {
        code ^= static_cast<quint8>(ch);
    }
    return code;
}

QByteArray QUIHelper::getCrcCode(const QByteArray &data)
{
    const quint16 crc = crc16Modbus(data);
    QByteArray code(2, 0);
    // Low byte first, the order in which Modbus RTU sends its CRC: 0x40BF goes out as BF 40.
    code[0] = static_cast<char>(crc & 0xFF);
    code[1] = static_cast<char>((crc >> 8) & 0xFF);
    return code;
}

void QUIHelper::getFullData(QByteArray &data)
{
    // The sum is taken before the 0x16 is put in front, so that byte is not part of it: 01 02
    // becomes 16 01 02 03. The caller's array is changed in place.
    const quint8 check = getCheckCode(data);
    data.append(static_cast<char>(check));
    data.prepend(static_cast<char>(0x16));
}

QString QUIHelper::getXorEncryptDecrypt(const QString &text, char key)
{
    QString s = text;
    if (s.startsWith(QLatin1String("@String"))) {
        // Drops the eight characters of "@String(" and the closing one: "@String(abc)" has 12
        // characters, so mid(8, 3) leaves abc.
        s = s.mid(8, s.length() - 9);
    }
    quint8 k = static_cast<quint8>(key);
    // Keys above 126, which include negative char values, all act as 127.
    if (k > 126) {
        k = 127;
    }
    for (int i = 0; i < s.length(); ++i) {
        const QChar c = s.at(i);
        const quint8 latin = c.unicode() < 256 ? static_cast<quint8>(c.unicode()) : static_cast<quint8>('?');
        // The same key undoes the change: A (65) with key 1 gives @ (64), and @ gives A again. A
        // character above 255 was replaced by a question mark first and can't be recovered.
        s[i] = QChar(static_cast<ushort>(latin ^ k));
    }
    return s;
}
