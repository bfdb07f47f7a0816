#pragma once
// Helpers of the playback and download tests: the device SDK started with
// the real MERC client library only, a fake MERC device on loopback, a MERC
// device connected to it (shared, as framesmith holds devices), and a
// recording made from an ffmpeg clip: a stream description, then H.264
// frames 40 ms apart with a key frame every second, timestamps on the
// device's wall clock.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDateTime>
#include <QProcess>
#include <QSharedPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "annexb_clip.h"
#include "fake_merc_device.h"
#include "knet_device.h"
#include "knetsdk.h"
#include "knetsdk_impl.h"
#include "merc_sdk/merc_sdk_startup.h"
#include "wait_until.h"

namespace playback_test
{

using quillet::test::FakeMercDevice;

// Begin of every test recording.
inline QDateTime recordingBegin()
{
    return QDateTime(QDate(2024, 1, 5), QTime(8, 0), Qt::UTC);
}

constexpr int kFrameStepMs = 40;

// The clip's access units, made once per program.
inline const std::vector<ClipFrame> &clipFrames()
{
    static std::vector<ClipFrame> frames = [] {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clip.h264"));
        if (!makeVideoClip(path, 320, 240, 4.0, 25))
            return std::vector<ClipFrame>();
        return splitAnnexB(readFileBytes(path), false);
    }();
    return frames;
}

inline FakeMercDevice::Frame streamInfo(int fileId = 1)
{
    FakeMercDevice::Frame f;
    f.type = 5;
    const std::string text = "{\"Channel\":0,\"FileID\":" + std::to_string(fileId) +
                             ",\"VideoEnable\":1,\"AudioEnable\":0,"
                             "\"Video\":{\"Encoder\":\"H.264\",\"Width\":320,\"Height\":240}}";
    f.payload.assign(text.begin(), text.end());
    return f;
}

inline FakeMercDevice::Frame videoFrame(const ClipFrame &unit, qint64 timestamp)
{
    FakeMercDevice::Frame f;
    f.type = unit.key ? 0 : 1;
    f.codec = 0;
    f.width = 320;
    f.height = 240;
    f.frameRate = 25;
    f.timestamp = static_cast<uint64_t>(timestamp);
    f.payload.assign(unit.data.begin(), unit.data.end());
    return f;
}

// The recording: its description, then every clip frame from `begin` on.
inline FakeMercDevice::VodStream recording(int intervalMs, qint64 begin = recordingBegin().toMSecsSinceEpoch())
{
    FakeMercDevice::VodStream stream;
    stream.frameIntervalMs = intervalMs;
    stream.frames.push_back(streamInfo());
    qint64 ts = begin;
    for (const ClipFrame &unit : clipFrames()) {
        stream.frames.push_back(videoFrame(unit, ts));
        ts += kFrameStepMs;
    }
    return stream;
}

inline QApplication &playbackApplication()
{
    static int argc = 1;
    static char name[] = "framesmith_playback_test";
    static char *argv[] = {name, nullptr};
    static QApplication *application =
        qobject_cast<QApplication *>(QCoreApplication::instance()) ? nullptr : new QApplication(argc, argv);
    return application ? *application : *qobject_cast<QApplication *>(QCoreApplication::instance());
}

// The SDK, a fake MERC device and a connected MERC device of one channel.
class MercPlaybackTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        playbackApplication();
        ASSERT_FALSE(clipFrames().empty()) << "ffmpeg made no clip";
        sdk.emplace();
        ASSERT_EQ(sdk->result, RetSuccess);
        fake = std::make_unique<FakeMercDevice>();
        std::string error;
        ASSERT_TRUE(fake->start(&error)) << error;
        device = QSharedPointer<KNetDevice>::create(CmdProtoMerc, 1, 2);
        device->setUserData(quillet::test::mercRecord());
        device->setParam(QString::fromStdString(fake->address()), fake->port());
        device->setUserName(QStringLiteral("admin"));
        device->setPassword(QStringLiteral("s3cret"));
        ASSERT_EQ(device->connect(2, 0), RetSuccess);
        ASSERT_TRUE(fake->waitLoggedIn(1, 5000));
    }
    void TearDown() override
    {
        if (device)
            device->disconnect();
        if (fake)
            fake->stop();
        sdk.reset();
    }

    int countReceived(uint16_t command) const
    {
        int n = 0;
        for (const auto &r : fake->received())
            if (r.command == command)
                ++n;
        return n;
    }
    bool waitReceived(uint16_t command, int count = 1)
    {
        return waitUntil([&] { return countReceived(command) >= count; });
    }

    std::optional<quillet::test::ScopedMercSdk> sdk;
    std::unique_ptr<FakeMercDevice> fake;
    QSharedPointer<KNetDevice> device;
};

// Duration of the MP4's video stream in seconds as ffprobe reads it; -1
// when ffprobe cannot read the file.
inline double probeDuration(const QString &file)
{
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                   QStringLiteral("v:0"), QStringLiteral("-count_packets"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=codec_name,nb_read_packets:format=duration"), QStringLiteral("-of"),
                   QStringLiteral("default=noprint_wrappers=1"), file});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return -1;
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    for (const QString &line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("duration=")))
            return line.mid(9).toDouble();
    return -1;
}

} // namespace playback_test
