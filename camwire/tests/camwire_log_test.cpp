#include <gtest/gtest.h>

#include <cstring>

#include "camwire_log.h"
#include "kmessage_parse.h"
#include "log_capture.h"

TEST(EscapeForLog, QuotesControlAndNonAsciiBytes)
{
    const char text[] = "ab\ncd\x01\xff\\\"";
    EXPECT_EQ(camwire::escapeForLog(text, sizeof text - 1), QStringLiteral("ab\\ncd\\x01\\xff\\\\\""));
}

TEST(EscapeForLog, ReadsNoFurtherThanTheLength)
{
    const char text[4] = {'a', 'b', 'c', 'd'}; // no terminator
    EXPECT_EQ(camwire::escapeForLog(text, sizeof text), QStringLiteral("abcd"));
    EXPECT_EQ(camwire::escapeForLog(text, 2), QStringLiteral("ab"));
    EXPECT_EQ(camwire::escapeForLog(nullptr, 3), QStringLiteral("(null)"));
}

TEST(EscapeForLog, CutsLongText)
{
    const std::string big(5000, 'x');
    const QString out = camwire::escapeForLog(big.data(), big.size(), 100);
    EXPECT_EQ(out.size(), 103);
    EXPECT_TRUE(out.endsWith(QStringLiteral("...")));
}

TEST(CamwireLog, NetworkTextInLogLinesIsEscaped)
{
    LogCapture capture;
    const char body[] = "{\"SerialNo\": \"x\nFAKE LINE\x1b[2J";
    KDevSrchUserData d;
    EXPECT_EQ(KMessageParse::parseLanSearchData(body, sizeof body - 1, d), -1);
    const QString all = capture.joined();
    EXPECT_TRUE(all.contains(QStringLiteral("(kmsgps)invalid msg [")));
    EXPECT_FALSE(all.contains(QLatin1Char('\x1b')));
    EXPECT_TRUE(all.contains(QStringLiteral("x\\nFAKE LINE\\x1b")));
}

TEST(CamwireLog, PasswordsNeverReachALogLine)
{
    LogCapture capture;
    const char *secret = "Secr3t-Pass";
    char small[16] = {};

    KAccountPara account;
    std::strcpy(account.name, "admin");
    std::strcpy(account.password, secret);
    EXPECT_EQ(KMessageParse::buildUser(account, small, sizeof small), -1);

    KGB28181Para gb;
    gb.sipUserPwd = QString::fromLatin1(secret);
    EXPECT_EQ(KMessageParse::buildGB28181(gb, small, sizeof small), -1);

    const auto saved = KMessageParse::passwordEncryptor();
    KMessageParse::setPasswordEncryptor(nullptr);
    char buf[4096] = {};
    EXPECT_EQ(KMessageParse::buildNetwork2("", "", "", "admin", secret, KNetPara{}, buf, sizeof buf), -1);
    KMessageParse::setPasswordEncryptor(saved);

    EXPECT_FALSE(capture.all().isEmpty());
    EXPECT_FALSE(capture.contains(QLatin1String(secret)));
}
