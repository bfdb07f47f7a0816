// Builders of the JSON bodies sent to the devices.

#include <atomic>
#include <cstdio>
#include <iterator>
#include <string>

#include <QTextCodec>

#include "camwire_log.h"
#include "json_access.h"
#include "kmessage_parse.h"

#ifdef CAMWIRE_HAVE_LIBMERC
#include "merc.h"
#endif

using camwire::json::Builder;
using camwire::json::cString;
using camwire::json::fieldString;

namespace
{

#ifdef CAMWIRE_HAVE_LIBMERC
// Atomic because the encryptor can be replaced while another thread builds a body.
std::atomic<KMessageParse::PasswordEncryptor> g_encryptor{&mer_encrypt_password};
#else
// Without libmerc there is no default, so buildNetwork2 fails until setPasswordEncryptor supplies
// one.
std::atomic<KMessageParse::PasswordEncryptor> g_encryptor{nullptr};
#endif

// The one result of the encryptor that counts as success; any other, 0 included, refuses the body.
constexpr int kEncryptOk = 100;

// In these tables the index is the number held in the parameter structures and the entry is the
// text sent. Reordering one changes what existing settings mean: position 2 must stay "Right Top".
const char *const kPositions[] = {"Left Top", "Left Bottom", "Right Top", "Right Bottom"};
const char *const kDateFormats[] = {"YYYY-MM-DD", "YYYY/MM/DD", "MM-DD-YYYY", "MM/DD/YYYY", "DD-MM-YYYY", "DD/MM/YYYY"};
const char *const kTimeFormats[] = {"12", "24"};
// Turkish has to stay at index 12, so the entries before it cannot be closed up.
const char *const kLanguages[] = {
    "SimplifiedChinese", "English", "Korean", "TraditionalChinese", "Russian", "", "", "", "", "", "", "",
    "Turkish",           ""};
// The steps are uneven because of the half-hour and quarter-hour zones, so an index cannot be
// worked out from the offset: UTC+00:00 is 14, UTC+05:45 is 23 and UTC+08:00 is 27.
const char *const kTimeZones[] = {
    "UTC-12:00", "UTC-11:00", "UTC-10:00", "UTC-09:00", "UTC-08:00", "UTC-07:00", "UTC-06:00", "UTC-05:00", "UTC-04:30",
    "UTC-04:00", "UTC-03:30", "UTC-03:00", "UTC-02:00", "UTC-01:00", "UTC+00:00", "UTC+01:00", "UTC+02:00", "UTC+03:00",
    "UTC+03:30", "UTC+04:00", "UTC+04:30", "UTC+05:00", "UTC+05:30", "UTC+05:45", "UTC+06:00", "UTC+06:30", "UTC+07:00",
    "UTC+08:00", "UTC+09:00", "UTC+09:30", "UTC+10:00", "UTC+11:00", "UTC+12:00", "UTC+13:00"};
// Stops the build when an entry is added or lost, which would shift the ones after it. A mere swap
// of entries is not noticed.
static_assert(std::size(kLanguages) == 14, "language table");
static_assert(std::size(kTimeZones) == 34, "time-zone table");

// Entry of a fixed table; null (and a log line) for an index outside it.
template <std::size_t N> const char *tableEntry(const char *const (&table)[N], int index, const char *tableName)
{
    if (index < 0 || static_cast<std::size_t>(index) >= N) {
        CW_LOG_ERROR("(kmsgps)%s index %d out of range", tableName, index);
        return nullptr;
    }
    return table[index];
}

std::string dotted(uint32_t address)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (address >> 24) & 0xffu, (address >> 16) & 0xffu,
                  (address >> 8) & 0xffu, address & 0xffu);
    return text;
}

// The quotes make the T a literal letter in Qt's format, as in 20240305T090705. The text carries
// no zone, and the time is written in whatever zone the QDateTime has.
std::string compactTime(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toStdString();
}

