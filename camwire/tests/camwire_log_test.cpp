/*
 * Checks that text from outside is escaped and cut before it is logged, that passwords stay out of
 * captured lines, and that repeated errors are thinned out. Parser and builder calls are made to
 * fail on purpose, and their log lines are then inspected. LogCapture sees each line, while
 * LogOutputCapture sees what is left after the repeat limiter. The limiter is tested directly with
 * times passed in, and through the log with a replaced clock, so no test waits for real time.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "camwire_log.h"
#include "kmessage_parse.h"
#include "log_capture.h"
#include "log_output_capture.h"
#include "log_repeat_limiter.h"

TEST(EscapeForLog, QuotesControlAndNonAsciiBytes)
{
    const char text[] = "ab\ncd\x01\xff\\\"";
    // The newline turns into a backslash and n, the bytes 01 and ff into hex escapes, and the
    // backslash and quote each gain a backslash. The length leaves out the terminator.
    EXPECT_EQ(camwire::escapeForLog(text, sizeof text - 1), QStringLiteral("ab\\ncd\\x01\\xff\\\\\""));
}

TEST(EscapeForLog, ReadsNoFurtherThanTheLength)
{
    const char text[4] = {'a', 'b', 'c', 'd'}; // no terminator
    EXPECT_EQ(camwire::escapeForLog(text, sizeof text), QStringLiteral("abcd"));
    EXPECT_EQ(camwire::escapeForLog(text, 2), QStringLiteral("ab"));
    // A null pointer gives a fixed text even with a length of 3, so nothing is read through it.
    EXPECT_EQ(camwire::escapeForLog(nullptr, 3), QStringLiteral("(null)"));
}

TEST(EscapeForLog, CutsLongText)
{
    const std::string big(5000, 'x');
    const QString out = camwire::escapeForLog(big.data(), big.size(), 100);
    // The limit does not count the dots: 100 characters kept plus 3 dots.
    EXPECT_EQ(out.size(), 103);
    EXPECT_TRUE(out.endsWith(QStringLiteral("...")));
}

TEST(CamwireLog, NetworkTextInLogLinesIsEscaped)
{
    LogCapture capture;
    // The JSON string is never closed, so the parse fails and the body is logged. Unescaped, its
    // newline would start what looks like a separate log line, and a terminal would act on the
    // escape sequence.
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
    // Sixteen bytes are too few for either message, so both builders below fail with the password
    // in their input.
    char small[16] = {};

    KAccountPara account;
    std::strcpy(account.name, "admin");
    std::strcpy(account.password, secret);
    EXPECT_EQ(KMessageParse::buildUser(account, small, sizeof small), -1);

    KGB28181Para gb;
    gb.sipUserPwd = QString::fromLatin1(secret);
    EXPECT_EQ(KMessageParse::buildGB28181(gb, small, sizeof small), -1);

    // The encryptor is shared by the whole process; it is put back afterwards so that later tests
    // do not run without one.
    const auto saved = KMessageParse::passwordEncryptor();
    KMessageParse::setPasswordEncryptor(nullptr);
    char buf[4096] = {};
    EXPECT_EQ(KMessageParse::buildNetwork2("", "", "", "admin", secret, KNetPara{}, buf, sizeof buf), -1);
    KMessageParse::setPasswordEncryptor(saved);

    // Had nothing been logged, the search for the password would pass without proving anything.
    EXPECT_FALSE(capture.all().isEmpty());
    EXPECT_FALSE(capture.contains(QLatin1String(secret)));
}

namespace
{

using camwire::LogLevel;
using camwire::LogRepeatLimiter;

// File and function are fixed, so test lines differ only in level, source line and text.
LogRepeatLimiter::Line lineOf(LogLevel level, int sourceLine, const char *text)
{
    return LogRepeatLimiter::Line{level, "src.cpp", sourceLine, "f", QString::fromLatin1(text)};
}

// Gives the texts that come out for one line going in: none when it is held back, two when a count
// is released ahead of it.
QStringList filtered(LogRepeatLimiter &limiter, const LogRepeatLimiter::Line &line, uint64_t now)
{
    std::vector<LogRepeatLimiter::Line> out;
    limiter.filter(line, now, out);
    QStringList texts;
    for (const auto &l : out)
        texts << l.message;
    return texts;
}

} // namespace

// Repeats of one warning or error line (same place, same text) within the
// interval are counted; the count comes out once the interval is over, at
// the next line, and the line is written again.
TEST(LogRepeatLimiter, RepeatsAreCountedAndReportedOncePerInterval)
{
    LogRepeatLimiter limiter(1000);
    const auto a = lineOf(LogLevel::Error, 10, "(x) bad from 198.18.0.2");
    const auto other = lineOf(LogLevel::Error, 10, "(x) bad from 198.18.0.3");
    const auto elsewhere = lineOf(LogLevel::Warning, 11, "(x) bad from 198.18.0.2");
    const auto info = lineOf(LogLevel::Info, 12, "(x) connect");
    EXPECT_EQ(filtered(limiter, a, 0), QStringList{a.message});
    EXPECT_EQ(filtered(limiter, a, 10), QStringList());
    // The interval runs from the line written at 0, so 999 is still inside it, and this is the
    // second repeat counted.
    EXPECT_EQ(filtered(limiter, a, 999), QStringList());
    // Another camera's line, the same text elsewhere, and lines below
    // Warning pass.
    EXPECT_EQ(filtered(limiter, other, 20), QStringList{other.message});
    EXPECT_EQ(filtered(limiter, elsewhere, 20), QStringList{elsewhere.message});
    EXPECT_EQ(filtered(limiter, info, 30), QStringList{info.message});
    EXPECT_EQ(filtered(limiter, info, 31), QStringList{info.message});
    // The first line after the interval carries the count of the one that
    // repeated; those that did not repeat end without a line.
    EXPECT_EQ(filtered(limiter, info, 1000),
              (QStringList{QStringLiteral("(x) bad from 198.18.0.2 [repeated 2 more times in 1 s, not logged]"),
                           info.message}));
    // Each line has its own interval: this one was written at 20, so 1001 is still within its
    // 1000.
    EXPECT_EQ(filtered(limiter, other, 1001), QStringList());
    // The interval begun at 0 was closed at 1000, so the line is written again and a new interval
    // starts at 1002.
    EXPECT_EQ(filtered(limiter, a, 1002), QStringList{a.message});
    EXPECT_EQ(filtered(limiter, a, 1003), QStringList());
    limiter.clear();
    // Clearing also drops the repeat held back at 1003: the line comes out at once and without a
    // count.
    EXPECT_EQ(filtered(limiter, a, 1004), QStringList{a.message});
}

// Through camwire's own log: a flood of one parse error reaches the logger
// once, and the count a minute later; the tap still sees every line.
TEST(CamwireLog, ParseErrorFloodIsWrittenOnce)
{
    // Static storage lets the lambda read the clock without a capture.
    static uint64_t clock = 5000;
    camwire::setLogClock([] { return clock; });
    LogCapture every;
    LogOutputCapture written;
    const char body[] = "{\"Video\":";
    KVideoEncPara video{};
    KAudioEncPara audio{};
    int stream = -1;
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(KMessageParse::parseCodecInfo(body, sizeof body - 1, video, audio, stream), -1);
    EXPECT_EQ(every.count(QStringLiteral("(kmsgps)throw 1")), 1000);
    EXPECT_EQ(written.lines(), QStringList{QStringLiteral("(kmsgps)throw 1")});
    // The clock moves from 5000 to 65000, a full 60 s after the first line. Of the 1000 lines one
    // was written, which leaves 999 for the count; the next failure releases that count and is
    // then written itself.
    clock += 60 * 1000;
    EXPECT_EQ(KMessageParse::parseCodecInfo(body, sizeof body - 1, video, audio, stream), -1);
    EXPECT_EQ(written.lines(),
              (QStringList{QStringLiteral("(kmsgps)throw 1"),
                           QStringLiteral("(kmsgps)throw 1 [repeated 999 more times in 60 s, not logged]"),
                           QStringLiteral("(kmsgps)throw 1")}));
    // The clock setting outlives this test, so the replacement is taken away again.
    camwire::setLogClock(nullptr);
}
