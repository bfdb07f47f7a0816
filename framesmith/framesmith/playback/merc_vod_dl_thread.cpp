/*
 * Downloads a recorded time range from the device and cuts it into MP4 files. beforeDownload
 * starts the transfer, readFrame fetches one frame at a time, handleSaveMP4 passes it to the
 * recorder, and afterDownload ends the transfer and the last file. The progress block ties them
 * together: its first time stamp names the file being written, so it must stay unchanged from the
 * open until stopAndRename has renamed that file. The sdp member holds the coding with which the
 * open file was started.
 */
#include "merc_vod_dl_thread.h"

#include <QDir>
#include <QFile>

#include "framesmith_clock.h"
#include "framesmith_log.h"
#include "pv_proto_video_thread.h"
#include "quihelper.h"
#include "save_mp4_ffmpeg.h"

namespace
{

constexpr uint32_t kKeyFrameType = 0;
constexpr uint32_t kLastVideoFrameType = 3;
constexpr uint32_t kAudioType = 4;
constexpr quint64 kProgressStepMs = 1000;

VodSdp emptySdp()
{
    VodSdp s;
    s.video = KVideoEncPara();
    s.video.codec = 0;
    s.audio = KAudioEncPara();
    s.audio.codec = 0;
    return s;
}

// Reads the milliseconds in UTC, so the time zone of the computer does not shift the times in the
// file names.
QTime timeOfDay(qint64 pts)
{
    return QDateTime::fromMSecsSinceEpoch(pts, Qt::UTC).time();
}

} // namespace

MERCVodDLThread::MERCVodDLThread(QObject *parent) : AbstractVideoDLThread(parent), sdp(emptySdp()) {}

MERCVodDLThread::~MERCVodDLThread()
{
    // The loop calls this class's overrides.
    stopDL();
}

bool MERCVodDLThread::bindDevice(const QSharedPointer<KNetDevice> &dev, unsigned int ch)
{
    if (!dev) {
        FS_LOG_ERROR(QStringLiteral("(mcvdlthr) dev is null"));
        return false;
    }
    device = dev;
    channel = ch;
    return true;
}

void MERCVodDLThread::initOption()
{
    AbstractVideoDLThread::initOption();
    sdp = emptySdp();
}

void MERCVodDLThread::makeSaveSubDir()
{
    saveSubDir = QStringLiteral("%1/%2/vod")
                     .arg(savePath, framesmith::currentDateTime().date().toString(QStringLiteral("yyyy-MM-dd")));
    QUIHelper::checkPath(saveSubDir);
}

bool MERCVodDLThread::beforeDownload()
{
    if (!device) {
        FS_LOG_ERROR(QStringLiteral("(mcvdlthr) dev is null"));
        emit sig_downloadError();
        return false;
    }
    VodDownloadPara para;
    para.beginTime = startTime;
    para.endTime = endTime;
    const KRetError code = device->vodDownloadStart(channel, para);
    if (code == RetSuccess)
        return true;
    FS_LOG_ERROR(QStringLiteral("(mcvdlthr) vod dl start err %1").arg(static_cast<int>(code)));
    if (code == RetRefused)
        emit sig_downloadErrConnExceedMax();
    else
        emit sig_downloadError();
    return false;
}

int MERCVodDLThread::readFrame(KFrameHeader *header, std::size_t bufferSize, int timeoutMs)
{
    if (!device)
        return ReadFailed;
    // The reader's buffer size goes with the read: a frame that does not
    // fit is consumed by the device queue (7), never copied past the buffer.
    const KRetError code = device->vodReadDLFrame(channel, header, bufferSize, timeoutMs);
    switch (code) {
    case RetSuccess:
        return ReadFrame;
    case RetEndOfStream:
        return ReadEnd;
    case RetTimeout:
        return ReadNoFrame;
    case RetFrameCorrupted:
        FS_LOG_WARNING(QStringLiteral("(mcvdlthr) frame larger than %1 bytes skipped").arg(bufferSize));
        return ReadSkipped;
    default:
        return ReadFailed;
    }
}

// Only the time of day comes from pts; the date is that of startTime, so it does not advance for
// frames after midnight.
QString MERCVodDLThread::nameText(qint64 pts) const
{
    return QDateTime(startTime.date(), timeOfDay(pts), Qt::UTC).toString(QStringLiteral("yyyyMMddTHHmmss"));
}

