#include "ffmpeg_video_thread.h"

#include "ff_log.h"
#include "ffmpeg_helper.h"
#include "save_mp4_ffmpeg.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libavutil/time.h>
}

#include <QDateTime>
#include <QImage>
#include <QMetaObject>

namespace
{

constexpr char kTag[] = "(ffvdthr)";
constexpr int64_t kDefaultOpenLimitUs = 3000000;
constexpr int64_t kDefaultReadLimitMs = 3000;
constexpr int kRgbRowAlign = 64;

int swsFlags(DecodeType type)
{
    switch (type) {
    case DecodeType_Bicubic:
        return SWS_BICUBIC;
    case DecodeType_Bilinear:
        return SWS_BILINEAR;
    default:
        return SWS_FAST_BILINEAR;
    }
}

int64_t nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

FFmpegVideoThread::FFmpegVideoThread(QObject *parent) : AbstractVideoThread(parent)
{
    FFmpegHelper::installLogCallback();
}

FFmpegVideoThread::~FFmpegVideoThread()
{
    FFmpegVideoThread::stop();
    wait();
    closeVideo();
}

bool FFmpegVideoThread::parseVideoUrl()
{
    return true;
}

int FFmpegVideoThread::getLatestRecordCodec(KVideoEncPara &, KAudioEncPara &)
{
    return 0;
}

void FFmpegVideoThread::play()
{
    if (!isRunning())
        stopRequest.store(false);
    AbstractVideoThread::play();
}

void FFmpegVideoThread::stop()
{
    if (isRunning())
        stopRequest.store(true);
    AbstractVideoThread::stop();
}

bool FFmpegVideoThread::stopWanted() const
{
    return stopped.load() || stopRequest.load();
}

QString FFmpegVideoThread::safeUrl() const
{
    return FFmpegHelper::stripUserInfo(videoUrl);
}

bool FFmpegVideoThread::videoUsable(const KVideoEncPara &video)
{
    return (video.codec == AVCodecH264 || video.codec == AVCodecH265) && video.width >= 1 && video.height >= 1;
}

bool FFmpegVideoThread::audioUsable(const KAudioEncPara &audio)
{
    return (audio.codec == AVCodecG711A || audio.codec == AVCodecG711U || audio.codec == AVCodecPCM) &&
           audio.sampleRate >= 1 && audio.bitWidth >= 1 && audio.channelCount >= 1;
}

bool FFmpegVideoThread::sameVideo(const KVideoEncPara &a, const KVideoEncPara &b)
{
    return a.codec == b.codec && a.width == b.width && a.height == b.height;
}

bool FFmpegVideoThread::sameAudio(const KAudioEncPara &a, const KAudioEncPara &b)
{
    return a.codec == b.codec && a.sampleRate == b.sampleRate && a.bitWidth == b.bitWidth &&
           a.channelCount == b.channelCount;
}

int FFmpegVideoThread::avinterruptCallBackFun(void *opaque)
{
    auto *thread = static_cast<FFmpegVideoThread *>(opaque);
    if (!thread)
        return 0;
    if (thread->stopWanted()) {
        FF_LOG_WARNING(kTag, QStringLiteral("try to stop"));
        return 1;
    }
    if (thread->opening.load()) {
        const int64_t limit =
            thread->connectTimeout > 0 ? static_cast<int64_t>(thread->connectTimeout) * 1000 : kDefaultOpenLimitUs;
        const int64_t elapsed = av_gettime() - thread->openStartTime;
        if (elapsed > limit) {
            thread->readTimeoutFlag.store(true);
            FF_LOG_WARNING(kTag, QStringLiteral("open timeout (%1:%2)").arg(limit).arg(elapsed));
            return 1;
        }
    } else if (thread->reading.load()) {
        const int64_t limit = thread->readTimeout > 0 ? thread->readTimeout : kDefaultReadLimitMs;
        const int64_t elapsed = nowMs() - thread->lastReadMs.load();
        if (elapsed > limit) {
            thread->readTimeoutFlag.store(true);
            FF_LOG_WARNING(kTag, QStringLiteral("read timeout (%1:%2)").arg(limit).arg(elapsed));
            return 1;
        }
    }
    return 0;
}

void FFmpegVideoThread::run()
{
    // A restart is another round of this loop, never a new start() after
    // run() returned: a thread set released meanwhile would otherwise have
    // its thread started again while it is being destroyed.
    for (;;) {
        const bool restart = readStream();
        stopRecorders();
        const bool stopRequested = stopWanted();
        closeVideo();
        if (stopRequested || !restart) {
            FF_LOG_INFO(kTag, QStringLiteral("teminate ff thr"));
            break;
        }
        isOk.store(false);
        FF_LOG_INFO(kTag, QStringLiteral("restart ff thr"));
    }
}

bool FFmpegVideoThread::readStream()
{
    bool restart = false;
    while (!stopWanted()) {
        if (!isOk.load()) {
            openStartTime = av_gettime();
            closeVideo();
            openVideo();
            checkOpen();
            KVideoEncPara video;
            KAudioEncPara audio;
            if (getLatestRecordCodec(video, audio) == 0) {
                latestVideo = video;
                latestAudio = audio;
            }
            continue;
        }

        reading.store(true);
        const int ret = av_read_frame(formatCtx, packet);
        reading.store(false);

        KVideoEncPara video;
        KAudioEncPara audio;
        getLatestRecordCodec(video, audio);
        if ((videoUsable(video) && !sameVideo(video, latestVideo)) ||
            (audioUsable(audio) && !sameAudio(audio, latestAudio))) {
            if (ret >= 0)
                av_packet_unref(packet);
            restart = true;
            break;
        }

        if (ret >= 0) {
            readTimeoutFlag.store(false);
            errorCount = 0;
            lastReadMs.store(nowMs());
            updateTime();
            const bool isVideo = packet->stream_index == videoStreamIndex && videoStreamIndex >= 0;
            const bool isKeyVideo = isVideo && (packet->flags & AV_PKT_FLAG_KEY);
            if (previewRef().load() < 1) {
                decoding.store(false);
            } else {
                if (!decoding.load() && isKeyVideo)
                    decoding.store(true);
                if (decoding.load()) {
                    if (isVideo) {
                        decodeVideoPacket();
                        if (!isOk.load()) {
                            av_packet_unref(packet);
                            restart = true;
                            break;
                        }
                    } else if (packet->stream_index == audioStreamIndex && audioStreamIndex >= 0) {
                        decodeAudioPacket();
                    }
                }
            }
            saveMP4(packet, isKeyVideo);
        } else {
            ++errorCount;
            FF_LOG_ERROR(kTag,
                         QStringLiteral("read frame err(%1:%2)").arg(errorCount).arg(FFmpegHelper::getError(ret)));
            if (errorCount >= 3) {
                av_packet_unref(packet);
                break;
            }
        }
        av_packet_unref(packet);
    }
    return restart || (errorCount > 1 && readTimeout > 0);
}

bool FFmpegVideoThread::openVideo()
{
    if (!parseVideoUrl())
        return false;
    // One hardware name for the whole pass, whatever a widget sets meanwhile.
    passHardware = getHardware();
    if (!FFmpegHelper::checkUrl(videoUrl, 500)) {
        FF_LOG_DEBUG(kTag, QStringLiteral("check connect failed"));
        return false;
    }
    av_dict_set(&options, "buffer_size", "8192000", 0);
    av_dict_set(&options, "rtsp_transport", transport.isEmpty() ? "tcp" : transport.toUtf8().constData(), 0);
    av_dict_set(&options, "stimeout", "3000000", 0);
    // FFmpeg 5.1 knows the socket time-out of RTSP only by this name.
    av_dict_set(&options, "timeout", "3000000", 0);
    av_dict_set(&options, "max_delay", "1000000", 0);
    av_dict_set(&options, "threads", "auto", 0);

    if (!initInput()) {
        FF_LOG_DEBUG(kTag, QStringLiteral("init input failed"));
        return false;
    }
    if (!initVideo()) {
        FF_LOG_DEBUG(kTag, QStringLiteral("init video failed"));
        return false;
    }
    if (!initAudioInput()) {
        FF_LOG_DEBUG(kTag, QStringLiteral("init audio failed"));
        return false;
    }

    packet = av_packet_alloc();
    if (!packet)
        return false;
    if (audioStreamIndex >= 0)
        audioFrame = av_frame_alloc();
    if (videoStreamIndex >= 0) {
        videoFrame = av_frame_alloc();
        rgbFrame = av_frame_alloc();
        transferFrame = av_frame_alloc();
        // swscale's vector converters fill rows in whole blocks of 8 pixels
        // and leave out a last block that does not fit the line size: rows
        // padded to 64 bytes (16 pixels) are converted to their last column.
        const int size = av_image_get_buffer_size(AV_PIX_FMT_BGRA, videoWidth, videoHeight, kRgbRowAlign);
        if (!videoFrame || !rgbFrame || !transferFrame || size <= 0)
            return false;
        // A tail for swscale's block writes past the last row.
        rgbBuffer = static_cast<uint8_t *>(av_mallocz(static_cast<size_t>(size) + 64));
        if (!rgbBuffer)
            return false;
        av_image_fill_arrays(rgbFrame->data, rgbFrame->linesize, rgbBuffer, AV_PIX_FMT_BGRA, videoWidth, videoHeight,
                             kRgbRowAlign);
        const AVPixelFormat source = passIsSoftware() ? videoCodecCtx->pix_fmt : AV_PIX_FMT_NV12;
        rgbConverter = sws_getContext(videoWidth, videoHeight, source, videoWidth, videoHeight, AV_PIX_FMT_BGRA,
                                      swsFlags(decodeType), nullptr, nullptr, nullptr);
    }
    lastReadMs.store(nowMs());
    isOk.store(true);
    if (!isReleasing())
        emit receivePlayStart(0);
    return true;
}

bool FFmpegVideoThread::initInput()
{
    formatCtx = avformat_alloc_context();
    if (!formatCtx)
        return false;
    formatCtx->interrupt_callback.callback = &FFmpegVideoThread::avinterruptCallBackFun;
    formatCtx->interrupt_callback.opaque = this;
    opening.store(true);
    const QByteArray url = FFmpegHelper::encodeUrl(videoUrl).toUtf8();
    int ret = avformat_open_input(&formatCtx, url.constData(), nullptr, &options);
    opening.store(false);
    if (ret < 0) {
        // FFmpeg freed the context.
        formatCtx = nullptr;
        FF_LOG_ERROR(kTag, QStringLiteral("open input err(%1:%2)").arg(safeUrl(), FFmpegHelper::getError(ret)));
        return false;
    }
    ret = avformat_find_stream_info(formatCtx, nullptr);
    if (ret < 0) {
        FF_LOG_ERROR(kTag, QStringLiteral("find stream err(%1:%2)").arg(safeUrl(), FFmpegHelper::getError(ret)));
        return false;
    }
    return true;
}

bool FFmpegVideoThread::initVideo()
{
    videoStreamIndex = av_find_best_stream(formatCtx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoStreamIndex < 0) {
        videoStreamIndex = -1;
        onlyAudio = true;
        FF_LOG_WARNING(kTag, QStringLiteral("no video stream in %1").arg(safeUrl()));
        return true;
    }
    onlyAudio = false;
    if (rotate != 0)
        passHardware = QStringLiteral("none");
    AVStream *stream = formatCtx->streams[videoStreamIndex];
    videoCodec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!videoCodec) {
        FF_LOG_ERROR(kTag, QStringLiteral("find decoder err(%1)").arg(safeUrl()));
        return false;
    }
    videoCodecCtx = avcodec_alloc_context3(videoCodec);
    if (!videoCodecCtx) {
        FF_LOG_ERROR(kTag, QStringLiteral("avcodec allock ctx decoder err(%1)").arg(safeUrl()));
        return false;
    }
    if (FFmpegHelper::copyContext(videoCodecCtx, stream, false) < 0) {
        FF_LOG_ERROR(kTag, QStringLiteral("copy ctx err(%1)").arg(safeUrl()));
        return false;
    }
    if (!initHardware())
        return false;
    videoCodecCtx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER | AV_CODEC_FLAG_LOW_DELAY;
    videoCodecCtx->flags2 |= AV_CODEC_FLAG2_FAST;
    const int ret = avcodec_open2(videoCodecCtx, videoCodec, nullptr);
    if (ret < 0) {
        FF_LOG_ERROR(kTag, QStringLiteral("avcodec open err(%1:%2)").arg(safeUrl(), FFmpegHelper::getError(ret)));
        return false;
    }
    videoCodecId = videoCodecCtx->codec_id;
    videoWidth = stream->codecpar->width;
    videoHeight = stream->codecpar->height;
    if (videoWidth != 0 && videoHeight != 0) {
        int rate = stream->avg_frame_rate.den ? stream->avg_frame_rate.num / stream->avg_frame_rate.den : 0;
        if (rate < 1 || rate > 60)
            rate = stream->r_frame_rate.den ? stream->r_frame_rate.num / stream->r_frame_rate.den : 0;
        frameRate = rate;
        emit receiveSizeChanged();
        return true;
    }
    FF_LOG_ERROR(kTag, QStringLiteral("resolution err(%1:%2*%3)").arg(safeUrl()).arg(videoWidth).arg(videoHeight));
    return false;
}

