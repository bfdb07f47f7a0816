// Readers of the devices' JSON answers and search replies.

#include <cstring>
#include <limits>
#include <unordered_map>

#include "camwire_log.h"
#include "json_access.h"
#include "kmessage_parse.h"
#include "tick/plat_tick.h"

using camwire::json::copyText;
using camwire::json::member;
using camwire::json::toInt;
using camwire::json::toText;

namespace
{

// Ends a parse: 0 on success, else the failing step's code is logged and
// -1 returned.
int finish(int code, const char *prefix = "")
{
    // A step code of 0 is success, so callers can hand a step's result straight in. Nothing is
    // rolled back on failure: output fields filled before the failing step keep their new values.
    if (code == 0)
        return 0;
    CW_LOG_ERROR("(kmsgps)%sthrow %d", prefix, code);
    return -1;
}

// Exact, case-sensitive match of a string value. cJSON_IsString refuses a null item, so the result
// of member() can be passed in unchecked; a missing key simply matches nothing.
bool isText(const cJSON *item, const char *text)
{
    return cJSON_IsString(item) && item->valuestring != nullptr && std::strcmp(item->valuestring, text) == 0;
}

// "H.265" 2, "H.264" 1, else 0.
int videoCodec(const cJSON *item)
{
    if (isText(item, "H.265"))
        return AVCodecH265;
    if (isText(item, "H.264"))
        return AVCodecH264;
    return 0;
}

// PCM counts only when withPcm is set: the live readers pass true, parseVodSdp passes false, so a
// playback answer naming PCM fails there as an unknown codec.
int audioCodec(const cJSON *item, bool withPcm)
{
    if (isText(item, "G711A"))
        return AVCodecG711A;
    if (isText(item, "G711U"))
        return AVCodecG711U;
    if (withPcm && isText(item, "PCM"))
        return AVCodecPCM;
    return 0;
}

// The video part of an encode notification; codes offset by `base`
// (video object, encoder, codec, resolution, dimensions).
int readEncodeVideo(const cJSON *root, KVideoEncPara &video, int base)
{
    // With base 2 the codes run from 2 (no Video object) to 6 (unusable dimensions). The callers
    // pick the base so that these do not collide with their own codes.
    const cJSON *v = member(root, "Video");
    if (!v)
        return base;
    const cJSON *encoder = member(v, "Encoder");
    if (!encoder)
        return base + 1;
    const int codec = videoCodec(encoder);
    if (codec == 0)
        return base + 2;
    // Stored before the resolution is looked at, so a failure further down leaves the new codec
    // beside the old width and height.
    video.codec = codec;
    const cJSON *resolution = member(v, "Resolution");
    if (!resolution)
        return base + 3;
    int width = 0;
    int height = 0;
    // Read into locals first: a text that gives no dimensions, or a zero or negative side, fails
    // without touching the caller's size.
    if (!camwire::json::readDimensions(toText(resolution), width, height) || width <= 0 || height <= 0)
        return base + 4;
    video.width = width;
    video.height = height;
    return 0;
}

// The audio part; codes offset by `base` (enable, audio object, encoder,
// codec, sample rate, bit width).
int readEncodeAudio(const cJSON *root, KAudioEncPara &audio, int base)
{
    const cJSON *enable = member(root, "AudioEnable");
    if (!enable)
        return base;
    // Audio switched off is a success that leaves `audio` as it was. A return of 0 therefore does
    // not prove that the audio fields were filled.
    if (toInt(enable) == 0)
        return 0;
    const cJSON *a = member(root, "Audio");
    if (!a)
        return base + 1;
    const cJSON *encoder = member(a, "Encoder");
    if (!encoder)
        return base + 2;
    const int codec = audioCodec(encoder, true);
    if (codec == 0)
        return base + 3;
    audio.codec = codec;
    const cJSON *rate = member(a, "SampleRate");
    if (!rate)
        return base + 4;
    audio.sampleRate = toInt(rate);
    const cJSON *bits = member(a, "BitWidth");
    if (!bits)
        return base + 5;
    audio.bitWidth = toInt(bits);
    // The channel count is optional here and keeps the caller's value when absent; parseLiveSdp
    // and parseVodSdp insist on it.
    if (const cJSON *channels = member(a, "ChannelCount"))
        audio.channelCount = toInt(channels);
    return 0;
}

// Local times of the pattern "yyyyMMdd'T'HHmmss" in seconds since the epoch,
// as QDateTime::fromString reads them. A day reply holds thousands of these,
// and fromString interprets its pattern anew for each. The plain form
// (exactly fifteen characters, every field digits in range) on a date whose
// UTC offset is the same all day and in the hours around it is worked out
// from the date's offset, found once per date; anything else (odd texts,
// and the days on which daylight saving changes, with their gaps and
// doubled hours) is left to fromString, which decides as it always did.
class CompactLocalTimeReader
{
  public:
    // False when the text is no valid time.
    bool read(const cJSON *item, qint64 &secs)
    {
        const char *text = toText(item);
        // The length test comes first because the fixed offsets below rely on it: year at 0, month
        // at 4, day at 6, 'T' at 8, then hour, minute and second at 9, 11 and 13.
        if (text != nullptr && std::strlen(text) == 15 && text[8] == 'T') {
            const int century = twoDigits(text);
            const int yearInCentury = twoDigits(text + 2);
            // A non-digit pair arrives as -1. In the month, day, hour, minute or second that alone
            // makes the QDate or QTime invalid.
            const QDate date(century * 100 + yearInCentury, twoDigits(text + 4), twoDigits(text + 6));
            const QTime time(twoDigits(text + 9), twoDigits(text + 11), twoDigits(text + 13));
            int offset = 0;
            // The two halves of the year need their own check, since -1 can hide in the sum:
            // "20x5" would give 20 * 100 - 1 = 1999, a valid year. steadyOffset comes last so that
            // only valid dates are sampled and cached.
            if (century >= 0 && yearInCentury >= 0 && date.isValid() && time.isValid() && steadyOffset(date, offset)) {
                // Local time is UTC plus the offset, so the offset is subtracted. At UTC+8,
                // "20240115T083000" gives 1705276800 + 30600 - 28800 = 1705278600, which is 00:30
                // UTC that day.
                secs = utcMidnight(date) + time.msecsSinceStartOfDay() / 1000 - offset;
                return true;
            }
        }
        // The slow path, reached by irregular texts and by dates whose offset is not steady.
        // `secs` is written only once the result is known to be valid.
        const QDateTime t =
            QDateTime::fromString(QString::fromUtf8(text != nullptr ? text : ""), QStringLiteral("yyyyMMdd'T'HHmmss"));
        if (!t.isValid())
            return false;
        secs = t.toSecsSinceEpoch();
        return true;
    }