QString MERCVodDLThread::writingName() const
{
    return QStringLiteral("%1/%2.mp4").arg(saveSubDir, nameText(progress[FirstPts]));
}

// Compares what the device sends now with the sdp of the open file. A failed query counts as a
// change and closes the file; a coding that is not usable does not, so an incomplete answer causes
// no cut. Audio matters only when it is saved.
bool MERCVodDLThread::isSdpChanged()
{
    VodSdp now = emptySdp();
    if (device->vodGetDownloadSdp(channel, now) != RetSuccess) {
        FS_LOG_ERROR(QStringLiteral("(mcvdlthr) vod get dl sdp err"));
        return true;
    }
    if (now.fileId != sdp.fileId)
        return true;
    if (PvProtoVideoThread::isVideoCodecUsable(now.video) &&
        !PvProtoVideoThread::isSameVideoCodec(now.video, sdp.video))
        return true;
    return saveAudio && PvProtoVideoThread::isAudioCodecUsable(now.audio) &&
           !PvProtoVideoThread::isSameAudioCodec(now.audio, sdp.audio);
}

void MERCVodDLThread::stopAndRename()
{
    recorder->stop();
    // With a first frame at 23:50:00 and a last one at 00:10:00, last is the smaller, so the name
    // runs from 000000 to 001000 instead of ending before it begins.
    const QTime first = timeOfDay(progress[FirstPts]);
    const QTime last = timeOfDay(progress[LastVideoPts]);
    // A file that runs past midnight starts at 00:00:00 of the start date.
    const QTime begin = last < first ? QTime(0, 0) : first;
    const QString finalName =
        QStringLiteral("%1/%2_%3_%4.mp4")
            .arg(saveSubDir, QDateTime(startTime.date(), begin, Qt::UTC).toString(QStringLiteral("yyyyMMddTHHmmss")),
                 nameText(progress[LastVideoPts]))
            .arg(channel);
    const QString written = writingName();
    // QFile::rename does not overwrite, so an earlier file of the same name has to go first.
    if (QFile::exists(finalName))
        QFile::remove(finalName);
    if (QFile::exists(written))
        QFile::rename(written, finalName);
}

int MERCVodDLThread::handleSaveMP4(KFrameHeader *header)
{
    const qint64 pts = static_cast<qint64>(header->timestamp);
    if (header->frameType <= kLastVideoFrameType) {
        // The unsigned difference also catches steps back: from 5000, 5400 gives 400 and changes
        // nothing, 6200 gives 1200 and moves the mark, and 4000 wraps to a huge value and moves it
        // too.
        const quint64 step = static_cast<quint64>(pts) - static_cast<quint64>(progress[ProgressPts]);
        if (step > kProgressStepMs) {
            progress[ProgressPts] = pts;
            if (recorder->isRecording())
                emit sig_downloadPts(pts);
        }
        progress[LastVideoPts] = pts;
    }
    emptyCount = 0;

    if (header->frameType == kKeyFrameType) {
        if (recorder->isRecording()) {
            // LastVideoPts already holds this key frame's time. With saveInterval 60, a key frame
            // 60000 ms after the first keeps the file open and one at 62000 ms closes it; 0 means
            // no limit. The closing frame goes on below as the first of the next file.
            const bool tooLong = saveInterval > 0 &&
                                 progress[LastVideoPts] - progress[FirstPts] > static_cast<qint64>(saveInterval) * 1000;
            if (isSdpChanged() || tooLong)
                stopAndRename();
        }
        if (!recorder->isRecording()) {
            device->vodGetDownloadSdp(channel, sdp);
            if (!sdp.videoEnable || !PvProtoVideoThread::isVideoCodecUsable(sdp.video))
                return -1;
            progress[FirstPts] = pts;
            if (!saveAudio || !sdp.audioEnable) {
                sdp.audio = KAudioEncPara();
                sdp.audio.codec = 0;
                sdp.audio.channelCount = 0;
            }
            recorder->setPara(sdp.video, sdp.audio, 500);
            recorder->setTimebase(AVRational{1, 1000});
            recorder->open(writingName());
        }
    }
    // Frames that come before the first key frame are dropped here, because no file is open yet.
    if (recorder->isRecording() && !(header->frameType == kAudioType && !saveAudio))
        recorder->writeData(header);
    return 0;
}

void MERCVodDLThread::afterDownload()
{
    if (device)
        device->vodDownloadStop(channel);
    if (recorder->isRecording())
        stopAndRename();
}