// Adds a "yyyyMMddTHHmmss" time; an invalid time refuses the body.
void addCompactTime(Builder &b, const char *key, const QDateTime &time)
{
    if (!time.isValid()) {
        CW_LOG_ERROR("(kmsgps)invalid time for %s", key);
        // Marks the builder as failed instead of returning an error, so callers can add several
        // times in a row and rely on print to return -1.
        b.fail();
        return;
    }
    b.addString(key, compactTime(time));
}

// Writes the date and time fields as they stand; converting to local time or UTC is left to the
// caller.
std::string wallClock(const QDateTime &time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(),
                  t.minute(), t.second());
    return text;
}

} // namespace

// Applies to builds that load the pointer afterwards. Passing null makes buildNetwork2 refuse
// every body.
void KMessageParse::setPasswordEncryptor(PasswordEncryptor encryptor)
{
    g_encryptor.store(encryptor);
}

KMessageParse::PasswordEncryptor KMessageParse::passwordEncryptor()
{
    return g_encryptor.load();
}

// The user and password are accepted but not sent. The address goes under "Address" here and under
// "IP" in buildNetwork2, so the two bodies are not interchangeable.
int KMessageParse::buildNetwork(const char *nvrMac, const char *mac, const char *serialNo, const char * /*user*/,
                                const char * /*password*/, const KNetPara &para, char *buf, int size)
{
    Builder b;
    b.addString("NvrMac", cString(nvrMac));
    b.addString("MAC", cString(mac));
    b.addString("SerialNo", cString(serialNo));
    b.addNumber("DHCP", para.dhcp);
    b.addString("Address", dotted(para.ip));
    b.addString("Submask", dotted(para.netmask));
    b.addString("GateWay", dotted(para.gateway));
    b.addString("DNS", dotted(para.dns));
    b.addBool("LockDefault", para.lockDefault != 0);
    return b.print(buf, size, "network");
}

// Sends the account along with the network settings, with the password only in encrypted form next
// to the key that the encryptor returned.
int KMessageParse::buildNetwork2(const char *nvrMac, const char *mac, const char *serialNo, const char *user,
                                 const char *password, const KNetPara &para, char *buf, int size)
{
    Builder b;
    b.addString("NvrMac", cString(nvrMac));
    b.addString("MAC", cString(mac));
    b.addString("SerialNo", cString(serialNo));

    // Zeroed so that text shorter than the buffer is terminated. fieldString also stops at the end
    // of the array if the encryptor fills it completely.
    char cipher[64] = {};
    char key[32] = {};
    // Loaded once, so that the null test and the call use the same pointer even if it is replaced
    // in between.
    const PasswordEncryptor encrypt = g_encryptor.load();
    // A null password is encrypted as an empty one, and a missing encryptor gives -1, which takes
    // the same way out as a failed encryption.
    const int code = encrypt ? encrypt(password ? password : "", cipher, key) : -1;
    if (code != kEncryptOk) {
        CW_LOG_ERROR("(kmsgps)encrypt password err %d", code);
        return -1;
    }
    b.addString("Username", cString(user));
    b.addString("Password", fieldString(cipher));
    b.addString("EncryptKey", fieldString(key));
    b.addNumber("DHCP", para.dhcp);
    b.addString("IP", dotted(para.ip));
    b.addString("Submask", dotted(para.netmask));
    b.addString("GateWay", dotted(para.gateway));
    b.addString("DNS", dotted(para.dns));
    b.addBool("LockDefault", para.lockDefault != 0);
    return b.print(buf, size, "network");
}

// Flags are sent as JSON booleans, with any non-zero value as true, but IPAdaptive keeps its
// number.
int KMessageParse::buildQwt(const KQwtPara &para, char *buf, int size)
{
    Builder b;
    b.addBool("Enable", para.enable != 0);
    b.addNumber("IPAdaptive", para.ipAdaptive);
    b.addBool("LockDefault", para.lockDefault != 0);
    return b.print(buf, size, "qwt");
}

int KMessageParse::buildAudio(const KAudioPara &para, char *buf, int size)
{
    Builder b;
    b.addBool("Enable", para.enable != 0);
    b.addNumber("InputVolume", para.inputVolume);
    b.addNumber("OutputVolume", para.outputVolume);
    b.addBool("LockDefault", para.lockDefault != 0);
    return b.print(buf, size, "audio");
}