bool FFmpegVideoThread::initHardware()
{
    if (passIsSoftware())
        return true;
    const AVHWDeviceType type = av_hwdevice_find_type_by_name(passHardware.toUtf8().constData());
    const AVPixelFormat format = FFmpegHelper::getHwPixFmt(type);
    if (format == AV_PIX_FMT_NONE) {
        FF_LOG_ERROR(kTag, QStringLiteral("hw type err %1").arg(static_cast<int>(type)));
        return false;
    }
    FFmpegHelper::setHwPixFmt(videoCodecCtx, format);
    videoCodecCtx->get_format = &FFmpegHelper::getHwFormat;
    AVBufferRef *device = nullptr;
    const int ret = av_hwdevice_ctx_create(&device, type, nullptr, nullptr, 0);
    if (ret < 0) {
        FF_LOG_ERROR(kTag, QStringLiteral("create hw ctx err %1").arg(FFmpegHelper::getError(ret)));
        return false;
    }
    videoCodecCtx->hw_device_ctx = av_buffer_ref(device);
    av_buffer_unref(&device);
    return true;
}

bool FFmpegVideoThread::initAudioInput()
{
    audioStreamIndex = av_find_best_stream(formatCtx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audioStreamIndex < 0) {
        audioStreamIndex = -1;
        FF_LOG_WARNING(kTag, QStringLiteral("no audio stream in %1").arg(safeUrl()));
        return true;
    }
    AVStream *stream = formatCtx->streams[audioStreamIndex];
    audioCodec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!audioCodec) {
        FF_LOG_ERROR(kTag,
                     QStringLiteral("find audio decoder err %1").arg(static_cast<int>(stream->codecpar->codec_id)));
        return false;
    }
    audioCodecCtx = avcodec_alloc_context3(audioCodec);
    if (!audioCodecCtx) {
        FF_LOG_ERROR(kTag, QStringLiteral("alloc audio ctx err"));
        return false;
    }
    int ret = FFmpegHelper::copyContext(audioCodecCtx, stream, false);
    if (ret < 0) {
        FF_LOG_ERROR(kTag, QStringLiteral("copy audio ctx err %1").arg(FFmpegHelper::getError(ret)));
        return false;
    }
    ret = avcodec_open2(audioCodecCtx, audioCodec, nullptr);
    if (ret < 0) {
        FF_LOG_ERROR(kTag, QStringLiteral("audio avcodec open err %1").arg(FFmpegHelper::getError(ret)));
        return false;
    }
    audioCodecId = audioCodec->id;
    sampleRate = audioCodecCtx->sample_rate;
    channelCount = 2;
    emit receiveAudioFormat(sampleRate, 2, 16);

    AVChannelLayout outLayout = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout inLayout;
    av_channel_layout_default(&inLayout, audioCodecCtx->ch_layout.nb_channels);
    ret = swr_alloc_set_opts2(&resampler, &outLayout, AV_SAMPLE_FMT_S16, sampleRate, &inLayout,
                              audioCodecCtx->sample_fmt, audioCodecCtx->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    if (ret < 0 || swr_init(resampler) < 0)
        return false;
    audioBuffer = static_cast<uint8_t *>(av_mallocz(kAudioBufferSize));
    return audioBuffer != nullptr;
}

