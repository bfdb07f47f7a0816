/*
 * Translates numbers and frame records of the protocol libraries into the SDK's types, and PTZ
 * commands and codecs back again. The status functions give the same value through the reference
 * and as the result, and map what they don't know to a fallback, while the PTZ functions report an
 * unknown value by returning false. Frame conversions fill the caller's record and return a
 * reference to it, so the caller's object must outlive that reference.
 */
#include "type_helper.h"

#include <QtGlobal>

KChannelStatus TypeHelper::transform(const int &state, KChannelStatus &status)
{
    switch (state) {
    case 1:
        status = ChannelConnected;
        break;
    case 2:
        status = ChannelNoService;
        break;
    case 3:
        status = ChannelLimitReached;
        break;
    case 4:
        // From here on the two numberings are one apart, because KChannelStatus uses 4 for the
        // MERC login failure: state 4 becomes 5, and state 10 becomes 11. A plain cast would
        // therefore give wrong states.
        status = ChannelAuthFailed;
        break;
    case 5:
        status = ChannelConnectFailed;
        break;
    case 6:
        status = ChannelClosed;
        break;
    case 7:
        status = ChannelClosedByDevice;
        break;
    case 8:
        status = ChannelBroken;
        break;
    case 9:
        status = ChannelNoResource;
        break;
    case 10:
        status = ChannelUpgrading;
        break;
    default:
        qWarning("status = %d", state);
        status = ChannelCannotStart;
        break;
    }
    return status;
}

KChannelStatus TypeHelper::transformV2(const int &code, KChannelStatus &status)
{
    switch (code) {
    case 100:
        status = ChannelConnected;
        break;
    case 106:
        status = ChannelNoService;
        break;
    case 112:
        // The numbers cross over here: 112 becomes status 13 and 113 becomes status 12.
        status = ChannelMercFailure13;
        break;
    case 113:
        status = ChannelMercFailure12;
        break;
    case 114:
        status = ChannelConnectFailed;
        break;
    case 115:
        status = ChannelLimitReached;
        break;
    case 116:
        status = ChannelClosed;
        break;
    case 117:
        status = ChannelClosedByDevice;
        break;
    case 118:
        status = ChannelBroken;
        break;
    case 119:
        // MERC has two login failures that stay distinct: 119 becomes status 4, 120 becomes status
        // 5.
        status = ChannelAuthFailedMerc;
        break;
    case 120:
        status = ChannelAuthFailed;
        break;
    case 121:
        status = ChannelNoResource;
        break;
    case 133:
        status = ChannelUpgrading;
        break;
    default:
        qWarning("status = %d", code);
        status = ChannelCannotStart;
        break;
    }
    return status;
}

bool TypeHelper::transform(const KPtzCommand &ptz, int &command)
{
    const int value = static_cast<int>(ptz);
    // Only the range is checked, so numbers without an enumerator, such as 5 or 13, pass as well.
    if (value < 0 || value > 19)
        return false;
    command = value;
    return true;
}

bool TypeHelper::transformV2(const KPtzCommand &ptz, int &command)
{
    const int value = static_cast<int>(ptz);
    // PtzCentre (15) is the last command that passes; the preset commands 16 to 18 are refused.
    if (value < 0 || value > 15)
        return false;
    command = value;
    return true;
}

int TypeHelper::transform(const tav_lan_srv_e &kind, int &source)
{
    // The number is taken over unconverted, so it matches KSearchSource only while the library's
    // values agree with that enumeration.
    source = static_cast<int>(kind);
    return source;
}

// The numberings overlap, so a value must not be used unconverted: library codec 0 is H.264, but 0
// in KAVCodecID means none, and library codec 3 (G.711 A) becomes 33.
int TypeHelper::toAVCodecId(uint32_t libraryCodec)
{
    switch (libraryCodec) {
    case LibCodecH264:
        return AVCodecH264;
    case LibCodecH265:
        return AVCodecH265;
    case LibCodecVideo3:
        return AVCodecVideo3;
    case LibCodecG711A:
        return AVCodecG711A;
    case LibCodecG711U:
        return AVCodecG711U;
    case LibCodecPCM:
        return AVCodecPCM;
    default:
        return AVCodecNone;
    }
}

int TypeHelper::toLibraryCodec(int avCodecId)
{
    switch (avCodecId) {
    case AVCodecH264:
        return LibCodecH264;
    case AVCodecH265:
        return LibCodecH265;
    case AVCodecVideo3:
        return LibCodecVideo3;
    case AVCodecG711A:
        return LibCodecG711A;
    case AVCodecG711U:
        return LibCodecG711U;
    case AVCodecPCM:
        return LibCodecPCM;
    default:
        // Zero can't stand for unknown here, as it is the library's H.264.
        return -1;
    }
}

#ifdef CAMWIRE_HAVE_LIBMERC
KVideoFrame &TypeHelper::transformV2(const mer_frame_s &in, KVideoFrame &out)
{
    out.data = in.data;
    // A negative length becomes 0; cast directly, -1 would turn into 4294967295.
    out.length = in.length > 0 ? static_cast<uint32_t>(in.length) : 0u;
    out.codec = in.codec;
    out.width = in.video.width;
    out.height = in.video.height;
    out.frameRate = in.video.frame_rate;
    out.extra = in.video.extra;
    out.frameType = static_cast<uint32_t>(in.type);
    out.timestamp = in.timestamp;
    return out;
}

// in.type is not checked, so the caller must pick this overload for audio frames itself. Unlike
// the tavolink conversion, which sets one channel, this one takes the channel count from the
// frame.
KAudioFrame &TypeHelper::transformV2(const mer_frame_s &in, KAudioFrame &out)
{
    out.data = in.data;
    out.length = in.length > 0 ? static_cast<uint32_t>(in.length) : 0u;
    out.codec = in.codec;
    out.sampleRate = in.audio.sample_rate;
    out.bitWidth = in.audio.sample_width;
    out.channelCount = in.audio.channels;
    out.timestamp = in.timestamp;
    return out;
}
#endif
