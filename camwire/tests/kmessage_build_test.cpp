/*
 * Checks the bodies that the KMessageParse build functions write for requests to a camera. The
 * golden table pairs a builder closure with the exact JSON it should write, and one loop runs it.
 * The other tests cover refusals: a buffer that is too small, an index outside its table, an
 * invalid time or a failed password encryption. A successful build returns the body length
 * including its terminator, and a refused one returns -1. The password encryptor is shared by the
 * whole process, so a test that replaces it must hold an EncryptorGuard.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <QTimeZone>

#include "kmessage_parse.h"

namespace
{

// One golden row. The closure binds the input record, so the test loop supplies just a buffer and
// its size.
struct Golden {
    const char *name;
    std::function<int(char *, int)> build;
    // Null when the text depends on the machine's time zone; the loop then checks only the
    // returned length.
    const char *json;
};

// Gives a valid OSD record that the refusal cases break one field at a time. Its indexes come out
// as "Left Top" for position 0, "Right Bottom" for 3, "YYYY/MM/DD" for date format 1 and "24" for
// time format 1. The text is copied without a bound, so it must fit KOSDPara::text with its
// terminator.
KOSDPara osdRecord(const char *text)
{
    KOSDPara p;
    p.enable = 1;
    p.timeEnable = 1;
    p.timePosition = 0;
    p.dateFormat = 1;
    p.timeFormat = 1;
    p.showWeek = 0;
    p.textEnable = 1;
    p.textPosition = 3;
    std::strcpy(p.text, text);
    p.lockDefault = 0;
    return p;
}

// Stands in for the real encryption with a predictable result. The cipher text carries the
// password's length, so "secret" becomes "enc(6)", which shows that the password reached the
// encryptor. The return value 100 has to count as success, because the "network2" row expects a
// finished body.
int fakeEncrypt(const char *password, char *cipher, char *key)
{
    std::snprintf(cipher, 64, "enc(%zu)", std::strlen(password));
    std::strcpy(key, "K123");
    return 100;
}

// Leaves both output buffers unwritten and returns 107, which buildNetwork2 has to treat as a
// failure.
int failingEncrypt(const char *, char *, char *)
{
    return 107;
}

// Builds a time in the machine's local zone. The playback bodies print the wall clock without a
// zone, so the expected texts hold wherever the tests run.
QDateTime at(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// Fills one record for each message and binds it into the rows. The records are locals that end
// with this function, so the closures capture them by value; a capture by reference would dangle
// once the table is returned.
std::vector<Golden> goldenTable()
{
    KNetPara net;
    net.mode = 3;
    net.dhcp = 0;
    net.ip = 0xC0A8010Au; // 192.168.1.10
    // Addresses are packed with the first octet in the highest byte, so 0xFFFFFF00 prints as
    // 255.255.255.0.
    net.netmask = 0xFFFFFF00u;
    net.gateway = 0xC0A80101u;
    net.dns = 0x08080808u;
    net.lockDefault = 1;

    KQwtPara qwt{1, 7, 0};
    KAudioPara audio{1, 80, 60, 0};
    // The 2 and the 5 come out as the default resolutions of the main and the sub format.
    KVideoPara video{2, 5, 1, 1};
    // The sub record has to yield a "SubFormat" object with NoSave 1, the main record a
    // "MainFormat" object with NoSave 0; a body names just the one stream it changes.
    KVideoQualityHigh qualitySub{1, 1, 15, 512};
    KVideoQualityHigh qualityMain{0, 0, 25, 4096};
    KImagePara image{1, 0, 1, 0};
    KLampPara lamp{2, 1, 0};
    KAccountPara account;
    std::strcpy(account.name, "admin");
    std::strcpy(account.password, "pw");
    KSystemPara system;
    // Language and time zone are table indexes, not values: 12 prints as "Turkish" and 27 as
    // "UTC+08:00".
    system.language = 12;
    system.timeZone = 27;
    // Differs from the plain system record only in the device model. The DeviceModel key is
    // expected in this body and absent from the other one.
    KSystemPara systemModel = system;
    std::strcpy(systemModel.deviceModel, "QC-200");
    KSystemMaintenance maintenance{1, 7, 3, 30, 0};

    KGB28181Para gb;
    gb.enable = 1;
    gb.sipLocalPort = 5060;
    gb.sipServerId = QStringLiteral("34020000002000000001");
    gb.sipServerDomain = QStringLiteral("3402000000");
    gb.sipServerAddr = QStringLiteral("10.0.0.1");
    gb.sipServerPort = 5060;
    gb.sipUserName = QStringLiteral("cam");
    gb.sipUserId = QStringLiteral("34020000001320000001");
    gb.sipUserPwd = QStringLiteral("12345678");
    // These two are sent as names: transStream 1 becomes "Sub" and transProtocol 0 becomes "TCP".
    gb.transStream = 1;
    gb.transProtocol = 0;
    gb.registerExpires = 3600;
    gb.registerInterval = 60;
    gb.heartbeatInterval = 30;
    gb.heartbeatTimeout = 3;
    gb.videoChn1Id = QStringLiteral("34020000001320000002");

    VodQueryDay day;
    day.beginTime = at(2024, 1, 5, 8, 30, 0);
    day.endTime = at(2024, 1, 5, 23, 59, 59);
    day.pageSize = 20;
    // With a page size of 0 the PageSize key is left out, rather than sent as 0.
    VodQueryDay dayNoPage = day;
    dayNoPage.pageSize = 0;
    // Year and month are joined into one number, 2024 * 100 + 5 = 202405. The leading 9 does not
    // appear in the body.
    VodQueryMonth month{9, 2024, 5};
    // The order is begin, end, seek. The three times differ, so swapped members would show up in
    // the body.
    VodStartPara start{at(2024, 1, 5, 8, 0, 0), at(2024, 1, 5, 9, 0, 0), at(2024, 1, 5, 8, 30, 0)};
    VodDownloadPara download{at(2024, 1, 5, 8, 0, 0), at(2024, 1, 5, 9, 0, 0)};

    using KMP = KMessageParse;
    return {
        {"network",
         [=](char *b, int n) { return KMP::buildNetwork("N1", "00:11:22:33:44:55", "SN1", "", "", net, b, n); },
         R"j({"NvrMac":"N1","MAC":"00:11:22:33:44:55","SerialNo":"SN1","DHCP":0,"Address":"192.168.1.10","Submask":"255.255.255.0","GateWay":"192.168.1.1","DNS":"8.8.8.8","LockDefault":true})j"},
        {"network2",
         [=](char *b, int n) {
             // Runs when the row is built, not when the table is made. The fake then stays set for
             // the rows after it, until the guard in GoldenBodies puts the old encryptor back.
             KMP::setPasswordEncryptor(&fakeEncrypt);
             return KMP::buildNetwork2("N1", "M", "SN1", "admin", "secret", net, b, n);
         },
         R"j({"NvrMac":"N1","MAC":"M","SerialNo":"SN1","Username":"admin","Password":"enc(6)","EncryptKey":"K123","DHCP":0,"IP":"192.168.1.10","Submask":"255.255.255.0","GateWay":"192.168.1.1","DNS":"8.8.8.8","LockDefault":true})j"},
        {"qwt", [=](char *b, int n) { return KMP::buildQwt(qwt, b, n); },
         R"j({"Enable":true,"IPAdaptive":7,"LockDefault":false})j"},
        {"audio", [=](char *b, int n) { return KMP::buildAudio(audio, b, n); },
         R"j({"Enable":true,"InputVolume":80,"OutputVolume":60,"LockDefault":false})j"},
        {"video", [=](char *b, int n) { return KMP::buildVideo(video, b, n); },
         R"j({"MainFormat":{"Video":{"Encoder":"H.265","DefaultResolution":2}},"SubFormat":{"Video":{"Encoder":"H.265","DefaultResolution":5}},"LockDefault":true})j"},
        {"quality sub", [=](char *b, int n) { return KMP::buildVideoQualityHigh(qualitySub, b, n); },
         R"j({"SubFormat":{"Video":{"Framerate":15,"Bitrate":512}},"NoSave":1})j"},
        {"quality main", [=](char *b, int n) { return KMP::buildVideoQualityHigh(qualityMain, b, n); },
         R"j({"MainFormat":{"Video":{"Framerate":25,"Bitrate":4096}},"NoSave":0})j"},
        {"osd utf8", [=](char *b, int n) { return KMP::buildOSD(osdRecord("ABC"), true, b, n); },
         R"j({"Enable":true,"TimeTitle":{"Enable":true,"Position":"Left Top","DateFormat":"YYYY/MM/DD","TimeFormat":"24","ShowWeek":false},"ChannelTitle":[{"Enable":true,"Position":"Right Bottom","Text":"ABC"}],"LockDefault":false})j"},
        {"osd gbk", [=](char *b, int n) { return KMP::buildOSD(osdRecord("ABC"), false, b, n); },
         R"j({"Enable":true,"TimeTitle":{"Enable":true,"Position":"Left Top","DateFormat":"YYYY/MM/DD","TimeFormat":"24","ShowWeek":false},"ChannelTitle":[{"Enable":true,"Position":"Right Bottom","Text":"ABC"}],"LockDefault":false})j"},
        {"image", [=](char *b, int n) { return KMP::buildImage(image, b, n); },
         R"j({"Mirror":false,"Flip":true,"VideoFormat":"NTSC","LockDefault":false})j"},
        {"lamp", [=](char *b, int n) { return KMP::buildLamp(lamp, b, n); },
         R"j({"LampType":2,"DayNightSwitch":1,"LockDefault":false})j"},
        {"user", [=](char *b, int n) { return KMP::buildUser(account, b, n); },
         R"j({"Name":"admin","Password":"pw","LockDefault":false})j"},
        {"system", [=](char *b, int n) { return KMP::buildSystem(system, b, n); },
         R"j({"Language":"Turkish","TimeZone":"UTC+08:00","LockDefault":false})j"},
        {"system model", [=](char *b, int n) { return KMP::buildSystem(systemModel, b, n); },
         R"j({"Language":"Turkish","TimeZone":"UTC+08:00","DeviceModel":"QC-200","LockDefault":false})j"},
        {"maintenance", [=](char *b, int n) { return KMP::buildSystemMaintenance(maintenance, b, n); },
         R"j({"AutoReboot":1,"AutoRebootDay":7,"AutoRebootHour":3,"AutoRebootMin":30,"LockDefault":false})j"},
        {"gb28181", [=](char *b, int n) { return KMP::buildGB28181(gb, b, n); },
         R"j({"Enable":true,"SipLocalPort":5060,"SipServerID":"34020000002000000001","SipServerDomain":"3402000000","SipServerAddr":"10.0.0.1","SipServerPort":5060,"SipUserID":"34020000001320000001","SipUserName":"cam","SipUserPwd":"12345678","RegisterExpires":3600,"RegisterInterval":60,"HeartbeatInterval":30,"HeartbeatTimeout":3,"TransProtocol":"TCP","TransStream":"Sub","VideoChn1ID":"34020000001320000002","LockDefault":false})j"},
        {"time",
         [=](char *b, int n) {
             // The moment is fixed at one hour ahead of UTC, but the body also carries the
             // machine's local time, so this row has no expected text.
             return KMP::buildTime(QDateTime(QDate(2024, 1, 5), QTime(8, 30, 0), QTimeZone(3600)), b, n);
         },
         nullptr},
        {"preset add", [](char *b, int n) { return KMP::buildPtz(16, 3, b, n); }, R"j({"ID":3,"Name":"test_002"})j"},
        {"preset delete", [](char *b, int n) { return KMP::buildPtz(17, 4, b, n); }, R"j({"ID":4})j"},
        {"preset call", [](char *b, int n) { return KMP::buildPtz(18, 5, b, n); }, R"j({"ID":5})j"},
        {"day query", [=](char *b, int n) { return KMP::buildVodQueryDay(day, b, n); },
         R"j({"QueryType":0,"BeginTime":"20240105T083000","EndTime":"20240105T235959","PageSize":20})j"},
        {"day query no page", [=](char *b, int n) { return KMP::buildVodQueryDay(dayNoPage, b, n); },
         R"j({"QueryType":0,"BeginTime":"20240105T083000","EndTime":"20240105T235959"})j"},
        {"month query", [=](char *b, int n) { return KMP::buildVodQueryMonth(month, b, n); },
         R"j({"QueryType":1,"Month":202405})j"},
        {"vod start", [=](char *b, int n) { return KMP::buildVodStart(start, b, n); },
         R"j({"Stream":0,"LensID":0,"BeginTime":"20240105T080000","EndTime":"20240105T090000","SeekTime":"20240105T083000"})j"},
        {"vod download", [=](char *b, int n) { return KMP::buildVodDownload(download, b, n); },
         R"j({"Stream":0,"LensID":0,"BeginTime":"20240105T080000","EndTime":"20240105T090000"})j"},
        {"vod seek", [](char *b, int n) { return KMP::buildVodSeek(at(2024, 1, 5, 8, 45, 0), b, n); },
         R"j({"SeekTime":"20240105T084500"})j"},
        {"vod speed", [](char *b, int n) { return KMP::buildVodSetSpeed(-2, b, n); }, R"j({"Speed":-2})j"},
    };
}

} // namespace

// Puts the default password encryptor back after a test that changed it.
class EncryptorGuard
{
  public:
    // Reads the encryptor in force at construction, so the guard must be declared before the test
    // sets another one.
    EncryptorGuard() : saved_(KMessageParse::passwordEncryptor()) {}
    // Runs as well when a failed ASSERT returns from the test early, so a fake encryptor can't
    // leak into later tests.
    ~EncryptorGuard() { KMessageParse::setPasswordEncryptor(saved_); }

  private:
    KMessageParse::PasswordEncryptor saved_;
};

// Runs the whole table and names the row in each failure. A row that doesn't build ends the test,
// since its buffer holds nothing to compare.
TEST(KMessageBuild, GoldenBodies)
{
    // Needed because the "network2" row installs fakeEncrypt.
    EncryptorGuard guard;
    for (const Golden &g : goldenTable()) {
        char buf[KMessageParse::kBodyBufferSize] = {};
        const int n = g.build(buf, sizeof buf);
        ASSERT_GT(n, 0) << g.name;
        // The length counts the terminator: {"ID":4} has 8 characters, so its build returns 9.
        EXPECT_EQ(n, static_cast<int>(std::strlen(buf)) + 1) << g.name;
        if (g.json) {
            EXPECT_STREQ(buf, g.json) << g.name;
        }
    }
}

// Compares the full time body by working out the expected local part with Qt in whatever zone the
// machine uses; the UTC part is fixed.
TEST(KMessageBuild, TimeBodyCarriesLocalAndUtcWallClock)
{
    const QDateTime moment(QDate(2024, 1, 5), QTime(8, 30, 0), Qt::UTC);
    char buf[4096] = {};
    ASSERT_GT(KMessageParse::buildTime(moment, buf, sizeof buf), 0);
    const std::string local = moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    EXPECT_EQ(std::string(buf), "{\"DateTime\":\"" + local + "\",\"UTCDateTime\":\"2024-01-05 08:30:00\"}");
    // This overload is given no moment, so there is no text to compare and only its success is
    // checked.
    EXPECT_GT(KMessageParse::buildTime(buf, sizeof buf), 0);
}

// Commands 16, 17 and 18 have bodies, as the golden table shows. Their neighbours 15 and 19 and
// some values further off must return 0, which means there is no body, as distinct from -1 for a
// failure.
TEST(KMessageBuild, PtzWithoutBodyBuildsNothing)
{
    char buf[64] = {};
    for (int command : {0, 1, 15, 19, 20, -1}) {
        EXPECT_EQ(KMessageParse::buildPtz(command, 3, buf, sizeof buf), 0) << command;
        EXPECT_EQ(buf[0], '\0');
    }
}

// Finds the exact size limit. The JSON has 52 characters, so 53 bytes are enough and 52 are
// refused.
TEST(KMessageBuild, BodyThatDoesNotFitIsRefusedAndBufferUntouched)
{
    KAccountPara account;
    std::strcpy(account.name, "admin");
    std::strcpy(account.password, "pw");
    const char *json = R"j({"Name":"admin","Password":"pw","LockDefault":false})j";
    const int exact = static_cast<int>(std::strlen(json)) + 1;

    // The filler makes a partial write visible: after the refusal not one byte may have changed.
    std::vector<char> buf(exact, '#');
    EXPECT_EQ(KMessageParse::buildUser(account, buf.data(), exact - 1), -1);
    for (char c : buf)
        EXPECT_EQ(c, '#');
    EXPECT_EQ(KMessageParse::buildUser(account, buf.data(), exact), exact);
    EXPECT_STREQ(buf.data(), json);
    // A null buffer is refused whatever size is claimed for it, and so is a size of 0 with a real
    // buffer.
    EXPECT_EQ(KMessageParse::buildUser(account, nullptr, 4096), -1);
    EXPECT_EQ(KMessageParse::buildUser(account, buf.data(), 0), -1);
}

// The domain of 5000 characters has to be longer than kBodyBufferSize on its own. If that constant
// grows past it, lengthen the text too, or the build will fit.
TEST(KMessageBuild, LongGb28181TextsOverflowTheBodyBuffer)
{
    KGB28181Para gb;
    gb.sipServerDomain = QString(5000, QLatin1Char('d'));
    char buf[KMessageParse::kBodyBufferSize] = {};
    EXPECT_EQ(KMessageParse::buildGB28181(gb, buf, sizeof buf), -1);
    EXPECT_EQ(buf[0], '\0');
}

// Each case puts one index outside its table and leaves the rest of the record valid, so the
// refusal can only come from that index.
TEST(KMessageBuild, TableIndexesOutsideTheTablesAreRefused)
{
    char buf[4096] = {};
    struct Case {
        const char *name;
        std::function<int()> build;
    };
    // The closures write to buf by reference, and the loop reads it after each call, so both must
    // stay within this scope.
    const std::vector<Case> cases = {
        {"time position",
         [&] {
             auto p = osdRecord("x");
             // Position 3 is accepted in osdRecord, so 4 is the first value above it.
             p.timePosition = 4;
             return KMessageParse::buildOSD(p, true, buf, 4096);
         }},
        {"text position",
         [&] {
             auto p = osdRecord("x");
             p.textPosition = -1;
             return KMessageParse::buildOSD(p, true, buf, 4096);
         }},
        {"date format",
         [&] {
             auto p = osdRecord("x");
             p.dateFormat = 6;
             return KMessageParse::buildOSD(p, true, buf, 4096);
         }},
        {"time format",
         [&] {
             auto p = osdRecord("x");
             p.timeFormat = 2;
             return KMessageParse::buildOSD(p, true, buf, 4096);
         }},
        {"language",
         [&] {
             KSystemPara s;
             s.language = 14;
             return KMessageParse::buildSystem(s, buf, 4096);
         }},
        {"time zone",
         [&] {
             KSystemPara s;
             s.timeZone = 34;
             return KMessageParse::buildSystem(s, buf, 4096);
         }},
        {"negative time zone",
         [&] {
             KSystemPara s;
             s.timeZone = -1;
             return KMessageParse::buildSystem(s, buf, 4096);
         }},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.build(), -1) << c.name;
        EXPECT_EQ(buf[0], '\0') << c.name;
    }
    // 13 and 33 are the last accepted indexes, one below the refused 14 and 34. This build comes
    // after the loop because it fills buf, which the loop expects to be empty.
    KSystemPara last;
    last.language = 13;
    last.timeZone = 33;
    ASSERT_GT(KMessageParse::buildSystem(last, buf, 4096), 0);
    EXPECT_STREQ(buf, R"j({"Language":"","TimeZone":"UTC+13:00","LockDefault":false})j");
}

// Fills both fields to the last byte, leaving no room for a terminator. The builder must stop at
// the field's width instead of running on into the next member.
TEST(KMessageBuild, TextFieldWithoutTerminatorIsReadToItsWidth)
{
    KAccountPara account;
    std::memset(account.name, 'n', sizeof account.name);
    std::memset(account.password, 'p', sizeof account.password);
    char buf[4096] = {};
    ASSERT_GT(KMessageParse::buildUser(account, buf, sizeof buf), 0);
    // The literal 32 and 40 also pin the widths of the two fields, so changing either array's size
    // breaks this test.
    const std::string expected = "{\"Name\":\"" + std::string(32, 'n') + "\",\"Password\":\"" + std::string(40, 'p') +
                                 "\",\"LockDefault\":false}";
    EXPECT_EQ(std::string(buf), expected);
}

// Builds the same UTF-8 record twice, once converted to GBK and once passed through as it is.
TEST(KMessageBuild, OsdTextInGbk)
{
    // U+4E2D (zhong) is D6 D0 in GBK.
    const KOSDPara p = osdRecord("\xE4\xB8\xAD");
    char buf[4096] = {};
    ASSERT_GT(KMessageParse::buildOSD(p, false, buf, sizeof buf), 0);
    const QByteArray gbk = KMessageParse::toGbk(QByteArray("\xE4\xB8\xAD"));
    // The conversion may give nothing on a system without the codec. The build still succeeds
    // then, with an empty Text, so both outcomes are accepted.
    if (gbk.isEmpty()) {
        EXPECT_NE(std::strstr(buf, "\"Text\":\"\""), nullptr);
    } else {
        EXPECT_EQ(gbk, QByteArray("\xD6\xD0"));
        EXPECT_NE(std::strstr(buf, "\"Text\":\"\xD6\xD0\""), nullptr);
    }
    // Reuses buf: the new body starts at its beginning and ends with a terminator, so the search
    // can't find the GBK text from before.
    ASSERT_GT(KMessageParse::buildOSD(p, true, buf, sizeof buf), 0);
    EXPECT_NE(std::strstr(buf, "\"Text\":\"\xE4\xB8\xAD\""), nullptr);
}

// Covers an encryptor that reports failure and one that isn't set at all. Both must fail the build
// and leave the buffer empty, so that no body goes out without its encrypted password.
TEST(KMessageBuild, FailedPasswordEncryptionFailsTheBuild)
{
    EncryptorGuard guard;
    char buf[4096] = {};
    KMessageParse::setPasswordEncryptor(&failingEncrypt);
    EXPECT_EQ(KMessageParse::buildNetwork2("", "", "", "admin", "pw", KNetPara{}, buf, sizeof buf), -1);
    KMessageParse::setPasswordEncryptor(nullptr);
    EXPECT_EQ(KMessageParse::buildNetwork2("", "", "", "admin", "pw", KNetPara{}, buf, sizeof buf), -1);
    EXPECT_EQ(buf[0], '\0');
}

TEST(KMessageBuild, InvalidTimesAreRefused)
{
    char buf[4096] = {};
    EXPECT_EQ(KMessageParse::buildVodSeek(QDateTime(), buf, sizeof buf), -1);
    // Its times are left unset. A default QDateTime is invalid, so there is nothing to print.
    VodStartPara start;
    EXPECT_EQ(KMessageParse::buildVodStart(start, buf, sizeof buf), -1);
    EXPECT_EQ(buf[0], '\0');
}

#ifdef CAMWIRE_HAVE_LIBMERC
// Uses the encryptor in force at the start, so it depends on earlier tests having restored it. The
// cipher text isn't known here; the test asks for the key's presence and for the plain password's
// absence.
TEST(KMessageBuild, MercNetworkBodyWithTheLibrarysEncryption)
{
    char buf[4096] = {};
    KNetPara net;
    net.ip = 0xC6120002u;
    ASSERT_GT(KMessageParse::buildNetwork2("N", "M", "S", "admin", "secret", net, buf, sizeof buf), 0);
    const std::string body(buf);
    EXPECT_NE(body.find("\"Username\":\"admin\""), std::string::npos);
    EXPECT_NE(body.find("\"EncryptKey\":\""), std::string::npos);
    EXPECT_EQ(body.find("secret"), std::string::npos);
    EXPECT_NE(body.find("\"IP\":\"198.18.0.2\""), std::string::npos);
}
#endif