// Both streams get the same encoder and differ only in resolution, each nested as MainFormat or
// SubFormat, then Video.
int KMessageParse::buildVideo(const KVideoPara &para, char *buf, int size)
{
    Builder b;
    // 0 selects H.264 and any other value H.265.
    const char *encoder = para.encoder == 0 ? "H.264" : "H.265";
    // The results of the adds go unchecked on purpose: a null parent makes the next addTo delete
    // its item and mark the builder as failed, so the error reaches print.
    const auto addFormat = [&](const char *name, int resolution) {
        cJSON *format = b.addItem(name, cJSON_CreateObject());
        cJSON *video = b.addTo(format, "Video", cJSON_CreateObject());
        b.addTo(video, "Encoder", cJSON_CreateString(encoder));
        b.addTo(video, "DefaultResolution", cJSON_CreateNumber(resolution));
    };
    addFormat("MainFormat", para.mainResolution);
    addFormat("SubFormat", para.subResolution);
    b.addBool("LockDefault", para.lockDefault != 0);
    return b.print(buf, size, "video");
}

// Describes one stream per body, the sub stream for a non-zero para.stream. The other format is
// left out altogether.
int KMessageParse::buildVideoQualityHigh(const KVideoQualityHigh &para, char *buf, int size)
{
    Builder b;
    cJSON *format = b.addItem(para.stream != 0 ? "SubFormat" : "MainFormat", cJSON_CreateObject());
    cJSON *video = b.addTo(format, "Video", cJSON_CreateObject());
    b.addTo(video, "Framerate", cJSON_CreateNumber(para.frameRate));
    b.addTo(video, "Bitrate", cJSON_CreateNumber(para.bitRate));
    b.addNumber("NoSave", para.noSave);
    return b.print(buf, size, "video quality");
}

// Goes through QString, so the three UTF-8 bytes E4 B8 AD become the two GBK bytes D6 D0, while
// ASCII stays the same. Without a GBK codec in Qt the result is empty.
QByteArray KMessageParse::toGbk(const QByteArray &utf8)
{
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    if (gbk == nullptr)
        return QByteArray();
    return gbk->fromUnicode(QString::fromUtf8(utf8));
}

// All four table indexes are checked before anything is built, so one bad index refuses the whole
// body and leaves buf untouched.
int KMessageParse::buildOSD(const KOSDPara &para, bool utf8, char *buf, int size)
{
    const char *timePosition = tableEntry(kPositions, para.timePosition, "position");
    const char *textPosition = tableEntry(kPositions, para.textPosition, "position");
    const char *dateFormat = tableEntry(kDateFormats, para.dateFormat, "date format");
    const char *timeFormat = tableEntry(kTimeFormats, para.timeFormat, "time format");
    if (!timePosition || !textPosition || !dateFormat || !timeFormat)
        return -1;

    // The copy gives the text a terminator, which cJSON_CreateString needs because it reads up to
    // a NUL.
    const QByteArray plain(para.text, static_cast<int>(camwire::fieldTextLength(para.text)));
    // Only the overlay text depends on the encoding. The keys and table texts are ASCII, which has
    // the same bytes in UTF-8 and GBK.
    const QByteArray text = utf8 ? plain : toGbk(plain);

    Builder b;
    b.addBool("Enable", para.enable != 0);
    cJSON *title = b.addItem("TimeTitle", cJSON_CreateObject());
    b.addTo(title, "Enable", cJSON_CreateBool(para.timeEnable != 0));
    b.addTo(title, "Position", cJSON_CreateString(timePosition));
    b.addTo(title, "DateFormat", cJSON_CreateString(dateFormat));
    b.addTo(title, "TimeFormat", cJSON_CreateString(timeFormat));
    b.addTo(title, "ShowWeek", cJSON_CreateBool(para.showWeek != 0));
    // ChannelTitle is an array even though it holds a single title.
    cJSON *channels = b.addItem("ChannelTitle", cJSON_CreateArray());
    cJSON *channel = b.appendTo(channels, cJSON_CreateObject());
    b.addTo(channel, "Enable", cJSON_CreateBool(para.textEnable != 0));
    b.addTo(channel, "Position", cJSON_CreateString(textPosition));
    b.addTo(channel, "Text", cJSON_CreateString(text.constData()));
    b.addBool("LockDefault", para.lockDefault != 0);
    return b.print(buf, size, "osd");
}

