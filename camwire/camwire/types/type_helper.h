#ifndef CAMWIRE_TYPE_HELPER_H
#define CAMWIRE_TYPE_HELPER_H

// Conversions between the protocol libraries' numbers and records and the
// SDK's own types. `transform` serves tavolink, `transformV2` the MERC
// client library. Stateless; called on the libraries' callback threads.

#include "camwire_global.h"
#include "ksdk_records.h"
#include "ksdk_types.h"
#include "tavolink_lan.h"

#ifdef CAMWIRE_HAVE_LIBMERC
#include "merc.h"
#endif

#if __has_include("tavolink.h")
#include "tavolink.h"
#define CAMWIRE_HAVE_TAVO_FRAMES 1
#endif

class CAMWIRE_EXPORT TypeHelper
{
  public:
    // tavolink connection state (1..10) to a channel status; any other state
    // gives ChannelCannotStart and a Qt warning.
    static KChannelStatus transform(const int &state, KChannelStatus &status);
    // MERC library result code to a channel status; unknown codes give
    // ChannelCannotStart and a Qt warning.
    static KChannelStatus transformV2(const int &code, KChannelStatus &status);

    // PTZ command to the library's command number: values the library does not
    // know (tavolink 0..19, MERC 0..15) leave `command` untouched and answer
    // false.
    static bool transform(const KPtzCommand &ptz, int &command);
    static bool transformV2(const KPtzCommand &ptz, int &command);

    // LAN transport of a search reply to the record's `source`.
    static int transform(const tav_lan_srv_e &kind, int &source);

    // tavolink frame records (tav_video_frame_s, tav_audio_frame_s). The
    // payload pointer is copied, not the payload: the result is valid only as
    // long as the library's record.
    template <typename TavVideoFrame> static KVideoFrame &transformVideo(const TavVideoFrame &in, KVideoFrame &out)
    {
        out.data = reinterpret_cast<const uint8_t *>(in.data);
        out.length = in.len;
        out.codec = in.codec;
        out.width = in.width;
        out.height = in.height;
        out.frameRate = in.info1;
        out.extra = in.info2;
        out.frameType = in.frame_type;
        out.timestamp = in.timestamp;
        return out;
    }

    template <typename TavAudioFrame> static KAudioFrame &transformAudio(const TavAudioFrame &in, KAudioFrame &out)
    {
        out.data = reinterpret_cast<const uint8_t *>(in.data);
        out.length = in.len;
        out.codec = in.codec;
        out.sampleRate = in.sample_rate;
        out.bitWidth = in.sample_width;
        out.channelCount = 1; // tavolink frames carry no channel count
        out.timestamp = in.timestamp;
        return out;
    }

#ifdef CAMWIRE_HAVE_TAVO_FRAMES
    static KVideoFrame &transform(const tav_video_frame_s &in, KVideoFrame &out)
    {
        return transformVideo(in, out);
    }
    static KAudioFrame &transform(const tav_audio_frame_s &in, KAudioFrame &out)
    {
        return transformAudio(in, out);
    }
#endif

#ifdef CAMWIRE_HAVE_LIBMERC
    // MERC library frames: types 0..3 are video, 4 audio. The payload pointer
    // is copied, not the payload.
    static KVideoFrame &transformV2(const mer_frame_s &in, KVideoFrame &out);
    static KAudioFrame &transformV2(const mer_frame_s &in, KAudioFrame &out);
#endif

    // Codec numbering of the libraries' frames to KAVCodecID (0 when unknown)
    // and back (-1 when unknown).
    static int toAVCodecId(uint32_t libraryCodec);
    static int toLibraryCodec(int avCodecId);
};

#endif
