#ifndef FRAMESMITH_ABSTRACT_VIDEO_DL_THREAD_H
#define FRAMESMITH_ABSTRACT_VIDEO_DL_THREAD_H
// The base of the threads that download a recording from a device into MP4
// files: the download loop (read a frame, hand it to the subclass to save,
// end on the end of the recording, a save error, a read failure or a run of
// empty reads), the settings a caller gives before the start, the signals
// that report the download's course and the recorder the subclass writes
// with (one MP4 recorder in join mode).
//
// Threads: the setters, startDL and stopDL are called from the caller's
// thread (the settings before startDL, they are read by the download thread
// without a lock); run() and every virtual operation run in the download
// thread; the recorder writes in a thread of its own.

#include <atomic>
#include <cstddef>

#include <QDateTime>
#include <QSharedPointer>
#include <QString>
#include <QThread>

#include "framesmith_global.h"
#include "kframe_header.h"

class SaveMp4FFmpeg;

class FRAMESMITH_EXPORT AbstractVideoDLThread : public QThread
{
    Q_OBJECT

  public:
    // What readFrame answers.
    enum ReadResult {
        ReadFrame = 0,   // a frame is in the buffer
        ReadEnd = 1,     // the recording has ended
        ReadNoFrame = 2, // nothing arrived within the time-out
        ReadFailed = 3,  // the download cannot go on
        ReadSkipped = 4, // a frame was dropped (logged by the subclass); the download goes on
    };

    // The frame buffer of one download: 1 MiB of payload after the header.
    static constexpr std::size_t kFrameBufferSize = 1024 * 1024 + sizeof(KFrameHeader);
    // Empty reads in a row that end a download (the next one ends it).
    static constexpr int kMaxEmptyReads = 10;

    explicit AbstractVideoDLThread(QObject *parent = nullptr);
    ~AbstractVideoDLThread() override;

    void setSavePath(const QString &path) { savePath = path; }
    void setDateTime(const QDateTime &start, const QDateTime &end)
    {
        startTime = start;
        endTime = end;
    }
    void setReadTimeout(int ms) { readTimeout = ms; }
    void setSaveAudio(bool save) { saveAudio = save; }
    void setSaveInterval(int seconds) { saveInterval = seconds; }

    QString getSaveSubDir() const { return saveSubDir; }
    bool isStopped() const { return stopped.load(); }

    void startDL();
    // Waits without limit for the loop to end (after its current read).
    void stopDL();

  signals:
    void sig_downloadStart();
    void sig_downloadFinsh(bool finished);
    void sig_downloadPts(const qint64 &pts);
    void sig_downloadErrConnExceedMax();
    void sig_downloadError();

  protected:
    void run() override;

    virtual void initOption();
    virtual void makeSaveSubDir();
    virtual bool beforeDownload();
    virtual void afterDownload();
    // One of ReadResult; the buffer holds bufferSize bytes, a frame that
    // does not fit must never be written into it.
    virtual int readFrame(KFrameHeader *header, std::size_t bufferSize, int timeoutMs) = 0;
    // Non-zero: the frame could not be stored, the download ends.
    virtual int handleSaveMP4(KFrameHeader *header) = 0;

    std::atomic<bool> stopped{true};
    int emptyCount = 0;
    bool saveAudio = false;
    int saveInterval = -1;
    int readTimeout = 300;
    QString savePath;
    QString saveSubDir;
    QDateTime startTime;
    QDateTime endTime;
    qint64 progress[4] = {0, 0, 0, 0};
    QSharedPointer<SaveMp4FFmpeg> recorder;
};

#endif
