// The stream thread base: start/stop/pause guards, the snapshot handshake,
// size texts, camera addresses, folders and reference counts.
#include "abstract_video_thread.h"

#include <atomic>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSemaphore>
#include <QTemporaryDir>

#include "wait_until.h"

namespace
{

// A thread whose run waits until the test lets it end.
class HeldThread : public AbstractVideoThread
{
  public:
    // Starts with no permits, so run() blocks until the test releases one. This keeps the thread
    // running for as long as a check needs it.
    QSemaphore release;

  protected:
    void run() override { release.acquire(); }
};

// Keeps a HeldThread running for one scope. Declare it after the thread: it is then destroyed
// first, and Qt does not allow a QThread to be destroyed while it still runs.
struct HeldRun {
    explicit HeldRun(HeldThread &t) : thread(t) { thread.play(); }
    ~HeldRun()
    {
        // The release has to come before the wait, or run() would stay blocked and wait() would
        // not return.
        thread.release.release();
        thread.wait();
    }
    HeldThread &thread;
};

// Tests that touch the application folder call this first, since QCoreApplication knows that
// folder only once an instance exists.
QCoreApplication &app()
{
    return testApplication();
}

} // namespace

TEST(AbstractVideoThread, RequestsOnAThreadThatDoesNotRunChangeNothing)
{
    HeldThread thread;
    // Neither request may be remembered: a pause made before the start must not show up once the
    // thread runs.
    thread.stop();
    thread.pause();
    EXPECT_FALSE(thread.getIsPause());
    EXPECT_FALSE(thread.isRunning());

    HeldRun run(thread);
    thread.pause();
    EXPECT_TRUE(thread.getIsPause());
    thread.play(); // running: left alone
    EXPECT_TRUE(thread.getIsPause());
    // next() lifts the pause, while play() on a running thread did not.
    thread.next();
    EXPECT_FALSE(thread.getIsPause());
}

// Both '*' and 'x' separate width from height. A text without a separator leaves 0 by 0, and a
// part that is not a number becomes 0 without spoiling the other, so "ax7" gives 0 by 7.
TEST(AbstractVideoThread, VideoSizeTexts)
{
    struct Case {
        const char *text;
        int width;
        int height;
    } const cases[] = {{"1920*1080", 1920, 1080}, {"1920x1080", 1920, 1080}, {"1280", 0, 0}, {"ax7", 0, 7}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        HeldThread thread;
        thread.setVideoSize(QString::fromLatin1(c.text));
        EXPECT_EQ(thread.getVideoWidth(), c.width);
        EXPECT_EQ(thread.getVideoHeight(), c.height);
    }
}

