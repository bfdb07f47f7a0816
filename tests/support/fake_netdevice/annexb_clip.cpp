/*
 * Builds short test clips by running the ffmpeg command, then cuts the resulting elementary stream
 * into frames in memory. The clip makers put together an argument list with the output path last,
 * because runFfmpeg checks that last argument as the result file. A test would make a clip, load
 * it with readFileBytes and, for video, pass the bytes to splitAnnexB with the same hevc flag the
 * clip was made with. Nothing is shared between calls except the files on disk.
 */
#include "annexb_clip.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

// Blocks until ffmpeg ends, at most 120 s. A command that cannot be started also ends in false,
// because waitForFinished fails then. The list must not be empty, since last() is read from it.
bool runFfmpeg(const QStringList &arguments)
{
    QProcess process;
    QStringList all{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                    QStringLiteral("-y")};
    all += arguments;
    process.start(QStringLiteral("ffmpeg"), all);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    // A missing file has size 0 for QFileInfo, so this covers both no output and empty output.
    return QFileInfo(arguments.last()).size() > 0;
}

// With seconds 2 and gop 25 the source gives 50 frames, with key frames expected at 0 and 25.
// Neither branch produces B-frames (bframes=0, baseline profile), so frames are stored in display
// order and a feeder can give them rising timestamps.
bool makeVideoClip(const QString &path, int width, int height, double seconds, int gop, bool hevc)
{
    QStringList args{QStringLiteral("-f"),       QStringLiteral("lavfi"),
                     QStringLiteral("-i"),       QStringLiteral("testsrc=size=%1x%2:rate=25").arg(width).arg(height),
                     QStringLiteral("-t"),       QString::number(seconds),
                     QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
    if (hevc)
        args += {QStringLiteral("-c:v"),
                 QStringLiteral("libx265"),
                 QStringLiteral("-preset"),
                 QStringLiteral("ultrafast"),
                 QStringLiteral("-x265-params"),
                 QStringLiteral("keyint=%1:min-keyint=%1:log-level=error:bframes=0").arg(gop),
                 QStringLiteral("-f"),
                 QStringLiteral("hevc")};
    else
        args += {QStringLiteral("-c:v"),       QStringLiteral("libx264"),
                 QStringLiteral("-preset"),    QStringLiteral("veryfast"),
                 QStringLiteral("-profile:v"), QStringLiteral("baseline"),
                 QStringLiteral("-g"),         QString::number(gop),
                 QStringLiteral("-bsf:v"),     QStringLiteral("h264_mp4toannexb"),
                 QStringLiteral("-f"),         QStringLiteral("h264")};
    args += path;
    return runFfmpeg(args);
}

bool makeAudioClip(const QString &path, const QString &codec, const QString &format, double seconds, int g726Bits)
{
    QStringList args{QStringLiteral("-f"),   QStringLiteral("lavfi"),
                     QStringLiteral("-i"),   QStringLiteral("sine=frequency=1000:sample_rate=8000"),
                     QStringLiteral("-t"),   QString::number(seconds),
                     QStringLiteral("-ac"),  QStringLiteral("1"),
                     QStringLiteral("-c:a"), codec};
    // G.726 takes its code size from the bit rate: 4 bits at 8000 samples per second is 32000
    // bit/s. With 0 the option is left out and the codec's own rate applies.
    if (g726Bits > 0)
        args += {QStringLiteral("-b:a"), QString::number(g726Bits * 8000)};
    args += {QStringLiteral("-f"), format, path};
    return runFfmpeg(args);
}

namespace
{

// Half-open byte range [begin, end) of one NAL unit inside the stream, without its start code.
struct Nal {
    int begin; // first byte after the start code
    int end;
};

// Scans for 00 00 01; a NAL ends where the next start code begins or at the end of the stream.
// Bytes before the first start code are skipped. For 00 00 00 01 67 AA 00 00 00 01 68 the matches
// are at 1 and 7, giving {4, 6} and {10, 11}.
std::vector<Nal> findNals(const QByteArray &stream)
{
    std::vector<Nal> nals;
    const int size = stream.size();
    const auto *bytes = reinterpret_cast<const uint8_t *>(stream.constData());
    int i = 0;
    int current = -1;
    while (i + 3 <= size) {
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1) {
            if (current >= 0) {
                int end = i;
                if (end > current && bytes[end - 1] == 0)
                    --end; // the leading zero of a 4-byte start code
                nals.push_back({current, end});
            }
            current = i + 3;
            i += 3;
        } else {
            ++i;
        }
    }
    if (current >= 0 && current < size)
        nals.push_back({current, size});
    return nals;
}

} // namespace

// Collects NALs into a unit until a picture is in it and the next picture or parameter set
// arrives. Parameter sets therefore travel in front of the picture they precede, and other NALs
// such as SEI join whichever unit is open.
std::vector<ClipFrame> splitAnnexB(const QByteArray &stream, bool hevc)
{
    std::vector<ClipFrame> frames;
    const auto *bytes = reinterpret_cast<const uint8_t *>(stream.constData());
    ClipFrame current;
    bool hasPicture = false;
    for (const Nal &nal : findNals(stream)) {
        if (nal.end <= nal.begin)
            continue;
        // H.264 keeps the type in the low 5 bits (0x65 gives 5, an IDR slice); H.265 keeps it in
        // the 6 bits above the lowest one (0x26 gives 19, also IDR).
        const int type = hevc ? (bytes[nal.begin] >> 1) & 0x3f : bytes[nal.begin] & 0x1f;
        const bool picture = hevc ? type < 32 : (type == 1 || type == 5);
        const bool key = hevc ? (type >= 16 && type <= 21) : type == 5;
        const bool parameter = hevc ? (type >= 32 && type <= 35) : (type == 7 || type == 8 || type == 9);
        // A parameter set or a second picture begins the next unit (one slice
        // per picture in the clips made here).
        if (hasPicture && (picture || parameter)) {
            frames.push_back(current);
            current = ClipFrame();
            hasPicture = false;
        }
        // Start codes are written back as 4 bytes, whichever length the input had. The explicit
        // size matters, as the zeros would end a plain C string at once.
        current.data += QByteArray::fromRawData("\x00\x00\x00\x01", 4);
        current.data += stream.mid(nal.begin, nal.end - nal.begin);
        current.key = current.key || key;
        hasPicture = hasPicture || picture;
    }
    // Parameter sets left at the end without a picture are dropped, so a returned frame has a
    // picture in it.
    if (hasPicture)
        frames.push_back(current);
    return frames;
}

// Gives an empty array both for a file that cannot be opened and for an empty one.
QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
