/*
 * Runs a stream's read loop: open, read one frame, decode it for watching widgets, then offer it
 * to the recorders. Key frames drive both sides: decoding starts at one, a video decoder is
 * replaced only at one, and recordings begin or split only at one. A subclass supplies the frames
 * and may override the connect, input and codec lookup steps. closeVideo drops the decoders but
 * keeps the codec object until the next initOption. Recorders are closed once the loop ends, while
 * flags such as isPause, isSnap and recording are polled frame by frame.
 */
#include "pv_proto_video_thread.h"

#include <cstring>
#include <memory>

#include <QImage>
#include <QMetaObject>

#include "framesmith_clock.h"
#include "framesmith_log.h"
#include "media_codec.h"
#include "recorder_factory.h"

namespace
{

constexpr uint32_t kKeyFrameType = 0;
// Frame types 0 to 3 go to the video decoder, and audio has a type of its own. Of the video types,
// 0 alone may start decoding or begin a file.
constexpr uint32_t kLastVideoFrameType = 3;
// Must stay equal to the divisor in setReadTimeout, or the time-out flag rises after a different
// time than the one configured.
constexpr int kNoFrameReadsForTimeout = 6;
// The fourth read error ends the thread. A frame read in between sets the count back to zero, an
// empty read does not.
constexpr int kToleratedReadErrors = 3;
constexpr unsigned long kDecoderReplaceDelayMs = 100;

} // namespace

PvProtoVideoThread::PvProtoVideoThread(QObject *parent) : AbstractVideoThread(parent) {}

PvProtoVideoThread::~PvProtoVideoThread()
{
    delete codec;
}

void PvProtoVideoThread::setReadTimeout(int ms)
{
    // With 3000 ms configured each read waits 500 ms, and the sixth empty read in a row raises the
    // flag after about 3 s. The division drops the remainder, so values below 6 give 0.
    readTimeout = ms / 6;
}

bool PvProtoVideoThread::isVideoCodecUsable(const KVideoEncPara &video)
{
    // These codec numbers belong to the encoding records. Frame headers count differently:
    // decodeVideo takes 0 for H.264 and 1 for H.265, so the two must not be compared directly.
    return (video.codec == 1 || video.codec == 2) && video.width >= 1 && video.height >= 1;
}

bool PvProtoVideoThread::isAudioCodecUsable(const KAudioEncPara &audio)
{
    return (audio.codec == 33 || audio.codec == 34 || audio.codec == 35) && audio.sampleRate >= 1 &&
           audio.bitWidth >= 1 && audio.channelCount >= 1;
}

bool PvProtoVideoThread::isSameVideoCodec(const KVideoEncPara &a, const KVideoEncPara &b)
{
    return a.codec == b.codec && a.width == b.width && a.height == b.height;
}

bool PvProtoVideoThread::isSameAudioCodec(const KAudioEncPara &a, const KAudioEncPara &b)
{
    return a.codec == b.codec && a.sampleRate == b.sampleRate && a.bitWidth == b.bitWidth &&
           a.channelCount == b.channelCount;
}

void PvProtoVideoThread::pause()
{
    AbstractVideoThread::pause();
}

void PvProtoVideoThread::next()
{
    AbstractVideoThread::next();
}

const uint8_t *PvProtoVideoThread::payloadOf(const KFrameHeader *header)
{
    return reinterpret_cast<const uint8_t *>(header) + kFramePayloadOffset;
}

