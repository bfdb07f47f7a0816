// Data conversion and check codes, as tables.
#include "quihelper.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

// Takes int because values above 0x7F in braces would be a narrowing error for a signed char.
// Unlike a string literal, the list can also hold zero bytes without ending there.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray data;
    for (int v : values) {
        data.append(static_cast<char>(v));
    }
    return data;
}

TEST(QUIHelperConvert, IntegersToBytesBothOrders)
{
    // The plain functions put the highest byte first, the Rec ones the lowest.
    EXPECT_EQ(QUIHelper::intToByte(0x0A0B0C0D), bytes({0x0A, 0x0B, 0x0C, 0x0D}));
    EXPECT_EQ(QUIHelper::intToByteRec(0x0A0B0C0D), bytes({0x0D, 0x0C, 0x0B, 0x0A}));
    EXPECT_EQ(QUIHelper::intToByte(-1), bytes({0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(QUIHelper::ushortToByte(0x1234), bytes({0x12, 0x34}));
    EXPECT_EQ(QUIHelper::ushortToByteRec(0x1234), bytes({0x34, 0x12}));
}

TEST(QUIHelperConvert, BytesToIntegers)
{
    // Each row goes through all six readers. The plain ones take the first byte as the highest, so
    // FF 01 reads as 0xFF010000; the Rec ones take it as the lowest, giving 0x01FF. The short
    // readers return a signed value despite their names: 0xFF01 is 65281 - 65536 = -255.
    // int(0xFF010000) needs its cast because the literal is unsigned and would not narrow inside
    // braces.
    const struct {
        const char *what;
        QByteArray data;
        int asInt, asIntRec;
        unsigned asUInt, asUIntRec;
        int asShort, asShortRec;
    } cases[] = {
        {"all ones", bytes({0xFF, 0xFF, 0xFF, 0xFF}), -1, -1, 0xFFFFFFFFu, 0xFFFFFFFFu, -1, -1},
        {"ordered", bytes({0x0A, 0x0B, 0x0C, 0x0D}), 0x0A0B0C0D, 0x0D0C0B0A, 0x0A0B0C0Du, 0x0D0C0B0Au, 0x0A0B, 0x0B0A},
        {"negative short", bytes({0xFF, 0x01}), int(0xFF010000), 0x01FF, 0xFF010000u, 0x01FFu, -255, 0x01FF},
        {"negative short reversed", bytes({0x01, 0xFF}), 0x01FF0000, 0xFF01, 0x01FF0000u, 0xFF01u, 0x01FF, -255},
        {"largest positive short", bytes({0x7F, 0xFF}), 0x7FFF0000, 0xFF7F, 0x7FFF0000u, 0xFF7Fu, 32767, -129},
        {"extra bytes ignored", bytes({0, 0, 0, 1, 9, 9}), 1, 0x01000000, 1u, 0x01000000u, 0, 0},
        // Too few bytes: the missing ones count as 0, nothing past the end
        // is read.
        {"empty", QByteArray(), 0, 0, 0u, 0u, 0, 0},
        {"one byte", bytes({0x12}), 0x12000000, 0x12, 0x12000000u, 0x12u, 0x1200, 0x12},
        {"three bytes", bytes({1, 2, 3}), 0x01020300, 0x030201, 0x01020300u, 0x030201u, 0x0102, 0x0201},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QUIHelper::byteToInt(c.data), c.asInt);
        EXPECT_EQ(QUIHelper::byteToIntRec(c.data), c.asIntRec);
        EXPECT_EQ(QUIHelper::byteToUInt(c.data), c.asUInt);
        EXPECT_EQ(QUIHelper::byteToUIntRec(c.data), c.asUIntRec);
        EXPECT_EQ(QUIHelper::byteToUShort(c.data), c.asShort);
        EXPECT_EQ(QUIHelper::byteToUShortRec(c.data), c.asShortRec);
    }
    EXPECT_EQ(QUIHelper::byteToUInt(bytes({0xFF, 0xFF, 0xFF, 0xFF})), std::numeric_limits<unsigned>::max());
}

TEST(QUIHelperConvert, NumbersAndText)
{
    // The width is a minimum, not a limit: 5 is padded to eight digits, while 300 keeps its nine.
    EXPECT_EQ(QUIHelper::decimalToStrBin1(5), QStringLiteral("00000101"));
    EXPECT_EQ(QUIHelper::decimalToStrBin1(300), QStringLiteral("100101100"));
    EXPECT_EQ(QUIHelper::decimalToStrBin2(5), QStringLiteral("0000000000000101"));
    EXPECT_EQ(QUIHelper::decimalToStrHex(10), QStringLiteral("0a"));
    EXPECT_EQ(QUIHelper::decimalToStrHex(255), QStringLiteral("ff"));
    EXPECT_EQ(QUIHelper::strBinToDecimal(QStringLiteral("101")), 5);
    // Text with a digit outside the base gives 0 as a whole, not the part before it, so the caller
    // cannot tell it from a real 0.
    EXPECT_EQ(QUIHelper::strBinToDecimal(QStringLiteral("12")), 0);
    EXPECT_EQ(QUIHelper::strDecimalToDecimal(QStringLiteral("42")), 42);
    EXPECT_EQ(QUIHelper::strDecimalToDecimal(QStringLiteral("4x")), 0);
    EXPECT_EQ(QUIHelper::strHexToDecimal(QStringLiteral("1F")), 31);
    // Just the low eight bits are kept: 0x1FF is 511, and 511 - 256 = 255 gives eight ones. Text
    // that is no hex number counts as 0.
    EXPECT_EQ(QUIHelper::strHexToStrBin(QStringLiteral("1FF")), QStringLiteral("11111111"));
    EXPECT_EQ(QUIHelper::strHexToStrBin(QStringLiteral("3")), QStringLiteral("00000011"));
    EXPECT_EQ(QUIHelper::strHexToStrBin(QStringLiteral("zz")), QStringLiteral("00000000"));
    EXPECT_EQ(QUIHelper::getValue(7), QStringLiteral("07"));
    EXPECT_EQ(QUIHelper::getValue(42), QStringLiteral("42"));
}

TEST(QUIHelperConvert, TrimmedByType)
{
    // Type -1 trims the start and type 1 the end, but only when the outermost character is a
    // space; tabs behind it then go too, while a tab on the outside stops the trimming. Type 0
    // removes all white space, 2 trims both ends, 3 also joins inner runs into one space, and an
    // unknown type changes nothing.
    const struct {
        int type;
        QString in, out;
    } cases[] = {
        {-1, QStringLiteral("  \ta b "), QStringLiteral("a b ")},
        {-1, QStringLiteral("\t a"), QStringLiteral("\t a")},
        {0, QStringLiteral(" a \tb\n"), QStringLiteral("ab")},
        {1, QStringLiteral(" a b \t "), QStringLiteral(" a b")},
        {1, QStringLiteral("a\t"), QStringLiteral("a\t")},
        {2, QStringLiteral("  a  b  "), QStringLiteral("a  b")},
        {3, QStringLiteral("  a \t b  "), QStringLiteral("a b")},
        {9, QStringLiteral(" a "), QStringLiteral(" a ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(QUIHelper::trimmed(c.in, c.type), c.out);
    }
}

TEST(QUIHelperConvert, HexText)
{
    EXPECT_EQ(QUIHelper::byteArrayToHexStr(bytes({0x00, 0xFF})), QStringLiteral("00 FF"));
    EXPECT_EQ(QUIHelper::byteArrayToHexStr(QByteArray()), QString());
    // Digits are read in pairs. A last digit without a partner is dropped, so "123" gives 0x12. A
    // pair broken by a space or by a character that is no hex digit gives an empty result, even
    // when good digits follow.
    const struct {
        QString text;
        QByteArray data;
    } cases[] = {
        {QStringLiteral("01 0a FF"), bytes({0x01, 0x0A, 0xFF})},
        {QStringLiteral("0G12"), QByteArray()},
        {QStringLiteral("123"), bytes({0x12})},
        {QStringLiteral("  ab"), bytes({0xAB})},
        {QStringLiteral("a b"), QByteArray()},
        {QString(), QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(QUIHelper::hexStrToByteArray(c.text), c.data);
    }
}

TEST(QUIHelperConvert, ControlCodeText)
{
    EXPECT_EQ(QUIHelper::byteArrayToAsciiStr(bytes({0x02, 0x41, 0x83, 0x03})), QStringLiteral("\\STXA\\x83\\ETX"));
    EXPECT_EQ(QUIHelper::byteArrayToAsciiStr(bytes({0x20, 0x41, 0x20})), QStringLiteral("A"));
    // A backslash byte is written as it is, without escaping: the two backslashes before US are
    // that byte and the start of the code for 0x1F.
    EXPECT_EQ(QUIHelper::byteArrayToAsciiStr(bytes({0x7F, 0x5C, 0x1F})), QStringLiteral("\\DEL\\\\US"));

    EXPECT_EQ(QUIHelper::asciiStrToByteArray(QStringLiteral("\\STX\\x41\\ETX")), bytes({0x02, 0x41, 0x03}));
    EXPECT_EQ(QUIHelper::asciiStrToByteArray(QStringLiteral("plain")), QByteArray("plain"));
    EXPECT_EQ(QUIHelper::asciiStrToByteArray(QStringLiteral("中")), QByteArray("\xE4\xB8\xAD"));
    // The letters up to the end are read as one name. STXA is no known code, so a single zero byte
    // comes out, as for the bad hex digits below.
    EXPECT_EQ(QUIHelper::asciiStrToByteArray(QStringLiteral("\\STXA")), bytes({0x00}));
    EXPECT_EQ(QUIHelper::asciiStrToByteArray(QStringLiteral("a\\\\")), bytes({92, 92}));
    EXPECT_EQ(QUIHelper::asciiStrToByteArray(QStringLiteral("\\xZZ")), bytes({0x00}));
}

TEST(QUIHelperConvert, CheckCodesAndCrc16Modbus)
{
    // The two bytes come out low byte first, so 0x4B37 is 37 4B. Empty data gives the start value
    // 0xFFFF unchanged.
    const struct {
        const char *what;
        QByteArray data;
        QByteArray crc;
    } crcCases[] = {
        {"standard check value 0x4B37", QByteArray("123456789"), bytes({0x37, 0x4B})},
        {"empty data", QByteArray(), bytes({0xFF, 0xFF})},
        {"read holding registers request", bytes({0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}), bytes({0xC5, 0xCD})},
        {"single zero byte", bytes({0x00}), bytes({0xBF, 0x40})},
    };
    for (const auto &c : crcCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QUIHelper::getCrcCode(c.data), c.crc);
    }
    // The sum is cut to eight bits: 0xFF + 0x02 = 0x101 leaves 1.
    EXPECT_EQ(QUIHelper::getCheckCode(bytes({0xFF, 0x02})), 1);
    EXPECT_EQ(QUIHelper::getCheckCode(QByteArray()), 0);
    // The bytes are combined by exclusive or, whatever the name says: 0F ^ F0 = FF and FF ^ 01 =
    // FE, where a plain or would give FF.
    EXPECT_EQ(QUIHelper::getOrCode(bytes({0x0F, 0xF0, 0x01})), 0xFE);
    EXPECT_EQ(QUIHelper::getOrCode(QByteArray()), 0);

    // The frame is changed in place: 0x16 goes in front and the check byte at the end. The check
    // byte 03 covers the two original bytes and not the added 0x16.
    QByteArray frame = bytes({0x01, 0x02});
    QUIHelper::getFullData(frame);
    EXPECT_EQ(frame, bytes({0x16, 0x01, 0x02, 0x03}));
}

TEST(QUIHelperConvert, XorTwiceGivesTheTextBack)
{
    const QString plain = QStringLiteral("admin123");
    const QString secret = QUIHelper::getXorEncryptDecrypt(plain, 'K');
    EXPECT_NE(secret, plain);
    EXPECT_EQ(QUIHelper::getXorEncryptDecrypt(secret, 'K'), plain);
    // The "@String(" and ")" wrapping is taken off before the key is applied: 'A' ^ 1 is '@' and
    // 'B' ^ 1 is 'C'.
    EXPECT_EQ(QUIHelper::getXorEncryptDecrypt(QStringLiteral("@String(AB)"), 1), QStringLiteral("@C"));
    // Keys above "~" become 127; characters outside Latin-1 count as "?".
    EXPECT_EQ(QUIHelper::getXorEncryptDecrypt(QStringLiteral("A"), char(0xF0)), QString(QChar(0x41 ^ 127)));
    // The character is replaced before the key is applied, so its original value cannot be
    // recovered by a second call.
    EXPECT_EQ(QUIHelper::getXorEncryptDecrypt(QStringLiteral("中"), 1), QString(QChar('?' ^ 1)));
}

} // namespace