int KMessageParse::buildImage(const KImagePara &para, char *buf, int size)
{
    Builder b;
    b.addBool("Mirror", para.mirror != 0);
    b.addBool("Flip", para.flip != 0);
    b.addString("VideoFormat", para.ntsc != 0 ? "NTSC" : "PAL");
    b.addBool("LockDefault", para.lockDefault != 0);
    return b.print(buf, size, "image");
}

int KMessageParse::buildLamp(const KLampPara &para, char *buf, int size)
{
    Builder b;
    b.addNumber("LampType", para.lampType);
    b.addNumber("DayNightSwitch", para.dayNightSwitch);
    b.addBool("LockDefault", para.lockDefault != 0);
    return b.print(buf, size, "lamp");
}

int KMessageParse::buildUser(const KAccountPara &para, char *buf, int size)
{
    Builder b;
    // Both fields have a fixed width and may be filled to the last byte, so they are read with a
    // bound.
    b.addString("Name", fieldString(para.name));
    b.addString("Password", fieldString(para.password));
    b.addBool("LockDefault", para.lockDefault != 0);
    return b.print(buf, size, "user");
}

// Language and time zone are required and refuse the body when their index is outside the table;
// the model is optional.
int KMessageParse::buildSystem(const KSystemPara &para, char *buf, int size)
{
    const char *language = tableEntry(kLanguages, para.language, "language");
    const char *timeZone = tableEntry(kTimeZones, para.timeZone, "time zone");
    if (!language || !timeZone)
        return -1;
    Builder b;
    b.addString("Language", language);
    b.addString("TimeZone", timeZone);
    const std::string model = fieldString(para.deviceModel);
    // An empty model leaves the key out instead of sending an empty name.
    if (!model.empty())
        b.addString("DeviceModel", model);
    b.addBool("LockDefault", para.lockDefault != 0);
    return b.print(buf, size, "system");
}

int KMessageParse::buildSystemMaintenance(const KSystemMaintenance &para, char *buf, int size)
{
    Builder b;
    b.addNumber("AutoReboot", para.autoReboot);
    b.addNumber("AutoRebootDay", para.autoRebootDay);
    b.addNumber("AutoRebootHour", para.autoRebootHour);
    b.addNumber("AutoRebootMin", para.autoRebootMin);
    b.addBool("LockDefault", para.lockDefault != 0);
    return b.print(buf, size, "maintenance");
}

int KMessageParse::buildGB28181(const KGB28181Para &para, char *buf, int size)
{
    // Turns a QString into the UTF-8 std::string that addString takes.
    const auto utf8 = [](const QString &s) { return s.toUtf8().toStdString(); };
    Builder b;
    b.addBool("Enable", para.enable != 0);
    b.addNumber("SipLocalPort", para.sipLocalPort);
    b.addString("SipServerID", utf8(para.sipServerId));
    b.addString("SipServerDomain", utf8(para.sipServerDomain));
    b.addString("SipServerAddr", utf8(para.sipServerAddr));
    b.addNumber("SipServerPort", para.sipServerPort);
    b.addString("SipUserID", utf8(para.sipUserId));
    b.addString("SipUserName", utf8(para.sipUserName));
    b.addString("SipUserPwd", utf8(para.sipUserPwd));
    b.addNumber("RegisterExpires", para.registerExpires);
    b.addNumber("RegisterInterval", para.registerInterval);
    b.addNumber("HeartbeatInterval", para.heartbeatInterval);
    b.addNumber("HeartbeatTimeout", para.heartbeatTimeout);
    // Zero means TCP here and the main stream in the next line; any other value selects UDP and
    // the sub stream.
    b.addString("TransProtocol", para.transProtocol != 0 ? "UDP" : "TCP");
    b.addString("TransStream", para.transStream != 0 ? "Sub" : "Main");
    b.addString("VideoChn1ID", utf8(para.videoChn1Id));
    b.addBool("LockDefault", para.lockDefault != 0);
    return b.print(buf, size, "gb28181");
}