void PvProtoVideoThread::run()
{
    std::unique_ptr<uint8_t[]> storage(new uint8_t[kFrameBufferSize]);
    std::memset(storage.get(), 0, sizeof(KFrameHeader));
    auto *buffer = reinterpret_cast<KFrameHeader *>(storage.get());
    openFailCount.store(0);
    int readErrors = 0;

    while (!stopped.load()) {
        // While paused the loop neither reads nor records, it only looks at the flags again every
        // 50 ms.
        if (isPause.load()) {
            QThread::msleep(50);
            continue;
        }
        // Closing comes first so that decoders left from the previous connection are gone before
        // openVideo makes a new codec object. A failed open leaves isOk false, and the next pass
        // tries again.
        if (!isOk.load()) {
            closeVideo();
            openVideo();
            checkOpen();
            if (isOk.load())
                openFailCount.store(0);
            else
                openFailCount.fetch_add(1);
            continue;
        }
        const int result = readFrame(buffer, kFrameBufferSize, readTimeout);
        if (result == ReadFrame) {
            readTimeoutFlag.store(false);
            noFrameCount = 0;
            readErrors = 0;
            if (previewRef().load() > 0) {
                // Once set, decoding stays on for the frames that follow. A widget that begins to
                // watch in the middle of a group of pictures gets nothing until the next key
                // frame, because the frames before it refer to pictures the decoder never saw.
                if (!decoding.load())
                    decoding.store(buffer->frameType == kKeyFrameType);
                if (decoding.load()) {
                    if (buffer->frameType <= kLastVideoFrameType)
                        decodeVideo(buffer);
                    else if (buffer->frameType == kAudioFrameType)
                        decodeAudio(buffer);
                }
            } else {
                // Makes the next widget that watches wait for a key frame again, as the frames
                // skipped meanwhile never reached the decoder.
                decoding.store(false);
                handlePreviewClose();
            }
            // Runs ahead of saveMP4 so that an encoding the hook takes from this frame is already
            // known when saveMP4 decides whether to split the file.
            beforeSaveMP4(buffer);
            saveMP4(buffer);
        } else if (result == ReadNoFrame) {
            if (++noFrameCount >= kNoFrameReadsForTimeout)
                readTimeoutFlag.store(true);
            // Repeats the subclass's input step after an empty read, so an override must bear
            // being called again on an open stream. Its result is not looked at here.
            initInput();
        } else if (result == ReadEnd) {
            FS_LOG_INFO(QStringLiteral("(pvptvthr) end of file %1").arg(1));
            break;
        } else {
            FS_LOG_ERROR(QStringLiteral("(pvptvthr) read frame error"));
            if (++readErrors > kToleratedReadErrors)
                break;
        }
    }
    // Reached by each way out of the loop: a stop, the end of the stream or too many errors.
    closeAllMP4();
    closeVideo();
    FS_LOG_DEBUG(QStringLiteral("(pvptvthr) exit thread"));
}

bool PvProtoVideoThread::openVideo()
{
    // The order matters: the connection is checked before a codec object is made, and isOk is set
    // only after initOther has cleared the state of the previous stream. Both early returns leave
    // isOk as it was, so run comes back here.
    if (!checkConnect())
        return false;
    initOption();
    if (!initInput())
        return false;
    initOther();
    isOk.store(true);
    if (!isReleasing())
        emit receivePlayStart(0);
    return true;
}

void PvProtoVideoThread::closeVideo()
{
    if (codec) {
        destroyVideoDecoder();
        codec->destroyAudioDecoder();
        codec->destroyAudioEncoder();
    }
    // The guard keeps the end of play from being handled for a stream that never opened, since run
    // also calls closeVideo before each attempt to open.
    if (wasOpened.load()) {
        recordDate = QDate();
        finishOpenedPlay();
    }
    decoding.store(false);
}

void PvProtoVideoThread::initOption()
{
    // The new object exists before the old one is deleted, so a failing allocation leaves codec
    // pointing at a live object.
    MediaCodec *fresh = new MediaCodec();
    delete codec;
    codec = fresh;
}

bool PvProtoVideoThread::initInput()
{
    return true;
}

void PvProtoVideoThread::initOther()
{
    videoParam = {};
    audioParam = {};
    yuvFrame = {};
    rgbFrame = {};
    audioFrame = {};
    // Cleared headers go with the new codec object: the first key frame finds no decoder and
    // creates one whatever the header says.
    lastVideoHeader = {};
    lastAudioHeader = {};
    curRecordVideo = KVideoEncPara();
    // Codec 0 equals no usable encoding. A recorder still running across a reconnect is therefore
    // seen as changed at the first key frame with a usable record, and a new file begins.
    curRecordVideo.codec = 0;
    curRecordAudio = KAudioEncPara();
    curRecordAudio.codec = 0;
}

bool PvProtoVideoThread::checkConnect()
{
    return true;
}

void PvProtoVideoThread::handlePreviewClose() {}

void PvProtoVideoThread::beforeSaveMP4(KFrameHeader *) {}

int PvProtoVideoThread::getLatestRecordCodec(KVideoEncPara &, KAudioEncPara &)
{
    // Tells beginRecording that no encoding is known, so curRecordVideo and curRecordAudio keep
    // their values.
    return -1;
}

void PvProtoVideoThread::destroyVideoDecoder()
{
    if (!codec || codec->isVideoDecoderNull())
        return;
    // The signal goes out while the decoder still exists, so receivers can let go of its pictures
    // first. It is left out while the library is being released.
    if (!isReleasing())
        emit sig_decoderDestroyed();
    codec->destroyVideoDecoder();
}

