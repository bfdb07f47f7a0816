// The download loop of the download thread base against a scripted
// subclass: which reads end a download and how, which signals follow, and
// that afterDownload runs at every end once the download began.
#include <vector>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "abstract_video_dl_thread.h"
#include "fs_log_capture.h"
#include "wait_until.h"

namespace
{

using R = AbstractVideoDLThread;

// Reads answer the script in turn, then "nothing arrived" forever.
class ScriptedDownload : public AbstractVideoDLThread
{
  public:
    // Indexed by readCalls, which is not reset between downloads of one object. The loop's thread
    // reads it without a lock, so fill it only while that thread is not running.
    std::vector<int> reads;
    bool refuseStart = false;
    int saveResult = 0;
    std::atomic<int> saved{0};
    std::atomic<int> afterCalls{0};
    std::atomic<int> readCalls{0};
    // Not atomic: the download thread writes it, and the test reads it only after wait() has
    // joined that thread.
    std::size_t seenBufferSize = 0;

    // The running loop calls the overrides and members of this class, so the thread has to end
    // before they are destroyed; a stop in the base destructor would come too late.
    ~ScriptedDownload() override { stopDL(); }

  protected:
    bool beforeDownload() override { return !refuseStart; }
    void afterDownload() override { afterCalls.fetch_add(1); }
    int readFrame(KFrameHeader *header, std::size_t bufferSize, int timeoutMs) override
    {
        seenBufferSize = bufferSize;
        // fetch_add gives the value before the increment, so the first read takes entry 0.
        const size_t at = static_cast<size_t>(readCalls.fetch_add(1));
        if (at < reads.size()) {
            if (reads[at] == R::ReadFrame) {
                header->frameType = 0;
                header->length = 0;
            }
            return reads[at];
        }
        // Stands in for the blocking wait of a real read; without it an exhausted script would run
        // through its empty reads at once.
        QThread::msleep(static_cast<unsigned long>(timeoutMs));
        return R::ReadNoFrame;
    }
    int handleSaveMP4(KFrameHeader *) override
    {
        // Counted before the result is known, so a failed save counts too: the "save error" case
        // expects 1.
        saved.fetch_add(1);
        // The override has to clear the count of empty reads itself. Without this, the script with
        // ten empty reads on each side of a frame would reach eleven just after the frame and end
        // as unfinished.
        emptyCount = 0;
        return saveResult;
    }
};

// One script with its expected outcome: expectFinished is the flag carried by sig_downloadFinsh,
// expectErrors the number of sig_downloadError signals.
struct Case {
    const char *name;
    std::vector<int> reads;
    int saveResult;
    int expectSaved;
    bool expectFinished;
    int expectErrors;
};

class DownloadLoopTest : public ::testing::TestWithParam<Case>
{
  protected:
    void SetUp() override { testApplication(); }
};

TEST_P(DownloadLoopTest, EndsAsTheReadsSay)
{
    const Case &c = GetParam();
    ScriptedDownload dl;
    dl.reads = c.reads;
    dl.saveResult = c.saveResult;
    dl.setReadTimeout(1);
    QSignalSpy started(&dl, &AbstractVideoDLThread::sig_downloadStart);
    QSignalSpy finished(&dl, &AbstractVideoDLThread::sig_downloadFinsh);
    QSignalSpy errors(&dl, &AbstractVideoDLThread::sig_downloadError);
    dl.startDL();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; })) << c.name;
    EXPECT_TRUE(dl.wait(20000));
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toBool(), c.expectFinished) << c.name;
    EXPECT_EQ(errors.count(), c.expectErrors) << c.name;
    EXPECT_EQ(dl.saved.load(), c.expectSaved) << c.name;
    EXPECT_EQ(dl.afterCalls.load(), 1) << c.name;
    EXPECT_EQ(dl.seenBufferSize, AbstractVideoDLThread::kFrameBufferSize);
}

const int F = R::ReadFrame, E = R::ReadEnd, N = R::ReadNoFrame, X = R::ReadFailed, S = R::ReadSkipped;

// A failed read and a failed save both finish with false, but only the save raises the error
// signal. In "read failure" the third entry is never reached, hence one saved frame.
INSTANTIATE_TEST_SUITE_P(
    Reads, DownloadLoopTest,
    ::testing::Values(Case{"end of recording", {F, F, E}, 0, 2, true, 0},
                      Case{"skipped frames go on", {F, S, S, F, E}, 0, 2, true, 0},
                      Case{"read failure", {F, X, F}, 0, 1, false, 0}, Case{"save error", {F, F}, -1, 1, false, 1},
                      // Ten empty reads are tolerated, the eleventh ends it.
                      Case{"ten empty reads then the end", {N, N, N, N, N, N, N, N, N, N, E}, 0, 0, true, 0},
                      Case{"a frame resets the empty count",
                           {N, N, N, N, N, N, N, N, N, N, F, N, N, N, N, N, N, N, N, N, N, E},
                           0,
                           1,
                           true,
                           0},
                      Case{"idle", {}, 0, 0, false, 0}),
    [](const ::testing::TestParamInfo<Case> &info) {
        // Test names may hold only letters, digits and underscores, so "read failure" becomes
        // "read_failure"; names must stay distinct after that.
        std::string name = info.param.name;
        for (char &ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(DownloadLoop, RefusedStartEmitsNothing)
{
    testApplication();
    FsLogCapture log;
    ScriptedDownload dl;
    dl.refuseStart = true;
    QSignalSpy started(&dl, &AbstractVideoDLThread::sig_downloadStart);
    QSignalSpy finished(&dl, &AbstractVideoDLThread::sig_downloadFinsh);
    dl.startDL();
    ASSERT_TRUE(dl.wait(20000));
    // Delivers signals still queued for this thread, so the zero counts below are not just early.
    QCoreApplication::processEvents();
    EXPECT_EQ(started.count(), 0);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(dl.afterCalls.load(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("(atvdlthr) before download thr err")));
}

TEST(DownloadLoop, StopEndsAfterTheCurrentReadAndRunsAfterDownload)
{
    testApplication();
    ScriptedDownload dl;
    // Eleven empty reads of 20 ms leave roughly 220 ms in which to stop the loop before the idle
    // limit ends it.
    dl.setReadTimeout(20);
    QSignalSpy finished(&dl, &AbstractVideoDLThread::sig_downloadFinsh);
    dl.startDL();
    ASSERT_TRUE(waitUntil([&] { return dl.readCalls.load() >= 2; }));
    dl.stopDL();
    // Checked with no wait in between: stopDL returns only once the thread has ended.
    EXPECT_FALSE(dl.isRunning());
    QCoreApplication::processEvents();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_EQ(dl.afterCalls.load(), 1);

    // The same object downloads again.
    dl.reads.assign(static_cast<size_t>(dl.readCalls.load()) + 1, R::ReadEnd);
    dl.startDL();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 2; }));
    EXPECT_TRUE(finished.at(1).at(0).toBool());
}

} // namespace