// Takes the clock of this machine; the overload below does the work for a given time.
int KMessageParse::buildTime(char *buf, int size)
{
    return buildTime(QDateTime::currentDateTime(), buf, size);
}

// Both texts come from the same instant, so they differ only by the zone offset: at UTC+8,
// "2024-03-05 08:00:00" goes with "2024-03-05 00:00:00".
int KMessageParse::buildTime(const QDateTime &now, char *buf, int size)
{
    if (!now.isValid()) {
        CW_LOG_ERROR("(kmsgps)build time: invalid time");
        return -1;
    }
    Builder b;
    b.addString("DateTime", wallClock(now.toLocalTime()));
    b.addString("UTCDateTime", wallClock(now.toUTC()));
    return b.print(buf, size, "time");
}

int KMessageParse::buildPtz(int command, int presetId, char *buf, int size)
{
    // 0 means that the command has no body, which callers must tell apart from -1 for a failed
    // build and from a positive length.
    if (command != PtzAddPreset && command != PtzDeletePreset && command != PtzCallPreset)
        return 0;
    Builder b;
    b.addNumber("ID", presetId);
    if (command == PtzAddPreset)
        b.addString("Name", "test_002");
    return b.print(buf, size, "ptz");
}

// QueryType tells the two searches apart, 0 for a day and 1 for a month. Both times must be valid,
// or print returns -1.
int KMessageParse::buildVodQueryDay(const VodQueryDay &para, char *buf, int size)
{
    Builder b;
    b.addNumber("QueryType", 0);
    addCompactTime(b, "BeginTime", para.beginTime);
    addCompactTime(b, "EndTime", para.endTime);
    // A page size of 0 or less is left out of the body instead of being sent.
    if (para.pageSize > 0)
        b.addNumber("PageSize", para.pageSize);
    return b.print(buf, size, "vod query day");
}

int KMessageParse::buildVodQueryMonth(const VodQueryMonth &para, char *buf, int size)
{
    Builder b;
    b.addNumber("QueryType", 1);
    // Year and month are packed into one number, so 2024 and 3 give 202403. The year is widened to
    // double first, so the multiplication cannot overflow an int.
    b.addNumber("Month", static_cast<double>(para.year) * 100 + para.month);
    return b.print(buf, size, "vod query month");
}

// All three times must be valid; to play from the start, the caller has to fill in seekTime as
// well.
int KMessageParse::buildVodStart(const VodStartPara &para, char *buf, int size)
{
    Builder b;
    b.addNumber("Stream", 0);
    b.addNumber("LensID", 0);
    addCompactTime(b, "BeginTime", para.beginTime);
    addCompactTime(b, "EndTime", para.endTime);
    addCompactTime(b, "SeekTime", para.seekTime);
    return b.print(buf, size, "vod start");
}

// Has the layout of buildVodStart without a seek time, so a download covers the whole range given.
int KMessageParse::buildVodDownload(const VodDownloadPara &para, char *buf, int size)
{
    Builder b;
    b.addNumber("Stream", 0);
    b.addNumber("LensID", 0);
    addCompactTime(b, "BeginTime", para.beginTime);
    addCompactTime(b, "EndTime", para.endTime);
    return b.print(buf, size, "vod download");
}

// An invalid time gives -1 and leaves buf unchanged, so no seek without a target is ever built.
int KMessageParse::buildVodSeek(const QDateTime &seekTime, char *buf, int size)
{
    Builder b;
    addCompactTime(b, "SeekTime", seekTime);
    return b.print(buf, size, "vod seek");
}

int KMessageParse::buildVodSetSpeed(int speed, char *buf, int size)
{
    Builder b;
    b.addNumber("Speed", speed);
    return b.print(buf, size, "vod speed");
}