  private:
    // The Julian day number of 1970-01-01, which makes utcMidnight return 0 for that date and
    // negative values for earlier ones.
    static constexpr qint64 kUnixEpochJulianDay = 2440588;
    static constexpr int kMarginS = 15 * 3600; // beyond any UTC offset of a day's edges
    static constexpr int kSampleStepS = 1800;  // no offset lasts shorter than this

    // Reads exactly two characters, so the caller must have checked the length. "08" gives 8; a
    // sign, a space or any other non-digit in either place gives -1, which cannot be confused with
    // a real value.
    static int twoDigits(const char *text)
    {
        const auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : -1; };
        const int high = digit(text[0]);
        const int low = digit(text[1]);
        return high < 0 || low < 0 ? -1 : high * 10 + low;
    }

    // Seconds from the epoch to 00:00 UTC of the date, in 64 bits. This is whole-day arithmetic
    // with no time zone in it; read() applies the local offset afterwards.
    static qint64 utcMidnight(const QDate &date) { return (date.toJulianDay() - kUnixEpochJulianDay) * 86400; }

    // The date's UTC offset when local time keeps it from well before the
    // day begins until well after it ends.
    bool steadyOffset(const QDate &date, int &offset)
    {
        // The Julian day is the cache key, so the sampling below runs once for each date, however
        // many fragments fall on it.
        const qint64 day = date.toJulianDay();
        auto it = offsets_.find(day);
        if (it == offsets_.end()) {
            // The local day begins and ends up to the offset away from the UTC day, and that
            // offset is not known yet. The window is therefore widened by 15 hours on both sides,
            // 54 hours in all.
            const qint64 first = utcMidnight(date) - kMarginS;
            const qint64 last = utcMidnight(date) + 86400 + kMarginS;
            int seen = QDateTime::fromSecsSinceEpoch(first, Qt::LocalTime).offsetFromUtc();
            bool steady = true;
            // Compares up to 108 half-hour samples with the first and stops at the first
            // difference. The step must stay no longer than the shortest time an offset can last,
            // or a brief change could slip between two samples.
            for (qint64 s = first + kSampleStepS; steady && s <= last; s += kSampleStepS)
                steady = QDateTime::fromSecsSinceEpoch(s, Qt::LocalTime).offsetFromUtc() == seen;
            // Days with a change are cached too, under the marker value, so that their many
            // fragments do not repeat the sampling before falling back to fromString.
            it = offsets_.emplace(day, steady ? seen : kNotSteady).first;
        }
        // When the result is false, `offset` holds the marker and must not be used in arithmetic.
        offset = it->second;
        return offset != kNotSteady;
    }

