/*
 * Feeds reply bodies to the KMessageParse parsers and checks the return value, the filled record
 * and, through LogCapture, the number logged for the step that failed. Bodies are passed as a
 * pointer and a length, and parsers may not read past that length. Many tables also check the
 * record after a failure, which pins the order in which keys are read, because values stored
 * before the failing step remain. The time tests change the TZ variable of the process and rely on
 * small scope objects to put it back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "kmessage_parse.h"
#include "log_capture.h"

namespace
{

// The keys a search reply can't do without, lacking the outer braces so that reply() can append
// more. No value contains a comma or a brace, which the key removal in FailureCodes relies on.
const std::string kRequired =
    R"("DeviceType":"IPC","SerialNo":"SN0001","CloudID":"C1","DeviceModel":"QC-100","DeviceName":"cam",)"
    R"("DHCP":1,"Address":"198.18.0.2","Submask":"255.255.255.0","GateWay":"198.18.0.1","DNS":"198.18.0.1",)"
    R"("MAC":"00:11:22:33:44:55","SoftwareVersion":"V1.12.55")";

// Makes a complete JSON object; extra holds further members without a leading comma.
std::string reply(const std::string &extra = "")
{
    return "{" + kRequired + (extra.empty() ? "" : "," + extra) + "}";
}

// Returns the parser's own result. For an empty text the length is 0 and the data pointer may be
// null.
int parseSearch(const std::string &text, KDevSrchUserData &d)
{
    // Hand the parser a copy without a terminator in reach: it must stop at
    // the length.
    std::vector<char> body(text.begin(), text.end());
    return KMessageParse::parseLanSearchData(body.data(), static_cast<int>(body.size()), d);
}

} // namespace

// Pins what a record holds when the reply has just the required keys.
TEST(ParseLanSearch, RequiredKeysOnlyGiveTheDefaults)
{
    KDevSrchUserData d;
    ASSERT_EQ(parseSearch(reply(), d), 0);
    // The text "IPC" is turned into this number; "NVR" gives 0xA0000002.
    EXPECT_EQ(d.DeviceType, 0xA0000001u);
    EXPECT_STREQ(d.SerialNo, "SN0001");
    EXPECT_STREQ(d.SoftwareVersion, "V1.12.55");
    EXPECT_EQ(d.DHCP, 1);
    EXPECT_EQ(d.LensCount, 1);
    // In these three fields -1 marks a value the device didn't report, which keeps it apart from a
    // reported 0.
    EXPECT_EQ(d.QWTEnable, -1);
    EXPECT_EQ(d.LampType, -1);
    EXPECT_EQ(d.DayNightSwitch, -1);
    EXPECT_EQ(d.RTSPPort, 554);
    EXPECT_EQ(d.HTTPPort, 80);
    EXPECT_EQ(d.StreamCount, 2);
    EXPECT_EQ(d.StreamNumPerChannel, 2);
    EXPECT_EQ(d.ChannelNum, 1);
    EXPECT_EQ(d.MERPVersion, 65537);
    // Without a Status key this is 1, whereas a Status of 0 clears it, as OptionalKeys checks.
    EXPECT_EQ(d.factoryTestMode, 1);
    EXPECT_EQ(d.upgrading, 0);
    EXPECT_EQ(d.NetType, 0);
    // Has no key in the reply; the parser stamps it itself.
    EXPECT_GT(d.seenTick, 0u);
}

// Adds one group of optional members at a time to a valid reply and checks only the fields they
// affect.
TEST(ParseLanSearch, OptionalKeys)
{
    struct Case {
        const char *extra;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*check)(const KDevSrchUserData &);
    };
    // The first rows derive ChannelNum as streams divided by streams per channel: 4 / 2 = 2. 1 / 2
    // would give 0 and is raised to 1, a divisor of 0 also gives 1, and an explicit ChannelNum of
    // 3 wins over the division. In the same way NetType follows the interface name, "wlan0" giving
    // 2, unless the reply has its own NetType.
    const std::vector<Case> cases = {
        {R"("StreamCount":4,"StreamNumPerChannel":2)", [](const KDevSrchUserData &d) { EXPECT_EQ(d.ChannelNum, 2); }},
        {R"("StreamCount":1,"StreamNumPerChannel":2)", [](const KDevSrchUserData &d) { EXPECT_EQ(d.ChannelNum, 1); }},
        {R"("StreamCount":4,"StreamNumPerChannel":0)", [](const KDevSrchUserData &d) { EXPECT_EQ(d.ChannelNum, 1); }},
        {R"("StreamCount":4,"ChannelNum":3)", [](const KDevSrchUserData &d) { EXPECT_EQ(d.ChannelNum, 3); }},
        {R"("Status":41)",
         [](const KDevSrchUserData &d) {
             // Status is a set of bits. 41 is 32 + 8 + 1, and the three flags checked here come
             // out set. In a later row Status 4 sets P2PEnable even though the reply's own
             // P2PEnable key says 0.
             EXPECT_EQ(d.QWTEnable, 1);
             EXPECT_EQ(d.factoryTestMode, 1);
             EXPECT_EQ(d.upgrading, 1);
         }},
        {R"("Status":0)",
         [](const KDevSrchUserData &d) {
             EXPECT_EQ(d.upgrading, 0);
             EXPECT_EQ(d.factoryTestMode, 0);
         }},
        {R"("Status":4,"P2PEnable":0)", [](const KDevSrchUserData &d) { EXPECT_EQ(d.P2PEnable, 1); }},
        {R"("NetInterface":"wlan0")", [](const KDevSrchUserData &d) { EXPECT_EQ(d.NetType, 2); }},
        {R"("NetInterface":"usb0","NetType":1)", [](const KDevSrchUserData &d) { EXPECT_EQ(d.NetType, 1); }},
        {R"("NetInterface":"ETH0")", [](const KDevSrchUserData &d) { EXPECT_EQ(d.NetType, 0); }},
        {R"("NetTypeSet":6,"EthSupport":1)",
         [](const KDevSrchUserData &d) {
             // EthSupport comes from its own key, while 6, which is 4 + 2, switches on the other
             // two.
             EXPECT_EQ(d.EthSupport, 1);
             EXPECT_EQ(d.WifiSupport, 1);
             EXPECT_EQ(d.CellularSupport, 1);
         }},
        {R"("NetProtocolSet":144,"P2PType":3,"MERPVersion":65538)",
         [](const KDevSrchUserData &d) {
             EXPECT_EQ(d.NetProtocolSet, 144);
             EXPECT_EQ(d.P2PType, 3);
             EXPECT_EQ(d.MERPVersion, 65538);
         }},
        {R"("DeviceRunTime":123456789012)",
         [](const KDevSrchUserData &d) { EXPECT_EQ(d.DeviceRunTime, 123456789012u); }},
        {R"("DeviceRunTime":-5)", [](const KDevSrchUserData &d) { EXPECT_EQ(d.DeviceRunTime, 0u); }},
        {R"("DeviceRunTime":1e300)", [](const KDevSrchUserData &d) { EXPECT_EQ(d.DeviceRunTime, UINT64_MAX); }},
        {R"("RTSPPort":"554x","HTTPPort":true)",
         [](const KDevSrchUserData &d) {
             // A key that is present with an unusable value gives 0, not the default of 554 or 80
             // that applies when the key is missing. Numbers out of range are clamped instead: a
             // run time of -5 becomes 0, and 1e300 becomes the largest 64-bit value.
             EXPECT_EQ(d.RTSPPort, 0);
             EXPECT_EQ(d.HTTPPort, 0);
         }},
        {R"("LensCount":1e12)", [](const KDevSrchUserData &d) { EXPECT_EQ(d.LensCount, INT32_MAX); }},
        {R"("P2PQRCode":"http://qr","P2PPID":12)",
         [](const KDevSrchUserData &d) {
             EXPECT_STREQ(d.P2PQRCode, "http://qr");
             // A number where text is expected leaves the field empty and doesn't fail the reply.
             EXPECT_STREQ(d.P2PPID, "");
         }},
        {R"("DeviceModel2":"QC-100B")", [](const KDevSrchUserData &d) { EXPECT_STREQ(d.DeviceModel2, "QC-100B"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extra);
        // A fresh record for each case, so a value from the row before can't satisfy a check.
        KDevSrchUserData d;
        ASSERT_EQ(parseSearch(reply(c.extra), d), 0);
        c.check(d);
    }
}

// The replacements have the same length as the names they cover, 10 and 8 characters, so the rest
// of the reply stays intact.
TEST(ParseLanSearch, KeysAreFoundWithoutRegardToCase)
{
    std::string text = reply();
    text.replace(text.find("DeviceType"), 10, "devicetype");
    text.replace(text.find("SerialNo"), 8, "SERIALNO");
    KDevSrchUserData d;
    ASSERT_EQ(parseSearch(text, d), 0);
    EXPECT_STREQ(d.SerialNo, "SN0001");
}

// A 40-character value keeps its first 31 characters and a terminator, and the reply still counts
// as valid.
TEST(ParseLanSearch, LongTextsAreCut)
{
    KDevSrchUserData d;
    ASSERT_EQ(parseSearch(reply(R"("P2PPID":"0123456789012345678901234567890123456789")"), d), 0);
    EXPECT_EQ(std::strlen(d.P2PPID), 31u);
}

// The parser logs a number for the step at which it gave up. Removing one required key at a time
// shows which number belongs to which key.
TEST(ParseLanSearch, FailureCodes)
{
    struct Case {
        std::string text;
        int code;
    };
    // Takes one member out of a valid reply and leaves valid JSON. It cuts from the key's opening
    // quote through the comma after the value; the last member has no such comma, so the one
    // before it goes instead.
    const auto without = [](const char *key) {
        std::string text = reply();
        // The search includes both quotes, so a name can't match inside a longer one.
        const std::size_t at = text.find(std::string("\"") + key + "\"");
        // The value ends at the first comma or closing brace after the colon. The colons inside
        // the MAC address do no harm, since the search starts at the first one.
        const std::size_t end = text.find_first_of(",}", text.find(':', at));
        if (text[end] == ',')
            text.erase(at, end - at + 1);
        else
            text.erase(at - 1, end - at + 1); // the last key: drop the comma before it
        return text;
    };
    // Key names ignore case, but this value does not: "ipc" is refused with code 10.
    std::string lowerIpc = reply();
    lowerIpc.replace(lowerIpc.find("\"IPC\""), 5, "\"ipc\"");
    std::string nvr = reply();
    nvr.replace(nvr.find("\"IPC\""), 5, "\"NVR\"");
    // Text that is no JSON gives 1. An array is valid JSON without a DeviceType, so it fails with
    // 5, as a missing key does. Code 0 marks the one reply that must succeed.
    const std::vector<Case> cases = {
        {"not json", 1},
        {"", 1},
        {R"({"DeviceType":"IPC")", 1},
        {lowerIpc, 10},
        {without("DeviceType"), 5},
        {without("SerialNo"), 15},
        {without("CloudID"), 20},
        {without("DeviceModel"), 25},
        {without("DeviceName"), 30},
        {without("DHCP"), 35},
        {without("Address"), 40},
        {without("Submask"), 45},
        {without("GateWay"), 50},
        {without("DNS"), 55},
        {without("MAC"), 60},
        {without("SoftwareVersion"), 70},
        {nvr, 0},
        {"[1,2,3]", 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Must exist before the parse, and is made anew for each case so that it holds only this
        // case's messages.
        LogCapture capture;
        KDevSrchUserData d;
        const int result = parseSearch(c.text, d);
        if (c.code == 0) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(d.DeviceType, 0xA0000002u);
            continue;
        }
        EXPECT_EQ(result, -1);
        // The search parser logs a space before "throw"; the other parsers checked here don't.
        EXPECT_TRUE(capture.contains(QStringLiteral("(kmsgps) throw %1").arg(c.code)))
            << capture.joined().toStdString();
    }
}

// Cuts a valid reply after 1 byte, in the middle and just before the closing brace. Each piece is
// copied into a vector of exactly its size, so nothing after the cut can complete it.
TEST(ParseLanSearch, BodyIsReadOnlyUpToItsLength)
{
    const std::string full = reply();
    // The same reply cut anywhere inside is no JSON; never read past the cut.
    for (std::size_t cut : {std::size_t{1}, full.size() / 2, full.size() - 1}) {
        std::vector<char> body(full.begin(), full.begin() + static_cast<long>(cut));
        KDevSrchUserData d;
        EXPECT_EQ(KMessageParse::parseLanSearchData(body.data(), static_cast<int>(body.size()), d), -1) << cut;
    }
    // A length that counts a terminator is fine.
    std::string withNul = full;
    // Makes the length one more than the JSON text; the trailing zero byte must be tolerated.
    withNul.push_back('\0');
    KDevSrchUserData d;
    EXPECT_EQ(KMessageParse::parseLanSearchData(withNul.data(), static_cast<int>(withNul.size()), d), 0);
    // A null body, a length of 0 and a negative length are all refused.
    EXPECT_EQ(KMessageParse::parseLanSearchData(nullptr, 10, d), -1);
    EXPECT_EQ(KMessageParse::parseLanSearchData(full.data(), 0, d), -1);
    EXPECT_EQ(KMessageParse::parseLanSearchData(full.data(), -4, d), -1);
}

// Bytes that aren't valid UTF-8 pass through unchanged, neither replaced nor a reason to refuse
// the reply.
TEST(ParseLanSearch, NonUtf8TextIsCopiedAsBytes)
{
    KDevSrchUserData d;
    ASSERT_EQ(parseSearch(reply("\"P2PPID\":\"\xff\xfe\x80\""), d), 0);
    EXPECT_STREQ(d.P2PPID, "\xff\xfe\x80");
    // Ends inside the string, right after the odd byte, so the search for the closing quote must
    // stop at the length.
    std::string broken = "{\"DeviceType\":\"\xff";
    EXPECT_EQ(parseSearch(broken, d), -1);
}

TEST(ParseCodecInfo, EncodeNotification)
{
    // The expected fields follow the order in which they are read. In a failing row, the values
    // after the failing step stay at their defaults.
    struct Case {
        const char *text;
        int result;
        int stream;
        int videoCodec, width, height, audioCodec, rate, bits, channels;
    };
    // The stream is the first digit of a two-digit text: "12" gives 1 and "21" gives 2. "1", "ab"
    // and "01" give -1, yet the parse succeeds. H.264 and H.265 become 1 and 2; G711U and PCM
    // become 34 and 35. A resolution needs two positive numbers in int range with "*" between
    // them. In the last row SampleRate is stored as 16000 before the missing BitWidth fails the
    // parse.
    const std::vector<Case> cases = {
        {R"({"Stream":"12","Video":{"Encoder":"H.265","Resolution":"1920*1080"},"AudioEnable":1,)"
         R"("Audio":{"Encoder":"G711U","SampleRate":8000,"BitWidth":16,"ChannelCount":2}})",
         0, 1, 2, 1920, 1080, 34, 8000, 16, 2},
        {R"({"Stream":"21","Video":{"Encoder":"H.264","Resolution":"640*360"},"AudioEnable":0})", 0, 2, 1, 640, 360, 0,
         0, 0, 1},
        {R"({"Stream":"1","Video":{"Encoder":"H.264","Resolution":"640*360"},"AudioEnable":0})", 0, -1, 1, 640, 360, 0,
         0, 0, 1},
        {R"({"Stream":"ab","Video":{"Encoder":"H.264","Resolution":"640*360"},"AudioEnable":0})", 0, -1, 1, 640, 360, 0,
         0, 0, 1},
        {R"({"Stream":"01","Video":{"Encoder":"H.264","Resolution":"640*360"},"AudioEnable":0})", 0, -1, 1, 640, 360, 0,
         0, 0, 1},
        {R"({"Stream":"12"})", -1, 1, 0, 0, 0, 0, 0, 0, 1},
        {R"({"Video":{"Encoder":"MJPEG","Resolution":"640*360"}})", -1, -1, 0, 0, 0, 0, 0, 0, 1},
        {R"({"Video":{"Encoder":"H.264","Resolution":"640x360"}})", -1, -1, 1, 0, 0, 0, 0, 0, 1},
        {R"({"Video":{"Encoder":"H.264","Resolution":"0*360"}})", -1, -1, 1, 0, 0, 0, 0, 0, 1},
        {R"({"Video":{"Encoder":"H.264","Resolution":"99999999999*360"}})", -1, -1, 1, 0, 0, 0, 0, 0, 1},
        // White space before either number is read as "%d" reads it.
        {R"({"Video":{"Encoder":"H.264","Resolution":"\t640* 360"},"AudioEnable":0})", 0, -1, 1, 640, 360, 0, 0, 0, 1},
        {R"({"Video":{"Encoder":"H.264","Resolution":"640 *360"}})", -1, -1, 1, 0, 0, 0, 0, 0, 1},
        {R"({"Video":{"Encoder":"H.264","Resolution":"640*360"},"AudioEnable":1,"Audio":{"Encoder":"AAC"}})", -1, -1, 1,
         640, 360, 0, 0, 0, 1},
        {R"({"Video":{"Encoder":"H.264","Resolution":"640*360"},"AudioEnable":1,"Audio":{"Encoder":"PCM","SampleRate":16000}})",
         -1, -1, 1, 640, 360, 35, 16000, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        KVideoEncPara v;
        KAudioEncPara a;
        // A value no row expects, so a -1 shows that the parser wrote the stream itself, even when
        // the Stream key is missing or the parse fails.
        int stream = 77;
        EXPECT_EQ(KMessageParse::parseCodecInfo(c.text, static_cast<int>(std::strlen(c.text)), v, a, stream), c.result);
        EXPECT_EQ(stream, c.stream);
        EXPECT_EQ(v.codec, c.videoCodec);
        EXPECT_EQ(v.width, c.width);
        EXPECT_EQ(v.height, c.height);
        EXPECT_EQ(a.codec, c.audioCodec);
        EXPECT_EQ(a.sampleRate, c.rate);
        EXPECT_EQ(a.bitWidth, c.bits);
        EXPECT_EQ(a.channelCount, c.channels);
    }
}

// The overloads that take one record read only their own half of the reply. The same body
// therefore fails in two ways: at the missing BitWidth for audio, with number 7, and at the
// missing Video object for video, with number 2.
TEST(ParseCodecInfo, SingleRecordForms)
{
    LogCapture capture;
    const char *audioOnly = R"({"AudioEnable":1,"Audio":{"Encoder":"G711A","SampleRate":8000}})";
    KAudioEncPara a;
    EXPECT_EQ(KMessageParse::parseCodecInfo(audioOnly, static_cast<int>(std::strlen(audioOnly)), a), -1);
    EXPECT_TRUE(capture.contains(QStringLiteral("(kmsgps)throw 7")));
    // The codec was read before the failing step, so it remains.
    EXPECT_EQ(a.codec, 33);
    KVideoEncPara v;
    EXPECT_EQ(KMessageParse::parseCodecInfo(audioOnly, static_cast<int>(std::strlen(audioOnly)), v), -1);
    EXPECT_TRUE(capture.contains(QStringLiteral("(kmsgps)throw 2")));
}

// Here the picture size comes as separate numbers, where the encode notification has a single
// Resolution text.
TEST(ParseSdp, LiveAndPlaybackDescriptions)
{
    const char *live =
        R"({"VideoEnable":1,"Video":{"Encoder":"H.264","Width":1280,"Height":720},)"
        R"("AudioEnable":1,"Audio":{"Encoder":"G711A","SampleRate":8000,"BitWidth":16,"ChannelCount":1}})";
    KVideoEncPara v;
    KAudioEncPara a;
    ASSERT_EQ(KMessageParse::parseLiveSdp(live, static_cast<int>(std::strlen(live)), v, a), 0);
    EXPECT_EQ(v.width, 1280);
    EXPECT_EQ(a.codec, 33);
    // Complete except for ChannelCount, which must be present once audio is enabled. VideoEnable 0
    // means that no Video object is needed.
    const char *noChannels =
        R"({"VideoEnable":0,"AudioEnable":1,"Audio":{"Encoder":"PCM","SampleRate":8000,"BitWidth":16}})";
    LogCapture capture;
    EXPECT_EQ(KMessageParse::parseLiveSdp(noChannels, static_cast<int>(std::strlen(noChannels)), v, a), -1);
    EXPECT_TRUE(capture.contains(QStringLiteral("(kmsgps)throw 25")));

    struct Case {
        const char *text;
        int result;
        int width, height;
    };
    // The first row has a Width of 0 and takes its size from Resolution, 704 by 576; the second
    // has no Resolution to fall back on and is refused. The last two lack parts that the
    // description needs.
    const std::vector<Case> vod = {
        {R"({"Channel":0,"FileID":7,"VideoEnable":1,"AudioEnable":0,"Video":{"Encoder":"H.265","Width":0,"Resolution":"704*576"}})",
         0, 704, 576},
        {R"({"Channel":0,"VideoEnable":1,"AudioEnable":0,"Video":{"Encoder":"H.265","Width":0}})", -1, 0, 0},
        {R"({"Channel":0,"VideoEnable":1,"AudioEnable":1,"Audio":{"Encoder":"PCM"}})", -1, 0, 0},
        {R"({"VideoEnable":1})", -1, 0, 0},
    };
    for (const Case &c : vod) {
        SCOPED_TRACE(c.text);
        // Fresh for each row, since the failing rows expect a width and height of 0.
        VodSdp sdp;
        EXPECT_EQ(KMessageParse::parseVodSdp(c.text, static_cast<int>(std::strlen(c.text)), sdp), c.result);
        EXPECT_EQ(sdp.video.width, c.width);
        EXPECT_EQ(sdp.video.height, c.height);
    }
}

// Presets the records with recognisable values before parsing, to tell a field that was written
// from one that was left alone.
TEST(ParseSmallAnswers, SignalsAlarmsWifiStorage)
{
    const auto len = [](const char *t) { return static_cast<int>(std::strlen(t)); };
    K4GSignal s;
    // Signal level 5 succeeds without touching this field, so the 123 must survive. Level 2 is
    // stored as -86.
    s.signal = 123;
    const char *level5 = R"({"Signal":5,"Noise":-90})";
    EXPECT_EQ(KMessageParse::parse4gSignal(level5, len(level5), s), 0);
    EXPECT_EQ(s.signal, 123);
    EXPECT_EQ(s.noise, -90);
    const char *level2 = R"({"Signal":2,"Noise":1})";
    EXPECT_EQ(KMessageParse::parse4gSignal(level2, len(level2), s), 0);
    EXPECT_EQ(s.signal, -86);
    const char *level0 = R"({"signal":0})";
    // The missing Noise fails the parse, but the level, found under a lower-case key, has already
    // been stored as -10000.
    EXPECT_EQ(KMessageParse::parse4gSignal(level0, len(level0), s), -1);
    EXPECT_EQ(s.signal, -10000);

    struct AlarmCase {
        const char *text;
        int result, type, status;
    };
    // A Type may be text or a number: "HumanDetect" gives 2 and 10 gives 3, while an unknown text
    // or number gives -1 and still succeeds. A boolean Type leaves the field alone. A Status given
    // as text is refused, although Type has been stored by then.
    const std::vector<AlarmCase> alarms = {
        {R"({"Type":"HumanDetect","Status":1})", 0, 2, 1},
        {R"({"Type":"Other","Status":0})", 0, -1, 0},
        {R"({"Type":10,"Status":1})", 0, 3, 1},
        {R"({"Type":7,"Status":1})", 0, -1, 1},
        {R"({"Type":true,"Status":1})", 0, 55, 1},
        {R"({"Type":1,"Status":"1"})", -1, 1, 9},
        {R"({"Status":1})", -1, 55, 9},
    };
    for (const AlarmCase &c : alarms) {
        KIPCAlarm a;
        // 55 and 9 appear in no input, so finding them afterwards means that the parser didn't
        // write the field.
        a.type = 55;
        a.status = 9;
        EXPECT_EQ(KMessageParse::parseAlarm(c.text, len(c.text), a), c.result) << c.text;
        EXPECT_EQ(a.type, c.type) << c.text;
        EXPECT_EQ(a.status, c.status) << c.text;
    }

    KWifiData w;
    const char *wifi = R"({"Quality":70,"Signal":-50})";
    LogCapture capture;
    EXPECT_EQ(KMessageParse::parseWifiData(wifi, len(wifi), w), -1);
    EXPECT_TRUE(capture.contains(QStringLiteral("(kmsgps)throw 4")));
    // Stored before the step that failed with number 4.
    EXPECT_EQ(w.signal, -50);

    struct DiskCase {
        const char *text;
        int status;
    };
    // The disk parser returns 0 for each of these bodies, even for text that is no JSON, so the
    // outcome shows only in the status. A total space of 0 gives 2, a missing or empty disk list
    // gives 0, and a disk without a Status keeps the old value.
    const std::vector<DiskCase> disks = {
        {R"({"Disk":[{"TotalSpace":0}]})", 2},
        {R"({"Disk":[]})", 0},
        {"garbage", 0},
        {R"({"Disk":{}})", 0},
        {R"({"Disk":[{"TotalSpace":10,"Status":5}]})", 5},
        {R"({"Disk":[{"TotalSpace":10}]})", 9},
    };
    for (const DiskCase &c : disks) {
        KStorageDisk d;
        d.status = 9;
        EXPECT_EQ(KMessageParse::parseStorageDisk(c.text, len(c.text), d), 0) << c.text;
        EXPECT_EQ(d.status, c.status) << c.text;
    }
}

// Device time is read as UTC, while the playback lists are read as local time.
TEST(ParseTimes, DeviceTimeAndPlaybackLists)
{
    const auto len = [](const char *t) { return static_cast<int>(std::strlen(t)); };
    QDateTime t;
    const char *time = R"({"UTCDateTime":"2024-01-05 08:30:00"})";
    ASSERT_EQ(KMessageParse::parseDeviceTime(time, len(time), t), 0);
    EXPECT_EQ(t, QDateTime(QDate(2024, 1, 5), QTime(8, 30, 0), Qt::UTC));
    const char *badTime = R"({"UTCDateTime":"yesterday"})";
    EXPECT_EQ(KMessageParse::parseDeviceTime(badTime, len(badTime), t), -1);

    // The third entry has no EndTime. That fails the parse, but the two complete entries before it
    // stay in the result.
    const char *list =
        R"({"SumNum":3,"VodList":[{"BeginTime":"20240105T080000","EndTime":"20240105T090000"},)"
        R"({"BeginTime":"20240105T100000","EndTime":"20240105T110000"},{"BeginTime":"20240105T120000"}]})";
    VodQueryDayResult r;
    EXPECT_EQ(KMessageParse::parseVodQueryDayResult(list, len(list), r), -1);
    EXPECT_EQ(r.sumNum, 3);
    ASSERT_EQ(r.fragments.size(), 2);
    // Compares seconds since the epoch, computed from the same wall clock in the machine's zone.
    EXPECT_EQ(r.fragments[0].begin, QDateTime(QDate(2024, 1, 5), QTime(8, 0, 0)).toSecsSinceEpoch());
    EXPECT_EQ(r.fragments[1].end - r.fragments[1].begin, 3600);

    VodQueryMonthResult m;
    const char *days = R"({"Days":1048577})";
    EXPECT_EQ(KMessageParse::parseVodQueryMonthResult(days, len(days), m), 0);
    EXPECT_EQ(m.days, 1048577);
}

// Runs with the PC in a time zone that has a daylight-saving gap.
class LocalTimeZone
{
  public:
    // Reads the old value before the body overwrites it. The extra flag is needed because qgetenv
    // returns an empty value both for an unset variable and for an empty one.
    explicit LocalTimeZone(const char *zone) : saved_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // Makes the C library read TZ again; without it, local time conversions could go on using
        // the old zone.
        tzset();
    }
    // Restores the variable or removes it, according to its state at the start, and then has the C
    // library pick that up.
    ~LocalTimeZone()
    {
        if (had_)
            qputenv("TZ", saved_);
        else
            qunsetenv("TZ");
        tzset();
    }

  private:
    QByteArray saved_;
    bool had_;
};

// A parser that read the text as local time first and relabelled it as UTC would go wrong at these
// moments: in Berlin 02:30 is skipped on the March date and occurs twice on the October date.
TEST(ParseTimes, DeviceTimeInsideTheLocalDaylightGap)
{
    const LocalTimeZone berlin("Europe/Berlin");
    // 02:30 on 2024-03-31 does not exist in Berlin, but is an ordinary UTC time.
    const struct {
        const char *body;
        QDateTime expected;
    } cases[] = {
        {R"({"UTCDateTime":"2024-03-31 02:30:00"})", QDateTime(QDate(2024, 3, 31), QTime(2, 30, 0), Qt::UTC)},
        {R"({"UTCDateTime":"2024-10-27 02:30:00"})", QDateTime(QDate(2024, 10, 27), QTime(2, 30, 0), Qt::UTC)},
        {R"({"UTCDateTime":"2024-01-05 08:30:00"})", QDateTime(QDate(2024, 1, 5), QTime(8, 30, 0), Qt::UTC)},
    };
    for (const auto &c : cases) {
        QDateTime t;
        ASSERT_EQ(KMessageParse::parseDeviceTime(c.body, static_cast<int>(std::strlen(c.body)), t), 0) << c.body;
        EXPECT_EQ(t, c.expected) << c.body;
        // Equality of QDateTime compares the instant only, so the time spec needs a check of its
        // own.
        EXPECT_EQ(t.timeSpec(), Qt::UTC) << c.body;
    }
    // A day that doesn't exist, a "T" where the space belongs, an hour of 25 and an empty text.
    for (const char *bad : {R"({"UTCDateTime":"2024-02-30 08:30:00"})", R"({"UTCDateTime":"2024-01-05T08:30:00"})",
                            R"({"UTCDateTime":"2024-01-05 25:00:00"})", R"({"UTCDateTime":""})"}) {
        QDateTime t;
        EXPECT_EQ(KMessageParse::parseDeviceTime(bad, static_cast<int>(std::strlen(bad)), t), -1) << bad;
    }
}

// Bodies that strain a parser: very deep nesting, a text of a million characters, a zero byte
// between members, a byte order mark in front, and an array where text is expected. They must end
// in an ordinary -1. The explicit length 36 keeps the zero byte from ending the std::string.
TEST(ParseLanSearch, HostileBodies)
{
    const std::vector<std::string> bodies = {
        std::string(100000, '['),
        "{\"DeviceType\":\"IPC\",\"SerialNo\":\"" + std::string(1 << 20, 'S') + "\"}",
        std::string("{\"DeviceType\":\"IPC\"\0,\"SerialNo\":\"x\"}", 36),
        "\xef\xbb\xbf{}",
        "{\"DeviceType\":[\"IPC\"]}",
    };
    for (const std::string &text : bodies) {
        KDevSrchUserData d;
        // Only the first 40 characters go into a failure message, since some bodies are huge.
        EXPECT_EQ(parseSearch(text, d), -1) << text.substr(0, 40);
    }
}

namespace
{

// Sets the process's time zone for one test and puts the old one back.
class ScopedTimeZone
{
  public:
    // Must be constructed before anything that converts local time in the test.
    explicit ScopedTimeZone(const char *zone) : old_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        // Needed after the variable is back, or later tests could still run with this zone.
        tzset();
    }

  private:
    QByteArray old_;
    bool had_;
};

} // namespace

// The day list's times are read as QDateTime::fromString reads the pattern
// "yyyyMMdd'T'HHmmss" in local time, for plain texts and odd ones alike,
// also around the daylight-saving changes of a zone that has them.
TEST(ParseTimes, DayListTimesReadAsTheirPatternInLocalTime)
{
    // Ordinary times come first, then calendar limits such as February 29 in leap and other years,
    // then texts of the wrong shape, some still 15 characters long. The last group lies around
    // clock changes: 2021-03-28 02:30 is skipped in Berlin, and 2018-11-04 00:00 is skipped in Sao
    // Paulo.
    const char *texts[] = {
        "20240105T080000",
        "19991231T235959",
        "20000229T120000",
        "20240229T000000",
        "00010101T000000",
        "99991231T235959",
        "20230229T120000",
        "20241301T000000",
        "20240100T000000",
        "20240132T000000",
        "20240105T240000",
        "20240105T236000",
        "20240105T235960",
        "20240105 080000",
        "20240105T08000",
        "20240105T0800000",
        "2024015T0800000",
        "2024-1-5T080000",
        "+2024105T080000",
        " 20240105T08000",
        "20240105T08000 ",
        "2024o105T080000",
        "",
        "20210328T023000",
        "20210328T015959",
        "20210328T030000",
        "20211031T023000",
        "20211031T025959",
        "20211031T030000",
        "20181104T000000",
        "20181104T003000",
        "20190216T233000",
        "20190217T000000",
    };
    // Gives the answer Qt itself reaches for the pattern. An unreadable text yields the smallest
    // long long, because 0 and small negative numbers are real times near 1970.
    const auto reference = [](const char *text) {
        const QDateTime t = QDateTime::fromString(QString::fromUtf8(text), QStringLiteral("yyyyMMdd'T'HHmmss"));
        return t.isValid() ? t.toSecsSinceEpoch() : std::numeric_limits<long long>::min();
    };
    for (const char *zone : {"UTC0", "Europe/Berlin", "America/Sao_Paulo", "Asia/Shanghai"}) {
        // Lives for all texts of one zone, so the parser and the reference convert under the same
        // rules.
        ScopedTimeZone tz(zone);
        for (const char *text : texts) {
            SCOPED_TRACE(std::string(zone) + " '" + text + "'");
            // The end time is valid throughout, so only the begin time decides whether the entry
            // is accepted.
            const std::string body =
                std::string(R"({"SumNum":1,"VodList":[{"BeginTime":")") + text + R"(","EndTime":"20240105T090000"}]})";
            VodQueryDayResult r;
            const int rc = KMessageParse::parseVodQueryDayResult(body.data(), static_cast<int>(body.size()), r);
            const long long expected = reference(text);
            if (expected == std::numeric_limits<long long>::min()) {
                EXPECT_EQ(rc, -1);
                // An entry with an unreadable begin time must not be added in part.
                EXPECT_TRUE(r.fragments.isEmpty());
            } else {
                EXPECT_EQ(rc, 0);
                ASSERT_EQ(r.fragments.size(), 1);
                EXPECT_EQ(r.fragments[0].begin, expected);
                // Computed again in each zone, since the same wall clock is a different instant
                // there.
                EXPECT_EQ(r.fragments[0].end, reference("20240105T090000"));
            }
        }
    }
}
