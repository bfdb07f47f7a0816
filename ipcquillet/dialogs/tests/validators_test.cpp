// Text limits of fields whose text goes to cameras: GBK byte limits
// (typed and pasted) and the ASCII-only fields.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QTextCodec>

#include "ascii_input.h"
#include "test_input.h"
#include "uncode_validator.h"

namespace
{
// One character in a QString but two bytes in GBK, which is what separates the byte limit from a
// character limit in these tests.
const QString kChinese = QStringLiteral("中");

QString repeated(const QString &piece, int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

} // namespace

// Without the codec the byte count is 0 and the validators accept everything, so this test names
// the cause when the others fail. The sample counts 2 + 2 + 1 + 1 = 6.
TEST(GbkCodec, IsPresent)
{
    EXPECT_NE(QTextCodec::codecForName("GBK"), nullptr);
    EXPECT_EQ(gbkByteCount(QStringLiteral("中文ab")), 6);
}

TEST(UncodeValidator, AcceptsUpToFortyGbkBytes)
{
    struct Case {
        QString text;
        QValidator::State expected;
    };
    // Pairs on either side of 40 bytes: 20 Chinese characters make 40 and 21 make 42; 19 with "ab"
    // make 38 + 2 = 40, and with "abc" 41.
    const Case cases[] = {
        {QString(), QValidator::Acceptable},
        {repeated(kChinese, 20), QValidator::Acceptable},
        {repeated(kChinese, 21), QValidator::Invalid},
        {repeated(QStringLiteral("a"), 40), QValidator::Acceptable},
        {repeated(QStringLiteral("a"), 41), QValidator::Invalid},
        {repeated(kChinese, 19) + QStringLiteral("ab"), QValidator::Acceptable},
        {repeated(kChinese, 19) + QStringLiteral("abc"), QValidator::Invalid},
    };
    UncodeValidator validator;
    for (const Case &c : cases) {
        QString text = c.text;
        // Any value would do; it is there to show that validate leaves the cursor position, like
        // the text, as it was.
        int pos = 3;
        EXPECT_EQ(validator.validate(text, pos), c.expected) << text.size();
        EXPECT_EQ(pos, 3);
        EXPECT_EQ(text, c.text);
    }
}

TEST(UncodeValidator2, TakesItsOwnLimit)
{
    // With a limit of 32, 16 Chinese characters fit exactly and 17 make 34 bytes.
    UncodeValidator2 validator(32);
    int pos = 0;
    QString sixteen = repeated(kChinese, 16);
    QString seventeen = repeated(kChinese, 17);
    QString ascii = repeated(QStringLiteral("x"), 32);
    QString asciiLong = repeated(QStringLiteral("x"), 33);
    EXPECT_EQ(validator.validate(sixteen, pos), QValidator::Acceptable);
    EXPECT_EQ(validator.validate(seventeen, pos), QValidator::Invalid);
    EXPECT_EQ(validator.validate(ascii, pos), QValidator::Acceptable);
    EXPECT_EQ(validator.validate(asciiLong, pos), QValidator::Invalid);
}

TEST(UncodeValidator, LineEditTakesTwentyChineseCharactersAndRefusesTheTwentyFirst)
{
    QLineEdit edit;
    // This limit counts characters, so it would let all 21 through; the validator is what stops
    // the 21st. For plain ASCII both limits meet at 40.
    edit.setMaxLength(40);
    edit.setValidator(new UncodeValidator(&edit));
    edit.show();
    typeText(&edit, repeated(kChinese, 21));
    EXPECT_EQ(edit.text(), repeated(kChinese, 20));

    edit.clear();
    typeText(&edit, repeated(QStringLiteral("a"), 41));
    EXPECT_EQ(edit.text(), repeated(QStringLiteral("a"), 40));
}

TEST(UncodeValidator, PastedTextBeyondTheLimitIsRefusedWhole)
{
    QLineEdit edit;
    edit.setMaxLength(40);
    edit.setValidator(new UncodeValidator(&edit));
    // 25 characters pass the length limit uncut but make 50 bytes. The validator judges the paste
    // as a whole, so nothing of it is kept.
    QApplication::clipboard()->setText(repeated(kChinese, 25));
    edit.paste();
    EXPECT_TRUE(edit.text().isEmpty());

    QApplication::clipboard()->setText(repeated(kChinese, 20));
    edit.paste();
    EXPECT_EQ(edit.text(), repeated(kChinese, 20));
}

TEST(AsciiInput, TakesAsciiOnlyUpToTheFieldLength)
{
    QLineEdit edit;
    edit.setMaxLength(31);
    makeAsciiOnly(&edit);
    edit.show();
    EXPECT_FALSE(edit.testAttribute(Qt::WA_InputMethodEnabled));

    const QString password = QStringLiteral("Abc!#$%&'()*+,-./0123456789:;<=>?@[]^_`{|}~");
    typeText(&edit, password.left(32));
    EXPECT_EQ(edit.text(), password.left(31));

    edit.clear();
    typeText(&edit, QStringLiteral("aé中b"));
    EXPECT_EQ(edit.text(), QStringLiteral("ab"));

    edit.clear();
    // Typing loses only the refused character, but a paste is a single edit: one é rejects "abc"
    // as well.
    QApplication::clipboard()->setText(QStringLiteral("abcé"));
    edit.paste();
    EXPECT_TRUE(edit.text().isEmpty());
}