// An address has the form name|size|rate, where the later parts may be absent. '*' comes out as
// 'x', a missing or unreadable size and "0x0" fall back to 640x480, and the rate stays 0 if none
// is given.
TEST(AbstractVideoThread, CameraAddresses)
{
    struct Case {
        const char *url;
        const char *sizeIn;
        const char *name;
        const char *size;
        int rate;
    } const cases[] = {
        {"cam|1280*720|25", "", "cam", "1280x720", 25},
        {"cam", "0x0", "cam", "640x480", 0},
        {"cam|bad", "", "cam", "640x480", 0},
        {"cam|800x600", "", "cam", "800x600", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        QString name;
        // The size goes in as well as out: the second case passes "0x0" and expects it to be
        // replaced.
        QString size = QString::fromLatin1(c.sizeIn);
        int rate = 0;
        AbstractVideoThread::checkCameraUrl(QString::fromLatin1(c.url), name, size, rate);
        EXPECT_EQ(name, QString::fromLatin1(c.name));
        EXPECT_EQ(size, QString::fromLatin1(c.size));
        EXPECT_EQ(rate, c.rate);
    }
}

TEST(AbstractVideoThread, CheckPathMakesTheFolderUnderTheApplicationFolder)
{
    app();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The dot in "a.b" must not make that folder look like a file name; just the last part, x.mp4,
    // is left out.
    AbstractVideoThread::checkPath(dir.path() + QStringLiteral("/a.b/2024-01-02/live/x.mp4"));
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/a.b/2024-01-02/live")).exists());

    // The process id keeps test runs at the same time apart, because this folder lies beside the
    // program and not in a temporary place.
    const QString relative = QStringLiteral("fs-check-path-%1").arg(QCoreApplication::applicationPid());
    // A leading "./" stands for the application folder, not the current working directory.
    AbstractVideoThread::checkPath(QStringLiteral("./%1/live/x.mp4").arg(relative));
    const QString made = QCoreApplication::applicationDirPath() + QLatin1Char('/') + relative;
    EXPECT_TRUE(QDir(made + QStringLiteral("/live")).exists());
    QDir(made).removeRecursively();
}

TEST(AbstractVideoThread, ReferenceCountCountsViewersAndRecordings)
{
    HeldThread thread;
    // One viewer and one recording make 2. Stopping the recording takes back its own share and
    // leaves the viewer.
    thread.previewRef().store(1);
    thread.recordStart(AbstractVideoThread::MANUAL_RECORD);
    EXPECT_EQ(thread.referenceCount(), 2);
    thread.recordStart(static_cast<AbstractVideoThread::RecordType>(5)); // out of range: ignored
    EXPECT_EQ(thread.referenceCount(), 2);
    // A type outside the table has to be caught before it is used as an index; it yields -1 or an
    // empty name.
    EXPECT_EQ(thread.getSaveInterval(static_cast<AbstractVideoThread::RecordType>(5)), -1);
    EXPECT_TRUE(thread.getFileName(static_cast<AbstractVideoThread::RecordType>(-1)).isEmpty());
    thread.recordStop(AbstractVideoThread::MANUAL_RECORD);
    EXPECT_EQ(thread.referenceCount(), 1);
}

TEST(AbstractVideoThread, SizeChangeIsReportedOnlyForAKnownSize)
{
    HeldThread thread;
    std::atomic<int> changes{0};
    // Without a receiver object the lambda runs directly in the emitting thread, here the test's,
    // so the count is current as soon as checkVideoSize returns.
    QObject::connect(&thread, &AbstractVideoThread::receiveSizeChanged, [&] { ++changes; });
    // The size is still 0 by 0, so there is nothing to compare with: no signal, and the width is
    // left at 0.
    thread.checkVideoSize(1280, 720);
    EXPECT_EQ(thread.getVideoWidth(), 0);
    thread.setVideoSize(QStringLiteral("640x480"));
    thread.checkVideoSize(640, 480);
    EXPECT_EQ(changes.load(), 0);
    thread.checkVideoSize(1280, 720);
    EXPECT_EQ(changes.load(), 1);
    EXPECT_EQ(thread.getVideoWidth(), 1280);
}

TEST(AbstractVideoThread, SnapshotNeedsAViewerAndARunningThread)
{
    QTemporaryDir dir;
    const QString name = dir.path() + QStringLiteral("/snap/a.jpg");
    HeldThread thread;
    thread.previewRef().store(1);
    thread.snap(name); // not running
    EXPECT_FALSE(thread.getIsSnap());
    {
        HeldRun run(thread);
        // Now the thread runs but nobody watches. The refusal must come before the folder is made,
        // so a rejected request leaves nothing on disk.
        thread.previewRef().store(0);
        thread.snap(name);
        EXPECT_FALSE(thread.getIsSnap());
        EXPECT_FALSE(QDir(dir.path() + QStringLiteral("/snap")).exists());
        thread.previewRef().store(1);
        thread.snap(name);
        // The flag stays set because run() is held and nothing takes the picture.
        EXPECT_TRUE(thread.getIsSnap());
        EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/snap")).exists());
    }
}

TEST(AbstractVideoThread, PngSnapshotIsStoredAsJpeg)
{
    app();
    QTemporaryDir dir;
    const QString png = dir.path() + QStringLiteral("/s.png");
    QImage picture(32, 16, QImage::Format_RGB888);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(png, "png"));

    HeldThread thread;
    thread.setSnapName(png);
    // The preview flag asks for the picture to be handed out through snapImage, which the lambda
    // below records.
    thread.setSnapPreview(true);
    QString carried;
    QImage shown;
    QObject::connect(&thread, &AbstractVideoThread::snapImage, [&](const QImage &image, const QString &file) {
        shown = image;
        carried = file;
    });
    // Called directly on a thread that was not started, so the conversion and the signal are
    // finished when it returns.
    thread.snapFinsh();

    const QString jpg = dir.path() + QStringLiteral("/s.jpg");
    EXPECT_EQ(carried, jpg);
    EXPECT_FALSE(QFile::exists(png));
    // The reader reports the format it finds in the data, so a PNG that was merely renamed would
    // fail here.
    EXPECT_EQ(QImageReader(jpg).format(), QByteArray("jpeg"));
    EXPECT_EQ(shown.size(), QSize(32, 16));
    EXPECT_FALSE(thread.getIsSnap());
}