void FFmpegVideoThread::decodeVideoPacket()
{
    if (FFmpegHelper::decode(videoCodecCtx, packet, videoFrame) < 0)
        return;
    const bool same = videoCodecCtx->codec_id == videoCodecId && videoCodecCtx->width == videoWidth &&
                      videoCodecCtx->height == videoHeight;
    isOk.store(same);
    if (!same)
        return;
    const bool software = passIsSoftware();
    const int width = videoFrame->width;
    const int height = videoFrame->height;
    const VideoMode mode = getVideoMode();
    switch (mode) {
    case VideoMode_Painter:
        if (software)
            rgbPath(videoFrame, videoHeight);
        else if (isSnap.load())
            hardwareSnapshot();
        break;
    case VideoMode_Opengl:
        if (software) {
            if (!isReleasing())
                emit receiveFrame(width, height, videoFrame->data[0], videoFrame->data[1], videoFrame->data[2],
                                  static_cast<quint32>(videoFrame->linesize[0]),
                                  static_cast<quint32>(videoFrame->linesize[1]),
                                  static_cast<quint32>(videoFrame->linesize[1]));
            if (isSnap.load())
                rgbPath(videoFrame, videoHeight);
        } else if (isSnap.load()) {
            hardwareSnapshot();
        }
        break;
    case VideoMode_D3d9:
        if (!software) {
            if (!isReleasing())
                emit receiveFrame(width, height, videoFrame->data[3], false);
            if (isSnap.load())
                hardwareSnapshot();
        }
        break;
    case VideoMode_D3d11:
        if (!software) {
            if (!isReleasing())
                emit receiveFrame(width, height, videoFrame->data[0],
                                  static_cast<qint32>(reinterpret_cast<intptr_t>(videoFrame->data[1])), false);
            if (isSnap.load())
                hardwareSnapshot();
        }
        break;
    default:
        break;
    }
}

