#ifndef CAMWIRE_KMESSAGE_PARSE_H
#define CAMWIRE_KMESSAGE_PARSE_H

// JSON bodies of every device setting, query and playback request, and the
// readers of the devices' answers. Stateless; callable from any thread.
//
// Builders write the unformatted, NUL-terminated text into the caller's
// buffer and return its length including the NUL. A result of 0 or less is a
// build failure: a body that does not fit the buffer, a print failure or an
// index outside one of the fixed tables is refused (-1) and leaves the
// buffer as it was. buildPtz returns 0 for commands that carry no body.
//
// Parsers read at most `len` bytes of the text (bodies from the network are
// not NUL-terminated), look keys up without regard to case and return 0 on
// success or -1 after logging the failing step's code.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstddef>

#include "camwire_global.h"
#include "ksdk_records.h"
#include "ksdk_types.h"

class CAMWIRE_EXPORT KMessageParse
{
  public:
    // Size of the callers' body buffers.
    static constexpr int kBodyBufferSize = 4096;

    // Encrypts a password for the MERC network body: fills a 64-byte cipher
    // text and a 32-byte key (both printable, NUL-terminated) and returns 100
    // on success. The MERC client library's own by default; null refuses
    // every MERC network body.
    using PasswordEncryptor = int (*)(const char *password, char *cipherOut64, char *keyOut32);
    static void setPasswordEncryptor(PasswordEncryptor encryptor);
    static PasswordEncryptor passwordEncryptor();

    // ---- builders ----
    static int buildNetwork(const char *nvrMac, const char *mac, const char *serialNo, const char *user,
                            const char *password, const KNetPara &para, char *buf, int size);
    static int buildNetwork2(const char *nvrMac, const char *mac, const char *serialNo, const char *user,
                             const char *password, const KNetPara &para, char *buf, int size);
    static int buildQwt(const KQwtPara &para, char *buf, int size);
    static int buildAudio(const KAudioPara &para, char *buf, int size);
    static int buildVideo(const KVideoPara &para, char *buf, int size);
    static int buildVideoQualityHigh(const KVideoQualityHigh &para, char *buf, int size);
    static int buildOSD(const KOSDPara &para, bool utf8, char *buf, int size);
    static int buildImage(const KImagePara &para, char *buf, int size);
    static int buildLamp(const KLampPara &para, char *buf, int size);
    static int buildUser(const KAccountPara &para, char *buf, int size);
    static int buildSystem(const KSystemPara &para, char *buf, int size);
    static int buildSystemMaintenance(const KSystemMaintenance &para, char *buf, int size);
    static int buildGB28181(const KGB28181Para &para, char *buf, int size);
    static int buildTime(char *buf, int size);
    // The same body for a given moment (the PC clock's "now" for buildTime).
    static int buildTime(const QDateTime &now, char *buf, int size);
    static int buildPtz(int command, int presetId, char *buf, int size);
    static int buildVodQueryDay(const VodQueryDay &para, char *buf, int size);
    static int buildVodQueryMonth(const VodQueryMonth &para, char *buf, int size);
    static int buildVodStart(const VodStartPara &para, char *buf, int size);
    static int buildVodDownload(const VodDownloadPara &para, char *buf, int size);
    static int buildVodSeek(const QDateTime &seekTime, char *buf, int size);
    static int buildVodSetSpeed(int speed, char *buf, int size);

    // UTF-8 text to GBK bytes; empty when the system has no GBK codec.
    static QByteArray toGbk(const QByteArray &utf8);

    // ---- parsers ----
    static int parseLanSearchData(const char *text, int len, KDevSrchUserData &data);
    // A quick look at a search reply for its serial number, without parsing
    // the body: the text of the first "SerialNo" key (any case) whose value
    // is a plain string (no escapes) that fits `size` - 1 bytes, copied and
    // terminated. False, leaving `serial` as it was, when there is none. A
    // hint only (it reads no further than it must and does not check that the
    // body is JSON): a caller must confirm what it finds, as the search cache
    // does by comparing the whole body with the one its entry was parsed from.
    // Logs nothing.
    static bool peekSearchSerialNo(const char *text, int len, char *serial, std::size_t size);
    static int parseCodecInfo(const char *text, int len, KVideoEncPara &video, KAudioEncPara &audio, int &stream);
    static int parseCodecInfo(const char *text, int len, KVideoEncPara &video);
    static int parseCodecInfo(const char *text, int len, KAudioEncPara &audio);
    static int parseLiveSdp(const char *text, int len, KVideoEncPara &video, KAudioEncPara &audio);
    static int parseDeviceTime(const char *text, int len, QDateTime &time);
    static int parseStorageDisk(const char *text, int len, KStorageDisk &disk);
    static int parseWifiData(const char *text, int len, KWifiData &wifi);
    static int parse4gSignal(const char *text, int len, K4GSignal &signal);
    static int parseAlarm(const char *text, int len, KIPCAlarm &alarm);
    static int parseVodQueryDayResult(const char *text, int len, VodQueryDayResult &result);
    static int parseVodQueryMonthResult(const char *text, int len, VodQueryMonthResult &result);
    static int parseVodSdp(const char *text, int len, VodSdp &sdp);
};

#endif