void PvProtoVideoThread::destroyAudioDecoder()
{
    if (codec && !codec->isAudioDecoderNull())
        codec->destroyAudioDecoder();
}

void PvProtoVideoThread::decodeVideo(KFrameHeader *header)
{
    if (!codec) {
        FS_LOG_WARNING(QStringLiteral("(pvptvthr) codec is null"));
        return;
    }
    bool codecChanged = false;
    if (header->frameType == kKeyFrameType) {
        // A name a widget gave meanwhile takes effect at this key frame.
        const QString hardware = getHardware();
        // A decoder is kept only if codec, size and hardware name all match and it still exists. A
        // change from 1920x1080 to 1280x720, for example, replaces it at this key frame.
        const bool same = header->codec == lastVideoHeader.codec && header->width == lastVideoHeader.width &&
                          header->height == lastVideoHeader.height &&
                          hardware == QString::fromUtf8(videoParam.hardware) && !codec->isVideoDecoderNull();
        if (!same) {
            codecChanged = true;
            if (!codec->isVideoDecoderNull()) {
                if (!isReleasing())
                    emit sig_decoderDestroyed();
                // Gives the receivers of the signal time to drop the old decoder's surfaces before
                // it is destroyed.
                QThread::msleep(kDecoderReplaceDelayMs);
                codec->destroyVideoDecoder();
            }
            videoParam = {};
            if (header->codec == 0)
                videoParam.codec = CODEC_TYPE_H264;
            else if (header->codec == 1)
                videoParam.codec = CODEC_TYPE_H265;
            else
                FS_LOG_WARNING(QStringLiteral("(pvptvthr) not support video codec id %1").arg(header->codec));
            videoParam.width = static_cast<int32_t>(header->width);
            videoParam.height = static_cast<int32_t>(header->height);
            // Cuts the name to leave one byte for the terminator written below.
            const QByteArray name = hardware.toUtf8().left(static_cast<int>(sizeof(videoParam.hardware)) - 1);
            std::memcpy(videoParam.hardware, name.constData(), static_cast<std::size_t>(name.size()));
            videoParam.hardware[name.size()] = '\0';
            if (codec->createVideoDecoder(videoParam)) {
                if (videoParam.width != videoWidth || videoParam.height != videoHeight) {
                    videoWidth = videoParam.width;
                    videoHeight = videoParam.height;
                    emit receiveSizeChanged();
                }
                // Remembered only on success, so after a failure the next key frame tries to
                // create the decoder again.
                lastVideoHeader = *header;
                if (!isReleasing())
                    emit receiveCodecChanged();
            } else {
                FS_LOG_ERROR(QStringLiteral("(pvptvthr) create video decoder fail"));
            }
        }
    }
    // RGB is requested only for a snapshot or the painter mode. A snapshot asked for after this
    // point finds no RGB picture and waits for the next frame.
    const bool wantRgb = isSnap.load() || getVideoMode() == VideoMode_Painter;
    // A picture without RGB leaves none behind from an earlier one.
    if (!wantRgb)
        rgbFrame = {};
    if (codec->decodeVideoFrame(reinterpret_cast<uint8_t *>(header) + kFramePayloadOffset, header->length,
                                header->frameType == kKeyFrameType ? 1 : 0, header->timestamp, &yuvFrame,
                                wantRgb ? &rgbFrame : nullptr))
        afterDecodeVideo(codecChanged);
    else
        FS_LOG_ERROR(QStringLiteral("(pvptvthr) decode video frame err"));
}

void PvProtoVideoThread::afterDecodeVideo(bool codecChanged)
{
    const int width = yuvFrame.width;
    const int height = yuvFrame.height;
    // The layout is the one the decoder produced: a decoder asked for a
    // device it cannot use decodes in software and gives planes.
    const PictureLayout layout = layoutOf(yuvFrame);
    // The receivers of these blocking queued signals may be gone while the
    // library is released.
    const bool handOver = !isReleasing();
    // Painter mode returns early because decodeImage already serves both the widget and a
    // snapshot. The other drawing modes break out to the snapshot check at the end, and an unknown
    // mode does neither.
    switch (getVideoMode()) {
    case VideoMode_Painter:
        decodeImage();
        return;
    case VideoMode_Opengl:
        if (handOver && layout == PictureLayout::ThreePlanes)
            emit receiveFrame(width, height, yuvFrame.plane[0], yuvFrame.plane[1], yuvFrame.plane[2],
                              static_cast<quint32>(yuvFrame.stride0), static_cast<quint32>(yuvFrame.stride1),
                              static_cast<quint32>(yuvFrame.stride1));
        else if (handOver && layout == PictureLayout::LumaAndChroma)
            emit receiveFrame(width, height, yuvFrame.plane[0], yuvFrame.plane[1],
                              static_cast<quint32>(yuvFrame.stride0), static_cast<quint32>(yuvFrame.stride1));
        break;
    case VideoMode_D3d9:
        if (handOver && layout == PictureLayout::Surface)
            emit receiveFrame(width, height, yuvFrame.plane[0], codecChanged);
        break;
    case VideoMode_D3d11:
        if (handOver && layout == PictureLayout::Surface)
            emit receiveFrame(width, height, yuvFrame.plane[0], static_cast<qint32>(yuvFrame.stride0), codecChanged);
        break;
    default:
        return;
    }
    if (isSnap.load())
        decodeImage();
}