void FFmpegVideoThread::rgbPath(AVFrame *frame, int height)
{
    if (!rgbConverter || !rgbBuffer)
        return;
    if (sws_scale(rgbConverter, frame->data, frame->linesize, 0, height, rgbFrame->data, rgbFrame->linesize) < 0)
        return;
    const QImage image(rgbBuffer, videoWidth, videoHeight, rgbFrame->linesize[0], QImage::Format_RGB32);
    if (image.isNull())
        return;
    if (isSnap.load()) {
        image.save(snapName, "jpg");
        QMetaObject::invokeMethod(this, "snapFinsh", Qt::QueuedConnection);
    }
    if (getVideoMode() == VideoMode_Painter)
        emit receiveImage(image.copy(), 0);
}

void FFmpegVideoThread::hardwareSnapshot()
{
    av_frame_unref(transferFrame);
    if (av_hwframe_transfer_data(transferFrame, videoFrame, 0) < 0)
        return;
    if (sws_scale(rgbConverter, transferFrame->data, transferFrame->linesize, 0, transferFrame->height, rgbFrame->data,
                  rgbFrame->linesize) < 0)
        return;
    const QImage image(rgbBuffer, transferFrame->width, transferFrame->height, rgbFrame->linesize[0],
                       QImage::Format_RGB32);
    image.save(snapName, "jpg");
    QMetaObject::invokeMethod(this, "snapFinsh", Qt::QueuedConnection);
    isSnap.store(false);
}

