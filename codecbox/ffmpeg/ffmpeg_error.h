#pragma once
// FFmpeg's text for one of its error codes, in a 64-byte buffer, for log
// lines of the form "... failed with %x (%s)". Any thread.

extern "C" {
#include <libavutil/error.h>
}

struct FfmpegErrorText {
    explicit FfmpegErrorText(int error)
    {
        if (av_strerror(error, text, sizeof text) < 0)
            text[0] = '\0';
    }
    char text[64];
};

// FFmpeg's codes are negative; the log prints their two's complement in hex.
inline unsigned ffmpegErrorHex(int error)
{
    return static_cast<unsigned>(error);
}