PvProtoVideoThread::PictureLayout PvProtoVideoThread::layoutOf(const _tag_yuv_frame_s &picture)
{
    if (!picture.plane[0])
        return PictureLayout::None;
    // A device picture is one surface (or texture) and no planes beside it.
    if (!picture.plane[1])
        return PictureLayout::Surface;
    return picture.plane[2] ? PictureLayout::ThreePlanes : PictureLayout::LumaAndChroma;
}

void PvProtoVideoThread::decodeImage()
{
    // Leaves isSnap set when there is no RGB picture, so the snapshot is taken from a later one.
    if (!rgbFrame.data || rgbFrame.width <= 0 || rgbFrame.height <= 0)
        return;
    // This QImage only wraps the decoder's buffer, without copying it. The signal below therefore
    // carries a deep copy, which outlives the next decode.
    const QImage image(rgbFrame.data, rgbFrame.width, rgbFrame.height, rgbFrame.linesize, QImage::Format_RGB888);
    if (isSnap.load()) {
        isSnap.store(false);
        image.save(snapName, "jpg");
        // The slot is looked up by its name at run time, so the string must match the slot's
        // spelling exactly. The call is queued when this object belongs to another thread than the
        // stream thread.
        QMetaObject::invokeMethod(this, "snapFinsh");
    }
    if (getVideoMode() == VideoMode_Painter)
        emit receiveImage(image.copy(), 0);
}

void PvProtoVideoThread::decodeAudio(KFrameHeader *header)
{
    if (!codec) {
        FS_LOG_WARNING(QStringLiteral("(pvptvthr) codec is null"));
        return;
    }
    // Audio frames reuse the picture fields of the header: width holds the sample rate, height the
    // bits per sample and frameRate the channel count. Width 8000, height 16 and frameRate 1 mean
    // 8 kHz, 16-bit mono.
    if (header->codec != lastAudioHeader.codec || header->width != lastAudioHeader.width ||
        header->height != lastAudioHeader.height || header->frameRate != lastAudioHeader.frameRate ||
        codec->isAudioDecoderNull()) {
        if (!codec->isAudioDecoderNull()) {
            QThread::msleep(kDecoderReplaceDelayMs);
            codec->destroyAudioDecoder();
        }
        audioParam = {};
        if (header->codec == 3)
            audioParam.codec = CODEC_TYPE_G711A;
        else if (header->codec == 4)
            audioParam.codec = CODEC_TYPE_G711U;
        else
            FS_LOG_WARNING(QStringLiteral("(pvptvthr) not support audio codec id %1").arg(header->codec));
        audioParam.sample_rate = static_cast<int32_t>(header->width);
        audioParam.bits = static_cast<int32_t>(header->height);
        audioParam.channels = static_cast<int32_t>(header->frameRate);
        sampleRate = audioParam.sample_rate;
        channelCount = audioParam.channels;
        if (!codec->createAudioDecoder(audioParam)) {
            FS_LOG_ERROR(QStringLiteral("(pvptvthr) create audio decoder fail (%1:%2:%3)")
                             .arg(audioParam.sample_rate)
                             .arg(audioParam.bits)
                             .arg(audioParam.channels));
            // lastAudioHeader keeps its old value, so the next audio frame makes a new attempt.
            return;
        }
        lastAudioHeader = *header;
        emit receiveAudioFormat(audioParam.sample_rate, audioParam.channels, audioParam.bits);
    }
    if (codec->decodeAudioFrame(reinterpret_cast<uint8_t *>(header) + kFramePayloadOffset, header->length,
                                header->timestamp, &audioFrame))
        afterDecodeAudio();
    else
        FS_LOG_WARNING(QStringLiteral("(pvptvthr) decode audio frame err"));
}