void FFmpegVideoThread::decodeAudioPacket()
{
    if (!audioCodecCtx || FFmpegHelper::decode(audioCodecCtx, packet, audioFrame) < 0)
        return;
    // Never more samples than the buffer holds (stereo, 16 bits).
    const int capacity = kAudioBufferSize / (2 * 2);
    uint8_t *out[] = {audioBuffer};
    const int converted = swr_convert(resampler, out, capacity, const_cast<const uint8_t **>(audioFrame->extended_data),
                                      audioFrame->nb_samples);
    if (converted < 0)
        return;
    const int bytes = av_samples_get_buffer_size(nullptr, 2, converted, AV_SAMPLE_FMT_S16, 1);
    if (bytes > 0)
        emit receiveAudio(QByteArray(reinterpret_cast<const char *>(audioBuffer), bytes));
}

void FFmpegVideoThread::startRecording(RecordType type)
{
    SaveMp4FFmpeg *recorder = this->recorder(type);
    if (!recorder)
        return;
    KVideoEncPara video;
    if (videoUsable(latestVideo)) {
        video = latestVideo;
    } else {
        if (videoCodecId == AV_CODEC_ID_H264)
            video.codec = AVCodecH264;
        else if (videoCodecId == AV_CODEC_ID_HEVC)
            video.codec = AVCodecH265;
        video.width = videoWidth;
        video.height = videoHeight;
        video.frameRate = frameRate;
        video.selfFilled = 1;
        video.bitRate = FFmpegHelper::getBitRate(videoWidth, videoHeight);
    }
    KAudioEncPara audio;
    if (audioUsable(latestAudio)) {
        audio = latestAudio;
    } else {
        if (audioCodecId == AV_CODEC_ID_PCM_ALAW)
            audio.codec = AVCodecG711A;
        else if (audioCodecId == AV_CODEC_ID_PCM_MULAW)
            audio.codec = AVCodecG711U;
        else
            FF_LOG_WARNING(kTag, QStringLiteral("not support audio codec id %1").arg(static_cast<int>(audioCodecId)));
        audio.sampleRate = sampleRate;
        if (audioCodecCtx) {
            audio.bitWidth = av_get_bytes_per_sample(audioCodecCtx->sample_fmt) * 8;
            audio.channelCount = audioCodecCtx->ch_layout.nb_channels;
        }
    }
    latestVideo = video;
    latestAudio = audio;
    KAudioEncPara noAudio;
    noAudio.channelCount = 0;
    recorder->setPara(video, saveAudio[type].load() ? audio : noAudio, 500);
    recorder->setTimebase(formatCtx->streams[videoStreamIndex]->time_base);
    setMP4FileName(type);
    recorder->open(fileName[type]);
    restartRecordTimer(type);
}

