/*
 * Drives the download of a recording: prepare, then read frames and pass each to the subclass
 * until something ends the loop. A stop request is noticed between reads. The finish signal
 * carries true only when the reader reported the end of the recording, so stops, errors and failed
 * reads all give false.
 */
#include "abstract_video_dl_thread.h"

#include <cstring>
#include <memory>

#include "framesmith_log.h"
#include "quihelper.h"
#include "save_mp4_ffmpeg.h"

AbstractVideoDLThread::AbstractVideoDLThread(QObject *parent)
    : QThread(parent), recorder(QSharedPointer<SaveMp4FFmpeg>::create())
{
    recorder->setJoin(true);
}

AbstractVideoDLThread::~AbstractVideoDLThread()
{
    // The loop reads the subclass's members; it must not outlive them.
    stopDL();
}

void AbstractVideoDLThread::startDL()
{
    // A start during a running download is ignored and leaves its state alone.
    if (isRunning())
        return;
    // Cleared before the thread starts, because the loop tests it first and would end at once.
    stopped.store(false);
    start(QThread::InheritPriority);
}

void AbstractVideoDLThread::stopDL()
{
    stopped.store(true);
    if (isRunning()) {
        quit();
        wait();
    }
}

void AbstractVideoDLThread::initOption()
{
    for (qint64 &value : progress)
        value = 0;
}

void AbstractVideoDLThread::makeSaveSubDir()
{
    QUIHelper::checkPath(saveSubDir);
}

bool AbstractVideoDLThread::beforeDownload()
{
    return true;
}

void AbstractVideoDLThread::afterDownload() {}

void AbstractVideoDLThread::run()
{
    emptyCount = 0;
    initOption();
    makeSaveSubDir();
    // A refusal here ends the thread before the start signal, so neither afterDownload nor the
    // finish signal follows.
    if (!beforeDownload()) {
        FS_LOG_ERROR(QStringLiteral("(atvdlthr) before download thr err"));
        return;
    }
    std::unique_ptr<uint8_t[]> storage(new uint8_t[kFrameBufferSize]);
    std::memset(storage.get(), 0, sizeof(KFrameHeader));
    auto *buffer = reinterpret_cast<KFrameHeader *>(storage.get());

    emit sig_downloadStart();
    bool finished = false;
    while (!stopped.load()) {
        const int result = readFrame(buffer, kFrameBufferSize, readTimeout);
        if (result == ReadFrame) {
            if (handleSaveMP4(buffer) != 0) {
                emit sig_downloadError();
                break;
            }
        } else if (result == ReadEnd) {
            finished = true;
            break;
        } else if (result == ReadNoFrame) {
            if (++emptyCount > kMaxEmptyReads)
                break;
        } else if (result == ReadSkipped) {
            continue;
        } else {
            break;
        }
    }
    // Runs for each way out of the loop, ahead of the finish signal.
    afterDownload();
    storage.reset();
    emit sig_downloadFinsh(finished);
    FS_LOG_DEBUG(QStringLiteral("(atvdlthr) exit download thr"));
}
