// Downloads of a MERC recording from the fake MERC device: the end marker
// ends the download with its MP4 file named after its first and last frame
// (read back with ffprobe), an idle device ends it after its empty reads,
// and a start refused for the connection limit reports only that.
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "framesmith_clock.h"
#include "fs_log_capture.h"
#include "merc_vod_dl_thread.h"
#include "merc_wire.h"
#include "playback_support.h"

using namespace playback_test;
namespace wire = merc::wire;

namespace
{

class MercDownloadTest : public MercPlaybackTest
{
  protected:
    void configure(MERCVodDLThread &dl)
    {
        ASSERT_TRUE(dl.bindDevice(device, 0));
        dl.setSavePath(dir.path());
        dl.setDateTime(recordingBegin(), recordingBegin().addSecs(3600));
        dl.setReadTimeout(300);
    }
    QString vodDir() const
    {
        return dir.filePath(framesmith::currentDateTime().date().toString(QStringLiteral("yyyy-MM-dd")) +
                            QStringLiteral("/vod"));
    }

    QTemporaryDir dir;
};

TEST_F(MercDownloadTest, EndMarkerEndsTheDownloadWithANamedMp4)
{
    fake->setVodStream(recording(10));
    MERCVodDLThread dl;
    configure(dl);
    QSignalSpy started(&dl, &AbstractVideoDLThread::sig_downloadStart);
    QSignalSpy finished(&dl, &AbstractVideoDLThread::sig_downloadFinsh);
    QSignalSpy errors(&dl, &AbstractVideoDLThread::sig_downloadError);
    QSignalSpy progress(&dl, &AbstractVideoDLThread::sig_downloadPts);
    dl.startDL();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 60000));
    ASSERT_TRUE(dl.wait(20000));
    EXPECT_EQ(started.count(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool()) << "the end marker completes the download";
    EXPECT_EQ(errors.count(), 0);
    EXPECT_GE(progress.count(), 2) << "progress once a second of recording";
    EXPECT_TRUE(waitReceived(wire::CmdVodDownloadStop));

    // 100 frames 40 ms apart from 08:00:00: the last at 08:00:03.960.
    const QStringList files = QDir(vodDir()).entryList({QStringLiteral("*.mp4")}, QDir::Files);
    ASSERT_EQ(files, QStringList{QStringLiteral("20240105T080000_20240105T080003_0.mp4")});
    const double seconds = probeDuration(QDir(vodDir()).filePath(files.first()));
    EXPECT_GT(seconds, 3.8);
    EXPECT_LT(seconds, 4.2);
}

// Files split at the first key frame past the length limit (that frame ends
// the name of the file it closes); a file that
// runs past midnight starts at 00:00:00 of the download's start date.
TEST_F(MercDownloadTest, FilesSplitByLengthAndNamedAcrossMidnight)
{
    struct Case {
        const char *name;
        int saveInterval;
        QTime firstFrame;
        QStringList files;
    };
    const Case cases[] = {
        {"key frames at 0, 1, 2, 3 s; limit 1 s",
         1,
         QTime(8, 0),
         {QStringLiteral("20240105T080000_20240105T080002_0.mp4"),
          QStringLiteral("20240105T080002_20240105T080003_0.mp4")}},
        {"past midnight", -1, QTime(23, 59, 58), {QStringLiteral("20240105T000000_20240105T000001_0.mp4")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(vodDir()).removeRecursively();
        fake->setVodStream(
            recording(10, QDateTime(recordingBegin().date(), c.firstFrame, Qt::UTC).toMSecsSinceEpoch()));
        MERCVodDLThread dl;
        configure(dl);
        dl.setSaveInterval(c.saveInterval);
        QSignalSpy finished(&dl, &AbstractVideoDLThread::sig_downloadFinsh);
        dl.startDL();
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 60000));
        ASSERT_TRUE(dl.wait(20000));
        EXPECT_TRUE(finished.at(0).at(0).toBool());
        const QStringList files = QDir(vodDir()).entryList({QStringLiteral("*.mp4")}, QDir::Files, QDir::Name);
        EXPECT_EQ(files, c.files);
        for (const QString &file : files)
            EXPECT_GT(probeDuration(QDir(vodDir()).filePath(file)), 1.5) << file.toStdString();
    }
}

TEST_F(MercDownloadTest, IdleDeviceEndsTheDownloadAfterItsEmptyReads)
{
    FakeMercDevice::VodStream silent;
    silent.endMarker = false;
    silent.frameIntervalMs = 10;
    fake->setVodStream(silent);
    MERCVodDLThread dl;
    configure(dl);
    QSignalSpy started(&dl, &AbstractVideoDLThread::sig_downloadStart);
    QSignalSpy finished(&dl, &AbstractVideoDLThread::sig_downloadFinsh);
    QElapsedTimer timer;
    timer.start();
    dl.startDL();
    // Eleven empty reads of 300 ms: about 3.3 s; the bound only stops a
    // broken test.
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 30000));
    EXPECT_GE(timer.elapsed(), 3000);
    EXPECT_EQ(started.count(), 1);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(QDir(vodDir()).entryList({QStringLiteral("*.mp4")}, QDir::Files).isEmpty());
    EXPECT_TRUE(waitReceived(wire::CmdVodDownloadStop));
}

TEST_F(MercDownloadTest, RefusedStartReportsTheConnectionLimitOnly)
{
    FakeMercDevice::Script refused;
    refused.result = 115;
    fake->script(wire::CmdVodDownloadStart, refused);
    FsLogCapture log;
    MERCVodDLThread dl;
    configure(dl);
    QSignalSpy started(&dl, &AbstractVideoDLThread::sig_downloadStart);
    QSignalSpy finished(&dl, &AbstractVideoDLThread::sig_downloadFinsh);
    QSignalSpy limit(&dl, &AbstractVideoDLThread::sig_downloadErrConnExceedMax);
    QSignalSpy errors(&dl, &AbstractVideoDLThread::sig_downloadError);
    dl.startDL();
    ASSERT_TRUE(dl.wait(20000));
    ASSERT_TRUE(waitUntil([&] { return limit.count() == 1; }));
    EXPECT_EQ(started.count(), 0);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(errors.count(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("(mcvdlthr) vod dl start err 17")));
}

TEST(MercDownloadBind, NullDeviceIsRefused)
{
    FsLogCapture log;
    MERCVodDLThread dl;
    EXPECT_FALSE(dl.bindDevice(QSharedPointer<KNetDevice>(), 0));
    EXPECT_TRUE(log.contains(QStringLiteral("(mcvdlthr) dev is null")));
}

} // namespace