void FFmpegVideoThread::saveMP4(AVPacket *readPacket, bool isKeyVideo)
{
    if (isKeyVideo && readPacket->pts != AV_NOPTS_VALUE) {
        for (int t = MANUAL_RECORD; t < RECORD_TYPE_MAX; ++t) {
            const auto type = static_cast<RecordType>(t);
            SaveMp4FFmpeg *recorder = this->recorder(type);
            if (!recorder || !recording[t].load())
                continue;
            const int interval = saveInterval[t].load();
            if (recorder->isRecording() && interval >= 1 && recordElapsed(type) > interval * 1000LL) {
                recorder->stop();
                renameMP4File(type);
            }
            if (!recorder->isRecording())
                startRecording(type);
        }
    }
    for (int t = MANUAL_RECORD; t < RECORD_TYPE_MAX; ++t) {
        const auto type = static_cast<RecordType>(t);
        SaveMp4FFmpeg *recorder = this->recorder(type);
        if (!recorder || !recorder->isRecording())
            continue;
        if (!recording[t].load()) {
            recorder->stop();
            renameMP4File(type);
            continue;
        }
        const bool isVideo = readPacket->stream_index == videoStreamIndex;
        if (!isVideo && !saveAudio[t].load())
            continue;
        recorder->writeData(readPacket, isVideo);
    }
}

void FFmpegVideoThread::stopRecorders()
{
    for (int t = MANUAL_RECORD; t < RECORD_TYPE_MAX; ++t) {
        const auto type = static_cast<RecordType>(t);
        SaveMp4FFmpeg *recorder = this->recorder(type);
        if (recorder && recorder->isRecording()) {
            recorder->stop();
            renameMP4File(type);
        }
    }
}

void FFmpegVideoThread::closeVideo()
{
    if (wasOpened.load())
        finishOpenedPlay();
    decoding.store(false);
    videoStreamIndex = -1;
    audioStreamIndex = -1;
    av_packet_free(&packet);
    if (rgbConverter) {
        sws_freeContext(rgbConverter);
        rgbConverter = nullptr;
    }
    swr_free(&resampler);
    av_frame_free(&videoFrame);
    av_frame_free(&audioFrame);
    av_frame_free(&rgbFrame);
    av_frame_free(&transferFrame);
    av_freep(&rgbBuffer);
    av_freep(&audioBuffer);
    avcodec_free_context(&videoCodecCtx);
    videoCodec = nullptr;
    avcodec_free_context(&audioCodecCtx);
    audioCodec = nullptr;
    av_dict_free(&options);
    if (formatCtx)
        avformat_close_input(&formatCtx);
}
