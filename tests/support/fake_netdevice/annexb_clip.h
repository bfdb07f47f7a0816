#pragma once
// Test clips made by the ffmpeg command and cut into frames: H.264/H.265
// Annex-B streams into access units (key frame flag per unit), G.711 and
// other raw audio into blocks. Used by the tests' main thread.

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

struct ClipFrame {
    QByteArray data;
    bool key = false;
};

// Runs ffmpeg with the arguments (after "-hide_banner -loglevel error -y");
// true when it exits 0 and the output file is not empty. The last argument is
// the output file.
bool runFfmpeg(const QStringList &arguments);

// Makes a test-pattern clip of `seconds` at 25 frames per second, key frame
// every `gop` frames; hevc selects H.265.
bool makeVideoClip(const QString &path, int width, int height, double seconds, int gop, bool hevc = false);

// A 1 kHz tone, mono, 8000 Hz, in the given ffmpeg codec and raw format
// ("pcm_alaw"/"alaw", "pcm_mulaw"/"mulaw", "g726" with bits per code / "g726").
bool makeAudioClip(const QString &path, const QString &codec, const QString &format, double seconds, int g726Bits = 0);

// Access units of an Annex-B stream; hevc for H.265 NAL headers.
std::vector<ClipFrame> splitAnnexB(const QByteArray &stream, bool hevc);

QByteArray readFileBytes(const QString &path);