    // A marker that no real offset can equal. Zero would not do, because it is the true offset
    // wherever local time is UTC.
    static constexpr int kNotSteady = std::numeric_limits<int>::min();
    // Filled without locking. The reader is a local of parseVodQueryDayResult, so calls from
    // several threads do not share it, and offsets are worked out afresh for each reply.
    std::unordered_map<qint64, int> offsets_;
};

// A "yyyy-MM-dd HH:mm:ss" UTC time. Date and time are read apart and joined
// as UTC: read whole, the text would first be taken as local time, and a UTC
// moment inside the PC's daylight-saving gap would come out invalid.
QDateTime readUtcTime(const cJSON *item)
{
    const QString text = QString::fromUtf8(toText(item));
    const int space = text.indexOf(QLatin1Char(' '));
    // The first space divides date from time: in "2024-03-31 01:30:00" it is at index 10 and the
    // time starts at 11. A text without one yields an invalid QDateTime, which is how this
    // function reports failure.
    if (space < 0)
        return QDateTime();
    const QDate date = QDate::fromString(text.left(space), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(space + 1), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

// Fills `d` in order and returns the code of the first required key that is missing, or 0. The
// order matters below: fallbacks are written first, then the bit masks and explicit values that
// may override them.
int lanSearchSteps(const cJSON *root, KDevSrchUserData &d)
{
    const cJSON *type = member(root, "DeviceType");
    if (!type)
        return 5;
    if (isText(type, "IPC"))
        d.DeviceType = kDeviceTypeIpc;
    else if (isText(type, "NVR"))
        d.DeviceType = kDeviceTypeNvr;
    else
        return 10;

    // Only the key's presence is required, not the type of its value. `field` is a generic
    // reference, so copyText receives each destination with its own type.
    const auto required = [&](const char *key, auto &field, int code) -> int {
        const cJSON *item = member(root, key);
        if (!item)
            return code;
        copyText(item, field);
        return 0;
    };
    if (int c = required("SerialNo", d.SerialNo, 15))
        return c;
    if (int c = required("CloudID", d.CloudID, 20))
        return c;
    if (int c = required("DeviceModel", d.DeviceModel, 25))
        return c;
    if (const cJSON *m2 = member(root, "DeviceModel2"))
        copyText(m2, d.DeviceModel2);
    if (int c = required("DeviceName", d.DeviceName, 30))
        return c;

    const cJSON *dhcp = member(root, "DHCP");
    if (!dhcp)
        return 35;
    d.DHCP = toInt(dhcp);
    if (int c = required("Address", d.Address, 40))
        return c;
    if (int c = required("Submask", d.Submask, 45))
        return c;
    if (int c = required("GateWay", d.GateWay, 50))
        return c;
    if (int c = required("DNS", d.DNS, 55))
        return c;
    if (int c = required("MAC", d.MAC, 60))
        return c;
    // Reset here, not read: no key of the reply is used for it.
    d.devicePort = 0;
    if (int c = required("SoftwareVersion", d.SoftwareVersion, 70))
        return c;

    // The two helpers differ when a key is absent: optionalInt overwrites the field with the
    // fallback, while presentInt leaves what the caller's record already held. With a reused
    // record, the second kind carries the earlier value over.
    const auto optionalInt = [&](const char *key, int32_t &field, int fallback) {
        const cJSON *item = member(root, key);
        field = item ? toInt(item) : fallback;
    };
    const auto presentInt = [&](const char *key, int32_t &field) {
        if (const cJSON *item = member(root, key))
            field = toInt(item);
    };
    // The fallback of -1 keeps "not reported" apart from a reported 0. The Status bits further
    // down can still raise this field to 1.
    optionalInt("QWTEnable", d.QWTEnable, -1);
    optionalInt("IPAdaptive", d.IPAdaptive, 0);
    optionalInt("LampType", d.LampType, -1);
    optionalInt("DayNightSwitch", d.DayNightSwitch, -1);
    presentInt("P2PEnable", d.P2PEnable);
    if (const cJSON *item = member(root, "P2PPID"))
        copyText(item, d.P2PPID);
    if (const cJSON *item = member(root, "P2PQRCode"))
        copyText(item, d.P2PQRCode);
    if (const cJSON *item = member(root, "DeviceRunTime"))
        d.DeviceRunTime = camwire::json::toUint64(item);
    optionalInt("EthSupport", d.EthSupport, 0);
    optionalInt("WifiSupport", d.WifiSupport, 0);
    optionalInt("CellularSupport", d.CellularSupport, 0);
    optionalInt("LensCount", d.LensCount, 1);

    // A first value taken from the interface name, using the same numbers as the NetTypeSet bits
    // below: 1 Ethernet, 2 Wi-Fi, 4 cellular. Missing or other names leave 0, and a NetType key
    // replaces the result.
    d.NetType = 0;
    const cJSON *netInterface = member(root, "NetInterface");
    if (isText(netInterface, "eth0"))
        d.NetType = 1;
    else if (isText(netInterface, "wlan0"))
        d.NetType = 2;
    else if (isText(netInterface, "usb0"))
        d.NetType = 4;

    optionalInt("RTSPPort", d.RTSPPort, 554);
    optionalInt("HTTPPort", d.HTTPPort, 80);
    optionalInt("StreamCount", d.StreamCount, 2);
    presentInt("NetProtocolSet", d.NetProtocolSet);
    presentInt("P2PType", d.P2PType);

    // The mask only adds support, it never removes it: 0x5 sets Ethernet and cellular to 1 and
    // leaves WifiSupport as its own key gave it. It has to follow the optionalInt calls above,
    // which would otherwise overwrite these values.
    if (const cJSON *item = member(root, "NetTypeSet")) {
        const int set = toInt(item);
        if (set & 0x1)
            d.EthSupport = 1;
        if (set & 0x2)
            d.WifiSupport = 1;
        if (set & 0x4)
            d.CellularSupport = 1;
    }
    // An explicit number wins over the value derived from NetInterface, so this must stay after
    // it.
    presentInt("NetType", d.NetType);

    // The first three bits can only switch their fields on, whereas `upgrading` is assigned either
    // way. A status of 0x29 sets QWTEnable, factoryTestMode and upgrading to 1 and leaves
    // P2PEnable alone.
    if (const cJSON *item = member(root, "Status")) {
        const int status = toInt(item);
        if (status & 0x01)
            d.QWTEnable = 1;
        if (status & 0x04)
            d.P2PEnable = 1;
        if (status & 0x08)
            d.factoryTestMode = 1;
        d.upgrading = (status & 0x20) ? 1 : 0;
    } else {
        d.factoryTestMode = 1;
    }

    // Needed before ChannelNum, which may be derived from it and from the StreamCount read
    // earlier.
    optionalInt("StreamNumPerChannel", d.StreamNumPerChannel, 2);
    if (const cJSON *item = member(root, "ChannelNum")) {
        // A reported channel count is taken as it stands, with no comparison against the stream
        // counts.
        d.ChannelNum = toInt(item);
    } else if (d.StreamNumPerChannel > 0 && d.StreamCount >= d.StreamNumPerChannel) {
        // Whole channels only: 4 streams at 2 per channel give 2 channels, and 5 also give 2. The
        // test for a positive divisor prevents a division by zero; fewer streams than one channel
        // needs falls to the single-channel default.
        d.ChannelNum = d.StreamCount / d.StreamNumPerChannel;
    } else {
        d.ChannelNum = 1;
    }
    optionalInt("MERPVersion", d.MERPVersion, 0x10001);
    // Stamped only when every required key was there, so a reply that fails leaves the previous
    // tick in place.
    d.seenTick = plat::tickMs();
    return 0;
}

} // namespace

// A missing required key leaves `data` partly filled, so its contents are meaningful only after a
// return of 0. A body that cannot be parsed leaves it untouched.
int KMessageParse::parseLanSearchData(const char *text, int len, KDevSrchUserData &data)
{
    const camwire::json::Ptr root = camwire::json::parse(text, len);
    if (!root) {
        // A null text or a non-positive length becomes 0; casting a negative length directly would
        // turn it into a huge size.
        const std::size_t bound = (text && len > 0) ? static_cast<std::size_t>(len) : 0;
        CW_LOG_ERROR("(kmsgps)invalid msg [%s]", qUtf8Printable(camwire::escapeForLog(text, bound)));
        return finish(1, " ");
    }
    return finish(lanSearchSteps(root.get(), data), " ");
}

// Codes 2 to 6 come from the video part and 9 to 14 from the audio part, so the logged number
// tells which one failed.
int KMessageParse::parseCodecInfo(const char *text, int len, KVideoEncPara &video, KAudioEncPara &audio, int &stream)
{
    const camwire::json::Ptr root = camwire::json::parse(text, len);
    if (!root)
        return finish(1);
    // Reset before the key is looked up, so an absent or odd "Stream" cannot leave an earlier
    // index behind. Only a body that does not parse leaves `stream` unchanged.
    stream = -1;
    const cJSON *s = member(root.get(), "Stream");
    // Exactly two characters are accepted, so both can be read without further checks. "21", the
    // first stream of the second channel, becomes 2 * 1 + 0 = 2.
    if (cJSON_IsString(s) && s->valuestring && std::strlen(s->valuestring) == 2) {
        const char c1 = s->valuestring[0];
        const char c2 = s->valuestring[1];
        // Channel digit first, both counted from 1: "12" is the second stream of
        // the first channel, index 1. Anything else leaves -1 (slot found by the
        // session instead).
        if (c1 >= '1' && c1 <= '9' && c2 >= '1' && c2 <= '9')
            stream = 2 * (c1 - '1') + (c2 - '1');
    }
    // A video failure ends the parse here and `audio` is not touched, although `stream` has
    // already been set.
    if (int c = readEncodeVideo(root.get(), video, 2))
        return finish(c);
    return finish(readEncodeAudio(root.get(), audio, 9));
}

// Reads the video part alone, with the same codes as the combined overload; missing or faulty
// audio keys do not make it fail.
int KMessageParse::parseCodecInfo(const char *text, int len, KVideoEncPara &video)
{
    const camwire::json::Ptr root = camwire::json::parse(text, len);
    if (!root)
        return finish(1);
    return finish(readEncodeVideo(root.get(), video, 2));
}

// The audio part starts at code 2 here instead of 9, so a logged 2 means a missing AudioEnable,
// not a missing Video object.
int KMessageParse::parseCodecInfo(const char *text, int len, KAudioEncPara &audio)
{
    const camwire::json::Ptr root = camwire::json::parse(text, len);
    if (!root)
        return finish(1);
    return finish(readEncodeAudio(root.get(), audio, 2));
}

int KMessageParse::parseLiveSdp(const char *text, int len, KVideoEncPara &video, KAudioEncPara &audio)
{
    const camwire::json::Ptr root = camwire::json::parse(text, len);
    if (!root)
        return finish(1);
    // The steps sit in a lambda so that each can simply return its code while finish() logs in one
    // place. Codes from 10 belong to the video, codes from 20 to the audio.
    const auto steps = [&]() -> int {
        const cJSON *videoEnable = member(root.get(), "VideoEnable");
        if (!videoEnable)
            return 2;
        // The flag must be present, but the Video object is needed only when it is non-zero. With
        // video off, `video` keeps its old contents and the parse can still succeed.
        if (toInt(videoEnable) != 0) {
            const cJSON *v = member(root.get(), "Video");
            if (!v)
                return 10;
            const cJSON *encoder = member(v, "Encoder");
            if (!encoder)
                return 11;
            const int codec = videoCodec(encoder);
            if (codec == 0)
                return 12;
            video.codec = codec;
            const cJSON *width = member(v, "Width");
            if (!width)
                return 13;
            video.width = toInt(width);
            const cJSON *height = member(v, "Height");
            if (!height)
                return 14;
            video.height = toInt(height);
        }
        const cJSON *audioEnable = member(root.get(), "AudioEnable");
        if (!audioEnable)
            return 3;
        // Same rule as for the video. With audio on, every key down to ChannelCount is required.
        if (toInt(audioEnable) != 0) {
            const cJSON *a = member(root.get(), "Audio");
            if (!a)
                return 20;
            const cJSON *encoder = member(a, "Encoder");
            if (!encoder)
                return 21;
            const int codec = audioCodec(encoder, true);
            if (codec == 0)
                return 22;
            audio.codec = codec;
            const cJSON *rate = member(a, "SampleRate");
            if (!rate)
                return 23;
            audio.sampleRate = toInt(rate);
            const cJSON *bits = member(a, "BitWidth");
            if (!bits)
                return 24;
            audio.bitWidth = toInt(bits);
            const cJSON *channels = member(a, "ChannelCount");
            if (!channels)
                return 25;
            audio.channelCount = toInt(channels);
        }
        return 0;
    };
    return finish(steps());
}

int KMessageParse::parseVodSdp(const char *text, int len, VodSdp &sdp)
{
    const camwire::json::Ptr root = camwire::json::parse(text, len);
    if (!root)
        return finish(1);
    const auto steps = [&]() -> int {
        const cJSON *channel = member(root.get(), "Channel");
        if (!channel)
            return 2;
        sdp.channel = toInt(channel);
        // Optional: without the key, `sdp.fileId` keeps the value the caller put there.
        if (const cJSON *fileId = member(root.get(), "FileID"))
            sdp.fileId = toInt(fileId);
        const cJSON *videoEnable = member(root.get(), "VideoEnable");
        if (!videoEnable)
            return 3;
        sdp.videoEnable = toInt(videoEnable) != 0;
        const cJSON *audioEnable = member(root.get(), "AudioEnable");
        if (!audioEnable)
            return 4;
        sdp.audioEnable = toInt(audioEnable) != 0;

        // Presence of the object decides here, not VideoEnable: even with the flag at 0, a Video
        // object must carry a known codec and a usable size.
        if (const cJSON *v = member(root.get(), "Video")) {
            const cJSON *encoder = member(v, "Encoder");
            if (!encoder)
                return 10;
            const int codec = videoCodec(encoder);
            if (codec == 0)
                return 11;
            sdp.video.codec = codec;
            const cJSON *width = member(v, "Width");
            const cJSON *height = member(v, "Height");
            sdp.video.width = toInt(width);
            sdp.video.height = toInt(height);
            // Width and Height are preferred; if either is missing or 0, both are replaced by the
            // pair from "Resolution", so the two sources are never mixed.
            if (!width || !height || sdp.video.width == 0 || sdp.video.height == 0) {
                int w = 0;
                int h = 0;
                if (camwire::json::readDimensions(toText(member(v, "Resolution")), w, h)) {
                    sdp.video.width = w;
                    sdp.video.height = h;
                } else {
                    sdp.video.width = 0;
                    sdp.video.height = 0;
                }
                // Catches an unreadable Resolution as well as one that names a zero side. The size
                // fields have been overwritten by then.
                if (sdp.video.width == 0 || sdp.video.height == 0)
                    return 15;
            }
        }
        // As with the video, an absent object is accepted whatever AudioEnable says, and a present
        // one must be complete.
        if (const cJSON *a = member(root.get(), "Audio")) {
            const cJSON *encoder = member(a, "Encoder");
            if (!encoder)
                return 20;
            const int codec = audioCodec(encoder, false);
            if (codec == 0)
                return 21;
            sdp.audio.codec = codec;
            const cJSON *rate = member(a, "SampleRate");
            if (!rate)
                return 22;
            sdp.audio.sampleRate = toInt(rate);
            const cJSON *bits = member(a, "BitWidth");
            if (!bits)
                return 23;
            sdp.audio.bitWidth = toInt(bits);
            const cJSON *channels = member(a, "ChannelCount");
            if (!channels)
                return 23;
            sdp.audio.channelCount = toInt(channels);
        }
        return 0;
    };
    return finish(steps());
}

int KMessageParse::parseDeviceTime(const char *text, int len, QDateTime &time)
{
    const camwire::json::Ptr root = camwire::json::parse(text, len);
    if (!root)
        return finish(1);
    const cJSON *utc = member(root.get(), "UTCDateTime");
    if (!utc)
        return finish(2);
    const QDateTime value = readUtcTime(utc);
    // A text that is no time is a failure, not a success with an invalid time.
    if (!value.isValid())
        return finish(3);
    // Assigned last, so every failure above leaves the caller's time as it was.
    time = value;
    return 0;
}

// Unlike its neighbours this never returns -1: having no disk is an answer, not an error.
int KMessageParse::parseStorageDisk(const char *text, int len, KStorageDisk &disk)
{
    const camwire::json::Ptr root = camwire::json::parse(text, len);
    const cJSON *disks = root ? member(root.get(), "Disk") : nullptr;
    // Only the first entry of the array is used. cJSON_GetArrayItem gives null for an empty array,
    // so an unparsable body, a missing or non-array "Disk" and an empty list all end as
    // StorageNoDisk.
    const cJSON *first = cJSON_IsArray(disks) ? cJSON_GetArrayItem(disks, 0) : nullptr;
    if (first == nullptr) {
        disk.status = StorageNoDisk;
        return 0;
    }
    // Each key is optional, and a missing one leaves the caller's value in its field.
    if (const cJSON *item = member(first, "PartitionNumber"))
        disk.partitionNumber = toInt(item);
    if (const cJSON *item = member(first, "TotalSpace"))
        disk.totalSpace = toInt(item);
    if (const cJSON *item = member(first, "FreeSpace"))
        disk.freeSpace = toInt(item);
    // A reported status takes precedence. Without one, a total of 0 means no capacity, and any
    // other total leaves the status as the caller set it. TotalSpace has to be read before this.
    if (const cJSON *item = member(first, "Status"))
        disk.status = toInt(item);
    else if (disk.totalSpace == 0)
        disk.status = StorageNoCapacity;
    return 0;
}

int KMessageParse::parseWifiData(const char *text, int len, KWifiData &wifi)
{
    const camwire::json::Ptr root = camwire::json::parse(text, len);
    if (!root)
        return finish(1);
    const auto steps = [&]() -> int {
        const cJSON *quality = member(root.get(), "Quality");
        if (!quality)
            return 2;
        // Values are stored as they are read, so an answer lacking "Noise" returns -1 with quality
        // and signal already updated.
        wifi.quality = toInt(quality);
        const cJSON *signal = member(root.get(), "Signal");
        if (!signal)
            return 3;
        wifi.signal = toInt(signal);
        const cJSON *noise = member(root.get(), "Noise");
        if (!noise)
            return 4;
        wifi.noise = toInt(noise);
        return 0;
    };
    return finish(steps());
}

int KMessageParse::parse4gSignal(const char *text, int len, K4GSignal &signal)
{
    const camwire::json::Ptr root = camwire::json::parse(text, len);
    if (!root)
        return finish(1);
    const auto steps = [&]() -> int {
        const cJSON *level = member(root.get(), "Signal");
        if (!level)
            return 2;
        // Indexed by the reported level, 0 to 4: level 3 gives -76. The table's length sets the
        // accepted range, so adding an entry extends it.
        static const int kDbm[] = {-10000, -104, -86, -76, -69};
        const int l = toInt(level);
        // A level outside the table is not a failure: `signal.signal` keeps its old value and the
        // noise is still read.
        if (l >= 0 && l < static_cast<int>(sizeof kDbm / sizeof kDbm[0]))
            signal.signal = kDbm[l];
        const cJSON *noise = member(root.get(), "Noise");
        if (!noise)
            return 3;
        signal.noise = toInt(noise);
        return 0;
    };
    return finish(steps());
}

int KMessageParse::parseAlarm(const char *text, int len, KIPCAlarm &alarm)
{
    const camwire::json::Ptr root = camwire::json::parse(text, len);
    if (!root)
        return finish(1);
    const auto steps = [&]() -> int {
        const cJSON *type = member(root.get(), "Type");
        if (!type)
            return 2;
        // The type may come as a name or as a number, and both are mapped to the same values. An
        // unknown name becomes -1 and the parse goes on.
        if (cJSON_IsString(type)) {
            if (isText(type, "MotionDetect"))
                alarm.type = 0;
            else if (isText(type, "AlarmIn"))
                alarm.type = 1;
            else if (isText(type, "HumanDetect"))
                alarm.type = 2;
            else if (isText(type, "VoiceDetect"))
                alarm.type = 3;
            else
                alarm.type = -1;
        } else if (cJSON_IsNumber(type)) {
            // 0, 1 and 2 pass through unchanged and 10 becomes 3, the value VoiceDetect has above.
            // Other numbers, 3 included, become -1.
            const int n = toInt(type);
            alarm.type = (n >= 0 && n <= 2) ? n : (n == 10 ? 3 : -1);
        }
        const cJSON *status = member(root.get(), "Status");
        // Must be a JSON number: a quoted "1" is refused just like a missing key, since
        // cJSON_IsNumber is false for both. The type has been stored by then.
        if (!cJSON_IsNumber(status))
            return 3;
        alarm.status = toInt(status);
        return 0;
    };
    return finish(steps());
}

int KMessageParse::parseVodQueryDayResult(const char *text, int len, VodQueryDayResult &result)
{
    const camwire::json::Ptr root = camwire::json::parse(text, len);
    if (!root)
        return finish(1);
    const auto steps = [&]() -> int {
        const cJSON *sum = member(root.get(), "SumNum");
        if (!sum)
            return 2;
        result.sumNum = toInt(sum);
        const cJSON *list = member(root.get(), "VodList");
        // No list is a success with only sumNum filled, so a non-zero sumNum does not promise any
        // fragments. The two are not compared.
        if (!cJSON_IsArray(list))
            return 0;
        // One reader for the whole reply, so all fragments of a day share the offset found for it.
        CompactLocalTimeReader times;
        const cJSON *element = nullptr;
        cJSON_ArrayForEach(element, list)
        {
            // A missing or unreadable time fails the same step: a fragment with a
            // meaningless time would be worse than none.
            qint64 begin = 0;
            if (!times.read(member(element, "BeginTime"), begin))
                return 3;
            qint64 end = 0;
            if (!times.read(member(element, "EndTime"), end))
                return 4;
            VodFragment fragment;
            fragment.begin = begin;
            fragment.end = end;
            // Appended in the device's order to whatever the caller's list already held. If a
            // later element fails, the fragments before it stay in the list although -1 is
            // returned.
            result.fragments.append(fragment);
        }
        return 0;
    };
    return finish(steps());
}

int KMessageParse::parseVodQueryMonthResult(const char *text, int len, VodQueryMonthResult &result)
{
    const camwire::json::Ptr root = camwire::json::parse(text, len);
    if (!root)
        return finish(1);
    const cJSON *days = member(root.get(), "Days");
    if (!days)
        return finish(2);
    // The integer is passed on without being interpreted here. On failure `result` stays as it
    // was.
    result.days = toInt(days);
    return 0;
}
