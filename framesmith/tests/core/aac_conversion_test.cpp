// G.711 and G.726 to AAC: the ADTS output of ffmpeg-made clips decodes with
// ffmpeg to the expected length, and the output does not depend on how the
// input is cut into calls.
#include "easy_aac_encoder.h"

#include <vector>

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "annexb_clip.h"

namespace
{

// Builds the settings for one 8 kHz, mono, 16-bit stream. The codec numbers follow the case table
// below: 0 is mu-law, 1 A-law, 2 raw PCM and 3 G.726. Only G.726 needs g726Bits, the bits per
// sample: 16 kbit/s over 8000 samples is 2, 40 kbit/s is 5. Fields not set here stay zero.
InitParam paramFor(uint8_t codec, int g726Bits = 0)
{
    InitParam param{};
    param.ucAudioCodec = codec;
    param.ucAudioChannel = 1;
    param.u32AudioSamplerate = 8000;
    param.u32PCMBitSize = 16;
    param.g726CodeSize = g726Bits;
    return param;
}

// Feeds the input in blocks of `block` bytes and gathers every output.
QByteArray convert(const InitParam &param, const QByteArray &input, int block)
{
    // Each call gets a fresh encoder, so two conversions share no state and their outputs can be
    // compared byte for byte. Nothing is drained after the last block: the result holds just what
    // the calls returned, without an unfinished last frame.
    EasyAACEncoder_Handle handle = Easy_AACEncoder_Init(param);
    EXPECT_NE(handle, nullptr);
    QByteArray aac;
    std::vector<uint8_t> out(EASY_AAC_MAX_OUTPUT_BYTES);
    for (int offset = 0; offset < input.size(); offset += block) {
        // The last block may be shorter: 16000 bytes cut by 99 end with a block of 61.
        const int n = std::min(block, input.size() - offset);
        // A value no call is expected to return, so the comparison below fails if the encoder
        // leaves the count unwritten.
        uint32_t produced = 12345;
        const int32_t result = Easy_AACEncoder_Encode(
            handle, reinterpret_cast<const uint8_t *>(input.constData()) + offset, n, out.data(), &produced);
        EXPECT_GE(result, 0);
        EXPECT_EQ(static_cast<uint32_t>(result), produced);
        aac.append(reinterpret_cast<const char *>(out.data()), result);
    }
    Easy_AACEncoder_Release(handle);
    return aac;
}

// ffprobe's duration of an ADTS file, -1 when it cannot be read.
double probeDuration(const QString &path)
{
    QProcess probe;
    // Counting packets makes ffprobe read the whole file. ADTS carries no total length, so the
    // duration is worked out from the frame count.
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_packets"),
                 QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name,profile,nb_read_packets"),
                 QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        return -1;
    const QStringList fields = QString::fromUtf8(probe.readAllStandardOutput()).trimmed().split(QLatin1Char(','));
    // Exactly one line such as "aac,LC,31" passes. A second stream would add fields, and another
    // codec or profile is treated like an unreadable file.
    if (fields.size() != 3 || fields.at(0) != QLatin1String("aac") || fields.at(1) != QLatin1String("LC"))
        return -1;
    // An AAC-LC frame holds 1024 samples, 128 ms at 8 kHz, so 31 packets give 3.968 s. The rate is
    // fixed here, which ties this helper to 8 kHz output.
    return fields.at(2).toInt() * 1024.0 / 8000.0;
}

// Decodes the whole file; true when ffmpeg reports no error at all.
bool decodesCleanly(const QString &path)
{
    QProcess decode;
    decode.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                            QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    // With "-v error" ffmpeg prints nothing but errors, so an empty error stream is part of the
    // check: ffmpeg can skip a damaged frame and still exit with 0.
    return decode.waitForFinished(60000) && decode.exitCode() == 0 && decode.readAllStandardError().isEmpty();
}

} // namespace

// Takes each codec through the whole chain: ffmpeg makes a raw clip, the converter turns it into
// ADTS, and ffmpeg and ffprobe judge the file. A failed ASSERT ends the test, so later codecs are
// not tried after it.
TEST(AacConversion, ClipsBecomeDecodableAacOfTheExpectedLength)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char *name;
        const char *ffmpegCodec;
        const char *format;
        uint8_t codec;
        int g726Bits;
    } const cases[] = {
        {"alaw", "pcm_alaw", "alaw", 1, 0},  {"mulaw", "pcm_mulaw", "mulaw", 0, 0}, {"g726-16k", "g726", "g726", 3, 2},
        {"g726-24k", "g726", "g726", 3, 3},  {"g726-32k", "g726", "g726", 3, 4},    {"g726-40k", "g726", "g726", 3, 5},
        {"pcm", "pcm_s16le", "s16le", 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString clip = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".raw"));
        ASSERT_TRUE(
            makeAudioClip(clip, QString::fromLatin1(c.ffmpegCodec), QString::fromLatin1(c.format), 4.0, c.g726Bits));
        // 160 bytes are 20 ms of G.711 but 10 ms of PCM and 80 ms of 2-bit G.726, so the calls do
        // not line up with the 1024-sample AAC frames.
        const QByteArray aac = convert(paramFor(c.codec, c.g726Bits), readFileBytes(clip), 160);
        ASSERT_FALSE(aac.isEmpty());
        const QString out = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".aac"));
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(aac);
        // Closing flushes the buffered bytes; the ffmpeg process started next would otherwise see
        // a short file.
        file.close();
        EXPECT_TRUE(decodesCleanly(out));
        // 4 s of input; the encoder's start-up delay and the partial last
        // frame stay inside the converter.
        const double seconds = probeDuration(out);
        // 4 s are 32000 samples, or 31.25 frames. The two bounds accept 28 to 31 frames: 27 would
        // last 3.456 s and 32 would last 4.096 s.
        EXPECT_GT(seconds, 3.5);
        EXPECT_LE(seconds, 4.0);
    }
}