void PvProtoVideoThread::afterDecodeAudio()
{
    // QByteArray copies the samples here, so receivers may keep them after audioFrame is filled
    // again.
    if (audioFrame.data && audioFrame.size > 0)
        emit receiveAudio(
            QByteArray(reinterpret_cast<const char *>(audioFrame.data), static_cast<int>(audioFrame.size)));
}

// Opens a file for one kind of recording, called from saveMP4 at a key frame. Without a usable
// video encoding no file is opened, and the next key frame tries again because the recorder is
// still not running.
void PvProtoVideoThread::beginRecording(RecordType type)
{
    KVideoEncPara video;
    KAudioEncPara audio;
    if (getLatestRecordCodec(video, audio) == 0)
        setCurRecordCodec(video, audio);
    if (!isVideoCodecUsable(video)) {
        FS_LOG_WARNING(QStringLiteral("(pvptvthr) video codec param is invalid"));
        return;
    }
    setMP4FileName(type);
    KAudioEncPara recordAudio = curRecordAudio;
    // Only the local copy loses its audio. curRecordAudio keeps the stream's real encoding for the
    // comparison in isCodecChanged.
    if (!saveAudio[type].load()) {
        recordAudio = KAudioEncPara();
        recordAudio.codec = 0;
        recordAudio.channelCount = 0;
    }
    framesmith::recorderOpen(recorder(type), curRecordVideo, recordAudio, fileName[type]);
    restartRecordTimer(type);
}

// Splitting comes before writing, so the key frame that ends one file becomes the first frame of
// the next. With an interval of 600, the split falls on the first key frame after 600000 ms; 0 or
// less turns splitting by time off.
void PvProtoVideoThread::saveMP4(KFrameHeader *header)
{
    static const RecordType kinds[] = {MANUAL_RECORD, AUTO_RECORD};
    if (header->frameType == kKeyFrameType) {
        for (RecordType type : kinds) {
            if (!recording[type].load())
                continue;
            if (framesmith::recorderRunning(recorder(type))) {
                const int interval = saveInterval[type].load();
                if (isCodecChanged(saveAudio[type].load()) ||
                    (interval > 0 && recordElapsed(type) > static_cast<qint64>(interval) * 1000) || isDateChanged())
                    closeMP4(type);
            }
            if (!framesmith::recorderRunning(recorder(type)))
                beginRecording(type);
        }
    }
    // Writing comes before the check of the recording flag, so a recording just switched off still
    // gets the current frame.
    for (RecordType type : kinds) {
        if (framesmith::recorderRunning(recorder(type))) {
            if (header->frameType == kAudioFrameType && !saveAudio[type].load())
                continue;
            framesmith::recorderWrite(recorder(type), header);
        }
        if (!recording[type].load())
            closeMP4(type);
    }
}

void PvProtoVideoThread::closeMP4(RecordType type)
{
    if (type == AUTO_RECORD)
        recordDate = QDate();
    if (framesmith::recorderRunning(recorder(type))) {
        framesmith::recorderStop(recorder(type));
        renameMP4File(type);
    }
}

void PvProtoVideoThread::closeAllMP4()
{
    recordDate = QDate();
    for (RecordType type : {MANUAL_RECORD, AUTO_RECORD}) {
        if (framesmith::recorderRunning(recorder(type))) {
            framesmith::recorderStop(recorder(type));
            renameMP4File(type);
        }
    }
}

bool PvProtoVideoThread::isCodecChanged(bool withAudio)
{
    KVideoEncPara video;
    KAudioEncPara audio;
    getLatestRecordCodec(video, audio);
    // An unusable record never counts as a change, so a device that briefly reports an empty
    // encoding does not split the file.
    if (isVideoCodecUsable(video) && !isSameVideoCodec(video, curRecordVideo))
        return true;
    return withAudio && isAudioCodecUsable(audio) && !isSameAudioCodec(audio, curRecordAudio);
}

bool PvProtoVideoThread::isDateChanged()
{
    const QDate today = framesmith::currentDateTime().date();
    // With no day remembered, today becomes the base and no change is reported, so the first check
    // after a reset causes no split.
    if (!recordDate.isValid()) {
        recordDate = today;
        return false;
    }
    const bool changed = today != recordDate;
    recordDate = today;
    return changed;
}

void PvProtoVideoThread::setCurRecordCodec(const KVideoEncPara &video, const KAudioEncPara &audio)
{
    curRecordVideo = video;
    curRecordAudio = audio;
}
