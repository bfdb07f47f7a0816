/*
 * Checks that text written into a fixed char array keeps whole UTF-8 characters, ends in zero
 * bytes and reads back as what was stored. Each CutCase supplies an input and the bytes expected
 * in an 8-byte field; the parameterized test writes, inspects the raw array, then reads. A
 * separate test reads a field that has no terminator.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "fixed_text_field.h"

namespace
{
struct CutCase {
    const char *name;
    QString text;
    QByteArray stored; // what the 8-byte field holds before its NUL
};

class FixedTextFieldCut : public ::testing::TestWithParam<CutCase>
{
};

TEST_P(FixedTextFieldCut, KeepsWholeCharactersAndTheNul)
{
    char field[8];
    // Filling with 'x' first makes stale bytes visible: for "abc", indexes 3 to 7 must turn from
    // 'x' to zero, which a writer adding just one NUL would fail.
    std::memset(field, 'x', sizeof field);
    writeFixedTextField(field, GetParam().text);
    EXPECT_EQ(QByteArray(field), GetParam().stored);
    // Everything after the text is zero, the last byte included.
    for (std::size_t i = static_cast<std::size_t>(GetParam().stored.size()); i < sizeof field; ++i) {
        EXPECT_EQ(field[i], '\0') << i;
    }
    EXPECT_EQ(readFixedTextField(field), QString::fromUtf8(GetParam().stored));
}

// "中" is 3 bytes in UTF-8, "é" 2, the emoji 4; seven bytes fit before the NUL.
INSTANTIATE_TEST_SUITE_P(
    Texts, FixedTextFieldCut,
    ::testing::Values(CutCase{"empty", QString(), QByteArray()}, CutCase{"short", QStringLiteral("abc"), "abc"},
                      CutCase{"exactlyFull", QStringLiteral("abcdefg"), "abcdefg"},
                      CutCase{"asciiCut", QStringLiteral("abcdefghij"), "abcdefg"},
                      CutCase{"threeByteCut", QString::fromUtf8("中中中"), QByteArray("中中")},
                      CutCase{"twoByteFits", QString::fromUtf8("abcde\xc3\xa9"), QByteArray("abcde\xc3\xa9")},
                      CutCase{"twoByteCut", QString::fromUtf8("abcdef\xc3\xa9"), QByteArray("abcdef")},
                      CutCase{"fourByteCut", QString::fromUtf8("abcd\xf0\x9f\x98\x80"), QByteArray("abcd")},
                      CutCase{"fourByteFits", QString::fromUtf8("abc\xf0\x9f\x98\x80"),
                              QByteArray("abc\xf0\x9f\x98\x80")}),
    [](const ::testing::TestParamInfo<CutCase> &info) { return std::string(info.param.name); });

TEST(FixedTextField, ReadStopsAtTheFieldWidthWithoutNul)
{
    // All four bytes are text, so the read has to take its limit from the array size.
    char field[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(readFixedTextField(field), QStringLiteral("abcd"));
}
} // namespace