TEST(AacConversion, OutputDoesNotDependOnHowTheInputIsCut)
{
    QByteArray input(16000, '\0');
    // 37 is odd, so the pattern runs through all 256 byte values before it repeats, and the
    // decoding of every A-law code has a part in the result.
    for (int i = 0; i < input.size(); ++i)
        input[i] = static_cast<char>((i * 37) & 0xff);
    const QByteArray byChunks = convert(paramFor(1), input, 160);
    ASSERT_FALSE(byChunks.isEmpty());
    // 100 does not divide evenly into the 160-byte blocks of the reference, so call borders fall
    // at other places. 4000 bytes, half a second, reach over several AAC frames in one call.
    EXPECT_EQ(convert(paramFor(1), input, 100), byChunks);
    EXPECT_EQ(convert(paramFor(1), input, 4000), byChunks);
    // Every other codec reads its input another way.
    EXPECT_NE(convert(paramFor(2), input, 160), byChunks);
    EXPECT_NE(convert(paramFor(0), input, 160), byChunks);
    // 16-bit PCM is taken in whole samples however it is cut.
    const QByteArray pcmByChunks = convert(paramFor(2), input, 320);
    // 99 is odd, so the first call ends in the middle of a 16-bit sample. The spare byte has to be
    // kept for the next call; losing it would shift every later sample by one byte.
    EXPECT_EQ(convert(paramFor(2), input, 99), pcmByChunks);
    EXPECT_EQ(convert(paramFor(2), input, 4000), pcmByChunks);
}

TEST(AacConversion, RefusedInputs)
{
    std::vector<uint8_t> out(EASY_AAC_MAX_OUTPUT_BYTES);
    uint32_t produced = 0;
    uint8_t data[160] = {};
    // A null handle gives -1, which callers can tell from the 0 of a call that merely has no
    // output yet.
    EXPECT_EQ(Easy_AACEncoder_Encode(nullptr, data, sizeof(data), out.data(), &produced), -1);
    // Releasing a null handle has to return quietly; the check is that the test goes on.
    Easy_AACEncoder_Release(nullptr);

    InitParam badRate = paramFor(1);
    // 12345 Hz is not one of the AAC sampling rates, so creation itself must fail instead of a
    // later encode.
    badRate.u32AudioSamplerate = 12345;
    EXPECT_EQ(Easy_AACEncoder_Init(badRate), nullptr);

    // More than the queue holds is dropped whole; what was queued stays.
    QByteArray input(4000, '\x55');
    EasyAACEncoder_Handle handle = Easy_AACEncoder_Init(paramFor(1));
    ASSERT_NE(handle, nullptr);
    // One byte more than 128 KiB. The refusal is reported as 0 bytes of output, not as an error,
    // and the handle stays usable.
    std::vector<uint8_t> huge(131073, 0x55);
    EXPECT_EQ(Easy_AACEncoder_Encode(handle, huge.data(), static_cast<int32_t>(huge.size()), out.data(), &produced), 0);
    QByteArray withDrop;
    // 4000 is 25 times 160, so the fixed block length does not read past the input.
    for (int offset = 0; offset < input.size(); offset += 160) {
        const int32_t n = Easy_AACEncoder_Encode(handle, reinterpret_cast<const uint8_t *>(input.constData()) + offset,
                                                 160, out.data(), &produced);
        ASSERT_GE(n, 0);
        withDrop.append(reinterpret_cast<const char *>(out.data()), n);
    }
    Easy_AACEncoder_Release(handle);
    // The same bytes as from a fresh encoder show that no part of the dropped block got into the
    // stream.
    EXPECT_EQ(withDrop, convert(paramFor(1), input, 160));
}

TEST(AacConversion, LargeQueuedInputIsConvertedOverSeveralCallsWithinTheBound)
{
    // 16 s of A-law at once: more AAC than one call may write.
    const QByteArray input(128000, '\x55');
    EasyAACEncoder_Handle handle = Easy_AACEncoder_Init(paramFor(1));
    ASSERT_NE(handle, nullptr);
    // The 64 extra bytes are a guard zone filled with 0xAA. Any change there means that the call
    // wrote past its promised maximum.
    std::vector<uint8_t> out(EASY_AAC_MAX_OUTPUT_BYTES + 64, 0xAA);
    uint32_t produced = 0;
    int32_t total = Easy_AACEncoder_Encode(handle, reinterpret_cast<const uint8_t *>(input.constData()), input.size(),
                                           out.data(), &produced);
    ASSERT_GE(total, 0);
    EXPECT_LE(produced, static_cast<uint32_t>(EASY_AAC_MAX_OUTPUT_BYTES));
    for (std::size_t i = EASY_AAC_MAX_OUTPUT_BYTES; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0xAA);
    int32_t more = 0;
    int calls = 0;
    do {
        // A call with no input goes on with what is still queued. The loop ends at the first call
        // that yields nothing, and the limit of 100 keeps a faulty encoder from hanging the test.
        more = Easy_AACEncoder_Encode(handle, nullptr, 0, out.data(), &produced);
        ASSERT_GE(more, 0);
        total += more;
    } while (more > 0 && ++calls < 100);
    Easy_AACEncoder_Release(handle);
    // The total length must equal that of the same input fed in small blocks, so the bound delays
    // output but loses none. Contents are not compared here.
    EXPECT_EQ(total, convert(paramFor(1), input, 160).size());
}
