// Fuzz target: one reader of a device's JSON answers, chosen at build time by
// CAMWIRE_FUZZ_PARSER, fed the body exactly as long as it came (no NUL in
// reach), as the device layer hands it on from the protocol libraries.
#include "kmessage_parse.h"

#include "fuzz_quiet.h"

#include <climits>
#include <vector>

namespace
{

// The build pastes the text of CAMWIRE_FUZZ_PARSER behind Parser::, so the macro must be spelled
// exactly like one of these enumerators; any other word fails to compile.
enum class Parser {
    ParseLanSearchData,
    ParseCodecInfo,
    ParseLiveSdp,
    ParseDeviceTime,
    ParseStorageDisk,
    ParseWifiData,
    Parse4gSignal,
    ParseAlarm,
    ParseVodQueryDayResult,
    ParseVodQueryMonthResult,
    ParseVodSdp,
};

#ifndef CAMWIRE_FUZZ_PARSER
#error "CAMWIRE_FUZZ_PARSER names the parser of this target"
#endif
// Being a constant, it makes one case of the switch below run in a given binary, while the calls
// of the other cases are still compiled and checked.
constexpr Parser kParser = Parser::CAMWIRE_FUZZ_PARSER;

// Each case makes its output objects afresh, so nothing one input filled in reaches the next. What
// the parser reports is dropped: a run looks for crashes and bad memory accesses, not for right
// answers.
void parse(const char *text, int len)
{
    switch (kParser) {
    case Parser::ParseLanSearchData: {
        KDevSrchUserData data;
        KMessageParse::parseLanSearchData(text, len, data);
        break;
    }
    case Parser::ParseCodecInfo: {
        KVideoEncPara video;
        KAudioEncPara audio;
        int stream = 0;
        KMessageParse::parseCodecInfo(text, len, video, audio, stream);
        // The one-output overloads get the objects the full call has just worked on, so they also
        // run on outputs that may no longer hold their defaults.
        KMessageParse::parseCodecInfo(text, len, video);
        KMessageParse::parseCodecInfo(text, len, audio);
        break;
    }
    case Parser::ParseLiveSdp: {
        KVideoEncPara video;
        KAudioEncPara audio;
        KMessageParse::parseLiveSdp(text, len, video, audio);
        break;
    }
    case Parser::ParseDeviceTime: {
        QDateTime time;
        KMessageParse::parseDeviceTime(text, len, time);
        break;
    }
    case Parser::ParseStorageDisk: {
        KStorageDisk disk;
        KMessageParse::parseStorageDisk(text, len, disk);
        break;
    }
    case Parser::ParseWifiData: {
        KWifiData wifi;
        KMessageParse::parseWifiData(text, len, wifi);
        break;
    }
    case Parser::Parse4gSignal: {
        K4GSignal signal;
        KMessageParse::parse4gSignal(text, len, signal);
        break;
    }
    case Parser::ParseAlarm: {
        KIPCAlarm alarm;
        KMessageParse::parseAlarm(text, len, alarm);
        break;
    }
    case Parser::ParseVodQueryDayResult: {
        VodQueryDayResult result;
        KMessageParse::parseVodQueryDayResult(text, len, result);
        break;
    }
    case Parser::ParseVodQueryMonthResult: {
        VodQueryMonthResult result;
        KMessageParse::parseVodQueryMonthResult(text, len, result);
        break;
    }
    case Parser::ParseVodSdp: {
        VodSdp sdp;
        KMessageParse::parseVodSdp(text, len, sdp);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    camwire_fuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The parsers take an int length; a larger size would not survive the cast below.
    if (size > INT_MAX)
        return 0;
    // The heap copy ends where the input ends, so with 7 bytes a read of text[7] is outside the
    // allocation and a sanitizer can report it. Empty input gives length 0 and a pointer that may
    // be null.
    const std::vector<char> body(data, data + size);
    parse(body.data(), static_cast<int>(body.size()));
    return 0;
}
