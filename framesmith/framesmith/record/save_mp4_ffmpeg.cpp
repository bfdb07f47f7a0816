/*
 * Turns incoming packets and device frames into timed entries of a bounded queue, then muxes them
 * on a second thread. open() calls init(), which builds the muxer, the ADTS filter and the AAC
 * converter before the thread starts. Both writeData() overloads stamp their packets in the target
 * stream's time base and pass them to writePacket(). save() takes one packet per call: video goes
 * straight to the muxer, audio through the converter, the ADTS splitter and the filter. close()
 * drains the queue, flushes the converter and writes the trailer, in that order. The queue is
 * guarded by a mutex, and a semaphore signals new entries.
 */
#include "save_mp4_ffmpeg.h"

#include "aac_converter.h"
#include "ff_log.h"
#include "ffmpeg_helper.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <QMutexLocker>

#include <cstring>

namespace
{

constexpr char kTag[] = "(svmp4ff)";
// Must not be smaller than EASY_AAC_MAX_OUTPUT_BYTES, as the converter's encode() and flush()
// return -1 for a smaller buffer.
constexpr int kAacBufferSize = 16384;
// An ADTS header without a CRC takes 7 bytes, so fewer remaining bytes cannot hold a frame.
constexpr int kAdtsHeaderSize = 7;
// Rounds to the nearest tick; the pass flag lets the extreme 64-bit values, AV_NOPTS_VALUE among
// them, through unscaled.
constexpr int kRescaleRounding = AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX;

// Has to pass before streams[index] is read: an index of -1 means the file has no such track.
bool streamIndexValid(const AVFormatContext *output, int index)
{
    return output && index >= 0 && static_cast<unsigned>(index) < output->nb_streams;
}

} // namespace

SaveMp4FFmpeg::SaveMp4FFmpeg(QObject *parent) : AbstractSaveThread(parent), aacBuffer_(kAacBufferSize, '\0')
{
    // The muxer's own messages may name the file; they go to our log.
    FFmpegHelper::installLogCallback();
}

SaveMp4FFmpeg::~SaveMp4FFmpeg()
{
    // Finish the file while this object is whole: close() is ours.
    SaveMp4FFmpeg::stop();
    clearQueue();
}

int SaveMp4FFmpeg::queuedCount()
{
    QMutexLocker lock(&queueMutex_);
    return queue_.size();
}

// Call it before open(). The tracks are laid out once from these values, but the recorder thread
// goes on reading the sample rate and the wait (milliseconds) during a recording.
void SaveMp4FFmpeg::setPara(const KVideoEncPara &video, const KAudioEncPara &audio, int wait)
{
    video_ = video;
    audio_ = audio;
    wait_ = wait;
}

// The unit of incoming timestamps, milliseconds by default. The gap limits in
// writeData(KFrameHeader *) compare raw timestamps and do not scale with it.
void SaveMp4FFmpeg::setTimebase(const AVRational &timebase)
{
    timebase_ = timebase;
}

// Affects device frames only. The gap sum grows even while joining is off, so switching it on in
// mid-file subtracts all gaps found so far at once.
void SaveMp4FFmpeg::setJoin(bool join)
{
    join_ = join;
}

AVCodecID SaveMp4FFmpeg::getCodecId(KAVCodecID codec)
{
    switch (codec) {
    case AVCodecH264:
        return AV_CODEC_ID_H264;
    case AVCodecH265:
        return AV_CODEC_ID_HEVC;
    case AVCodecG711A:
        return AV_CODEC_ID_PCM_ALAW;
    case AVCodecG711U:
        return AV_CODEC_ID_PCM_MULAW;
    case AVCodecPCM:
        return AV_CODEC_ID_PCM_S16LE;
    default:
        return AV_CODEC_ID_NONE;
    }
}

bool SaveMp4FFmpeg::isVCodecUsable(const KVideoEncPara &video)
{
    return (video.codec == AVCodecH264 || video.codec == AVCodecH265) && video.width >= 1 && video.height >= 1;
}

// The sample rate must be at least 1 because it becomes the denominator of the audio time bases.
bool SaveMp4FFmpeg::isACodecUsable(const KAudioEncPara &audio)
{
    return (audio.codec == AVCodecG711A || audio.codec == AVCodecG711U || audio.codec == AVCodecPCM) &&
           audio.sampleRate >= 1 && audio.bitWidth >= 1 && audio.channelCount >= 1;
}

// Types above kAudioFrameType are neither video nor audio; writeData() finds no track for them and
// drops them.
bool SaveMp4FFmpeg::isVideoFrame(const KFrameHeader *header)
{
    return header && header->frameType < kAudioFrameType;
}

bool SaveMp4FFmpeg::isAudioFrame(const KFrameHeader *header)
{
    return header && header->frameType == kAudioFrameType;
}

// Runs in the thread that calls open(), before the recorder thread exists, so it may touch the
// muxer state without a lock. On false the thread is never started and close() does not run, so
// each failure has to clean up here.
bool SaveMp4FFmpeg::init()
{
    if (fileName_.isEmpty()) {
        qCritical("%s", "");
        return false;
    }
    // Packets left from an earlier recording would otherwise land in the new file.
    clearQueue();
    haveBase_ = false;
    // Counts left over from an earlier file (or a stop() while idle) would
    // make the first waits return at once; take them back.
    dataSem_.tryAcquire(dataSem_.available());

    if (createMp4(fileName_.toUtf8().constData()) != 0) {
        FF_LOG_ERROR(kTag, QStringLiteral("creat mp4 err"));
        return false;
    }
    if (isACodecUsable(audio_)) {
        int converterCodec = 1; // A-law
        if (audio_.codec == AVCodecG711U)
            converterCodec = 0;
        else if (audio_.codec == AVCodecPCM)
            converterCodec = 2;
        aac_ = AacConverter::create(converterCodec, static_cast<uint8_t>(audio_.channelCount), audio_.sampleRate);
        if (!aac_) {
            FF_LOG_ERROR(kTag, QStringLiteral("creat easy aac null"));
            // createMp4() has already opened the file and written its header, and no thread will
            // run to close it.
            closeMp4();
            return false;
        }
    }
    return true;
}

// Returns 0 with output_ ready for packets, or -1 with everything released. The container follows
// from the file extension, with MPEG as the fallback.
int SaveMp4FFmpeg::createMp4(const char *path)
{
    AVFormatContext *output = nullptr;
    avformat_alloc_output_context2(&output, nullptr, nullptr, path);
    if (!output) {
        FF_LOG_WARNING(kTag, QStringLiteral("Could not deduce output format from file extension: using MPEG."));
        avformat_alloc_output_context2(&output, nullptr, "mpeg", path);
    }
    if (!output) {
        FF_LOG_ERROR(kTag, QStringLiteral("alloc output ctx null"));
        return -1;
    }
    output_ = output;
    videoIndex_ = -1;
    audioIndex_ = -1;

    // Undoes a half-built output. The I/O handle is closed first because freeing the context does
    // not close it; closing a handle that was never opened does nothing.
    auto fail = [this] {
        if (output_) {
            if (!(output_->oformat->flags & AVFMT_NOFILE))
                avio_closep(&output_->pb);
            avformat_free_context(output_);
            output_ = nullptr;
        }
        av_bsf_free(&adtsFilter_);
        videoIndex_ = -1;
        audioIndex_ = -1;
        return -1;
    };

    if (isVCodecUsable(video_)) {
        if (!addStream(output_, video_.codec == AVCodecH264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_HEVC)) {
            FF_LOG_ERROR(kTag, QStringLiteral("add video stream fail"));
            return fail();
        }
    }
    if (isACodecUsable(audio_)) {
        const AVBitStreamFilter *filter = av_bsf_get_by_name("aac_adtstoasc");
        int ret = filter ? av_bsf_alloc(filter, &adtsFilter_) : AVERROR_BSF_NOT_FOUND;
        if (ret >= 0) {
            // The filter reads its input parameters in av_bsf_init(), so they must all be set
            // before that call.
            adtsFilter_->par_in->codec_type = AVMEDIA_TYPE_AUDIO;
            adtsFilter_->par_in->codec_id = AV_CODEC_ID_AAC;
            adtsFilter_->par_in->sample_rate = audio_.sampleRate;
            av_channel_layout_default(&adtsFilter_->par_in->ch_layout, audio_.channelCount);
            adtsFilter_->time_base_in = AVRational{1, audio_.sampleRate};
            ret = av_bsf_init(adtsFilter_);
        }
        if (ret < 0) {
            FF_LOG_ERROR(kTag, QStringLiteral("bsf alloc audio err %1").arg(ret));
            return fail();
        }
        if (!addStream(output_, AV_CODEC_ID_AAC)) {
            FF_LOG_ERROR(kTag, QStringLiteral("add audio stream fail"));
            return fail();
        }
    }
    if (!(output_->oformat->flags & AVFMT_NOFILE)) {
        const int ret = avio_open(&output_->pb, path, AVIO_FLAG_WRITE);
        if (ret < 0) {
            FF_LOG_ERROR(kTag, QString::asprintf("avio open %s err %d", path, ret));
            return fail();
        }
    }
    // Every finished fragment goes to the disk at once: a recording cut off
    // by a crash or a power loss keeps all its fragments but the last.
    output_->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    AVDictionary *options = nullptr;
    // A new fragment begins at each video key frame. delay_moov holds the movie header back until
    // the first data is there, which is needed because no codec configuration is set on the
    // streams yet; for AAC it arrives with the filter's first output.
    av_dict_set(&options, "movflags", "frag_keyframe+delay_moov", 0);
    const int ret = avformat_write_header(output_, &options);
    // The muxer removes the options it knows; what remains in the dictionary is still ours to
    // free, on failure too.
    av_dict_free(&options);
    if (ret < 0) {
        FF_LOG_ERROR(kTag,
                     QString::asprintf("write header err (%d:%s)", ret, qUtf8Printable(FFmpegHelper::getError(ret))));
        return fail();
    }
    return 0;
}

// Also records the new stream's index in videoIndex_ or audioIndex_. The decoder is never opened;
// it is looked up only to learn the media type, so an FFmpeg build without it makes the recording
// fail.
AVStream *SaveMp4FFmpeg::addStream(AVFormatContext *output, AVCodecID codecId)
{
    const AVCodec *decoder = avcodec_find_decoder(codecId);
    if (!decoder) {
        FF_LOG_WARNING(kTag, QString::asprintf("find decoder %s null", avcodec_get_name(codecId)));
        return nullptr;
    }
    AVStream *stream = avformat_new_stream(output, nullptr);
    if (!stream) {
        FF_LOG_WARNING(kTag, QStringLiteral("new stream null"));
        return nullptr;
    }
    stream->id = static_cast<int>(output->nb_streams) - 1;
    AVCodecParameters *par = stream->codecpar;
    par->codec_id = codecId;
    par->codec_type = decoder->type;
    // Zero lets the muxer choose the tag that fits its container.
    par->codec_tag = 0;
    if (decoder->type == AVMEDIA_TYPE_VIDEO) {
        par->width = video_.width;
        par->height = video_.height;
        videoIndex_ = stream->index;
    } else {
        par->sample_rate = audio_.sampleRate;
        // The track's layout follows the channels the AAC carries.
        av_channel_layout_default(&par->ch_layout, audio_.channelCount);
        // The rate of the uncompressed audio: 16 bits, 1 channel and 8000 Hz give 128000.
        par->bit_rate = static_cast<int64_t>(audio_.bitWidth) * audio_.channelCount * audio_.sampleRate;
        par->frame_size = kAacFrameSamples;
        // Only a proposal: avformat_write_header() may replace it, so later code rescales to the
        // stream's current time base.
        stream->time_base = AVRational{1, audio_.sampleRate};
        audioIndex_ = stream->index;
    }
    return stream;
}

// Audio packets are stamped with the latest video time, not with their own pts. With a base of
// 5000, a latest video time of 5040 and a millisecond time base, an audio packet gets 40 ms, which
// is 320 ticks in a 1/8000 stream.
void SaveMp4FFmpeg::writeData(AVPacket *packet, bool isVideo)
{
    if (!packet || !running_)
        return;
    int target = -1;
    if (isVideo) {
        if (streamIndexValid(output_, videoIndex_))
            target = videoIndex_;
        // A packet without a time keeps the clock where it was.
        if (packet->pts != AV_NOPTS_VALUE)
            lastVideoTimestamp_ = packet->pts;
    } else if (streamIndexValid(output_, audioIndex_)) {
        target = audioIndex_;
    }
    if (target < 0) {
        FF_LOG_WARNING(kTag, QStringLiteral("find av stream [%1:%2] err").arg(videoIndex_).arg(audioIndex_));
        return;
    }
    // The clone has its own fields, so changing index and times below leaves the caller's packet
    // alone.
    AVPacket *clone = av_packet_clone(packet);
    if (!clone) {
        FF_LOG_WARNING(kTag, QStringLiteral("clone pkt err"));
        return;
    }
    clone->stream_index = target;
    if (!haveBase_) {
        haveBase_ = true;
        baseTimestamp_ = lastVideoTimestamp_;
    }
    const int64_t ts = av_rescale_q_rnd(lastVideoTimestamp_ - baseTimestamp_, timebase_,
                                        output_->streams[target]->time_base, static_cast<AVRounding>(kRescaleRounding));
    clone->pts = ts;
    clone->dts = ts;
    clone->duration = 0;
    clone->pos = -1;
    writePacket(clone);
}

// The payload is copied into a new packet, so the caller may reuse the frame's memory after the
// call.
void SaveMp4FFmpeg::writeData(KFrameHeader *header)
{
    if (!header || !running_)
        return;
    int target = -1;
    if (isVideoFrame(header))
        target = videoIndex_;
    else if (isAudioFrame(header))
        target = audioIndex_;
    if (!streamIndexValid(output_, target)) {
        FF_LOG_ERROR(kTag, QStringLiteral("find av stream (%1:%2) err").arg(videoIndex_).arg(audioIndex_));
        return;
    }
    AVPacket *packet = av_packet_alloc();
    if (!packet) {
        FF_LOG_ERROR(kTag, QStringLiteral("allock pkg err"));
        qCritical("%s", "");
        return;
    }
    if (av_new_packet(packet, static_cast<int>(header->length)) < 0) {
        av_packet_free(&packet);
        qCritical("%s", "");
        return;
    }
    std::memcpy(packet->data, header->data, header->length);
    packet->stream_index = target;
    // Frame type 0 is stored as a key frame; without the flag the muxer would not start a new
    // fragment there.
    if (header->frameType == 0)
        packet->flags |= AV_PKT_FLAG_KEY;

    const uint64_t ts = header->timestamp;
    if (!haveBase_) {
        haveBase_ = true;
        baseTimestamp_ = static_cast<int64_t>(ts);
        lastFrameTimestamp_ = ts;
        gapTotal_ = 0;
    }
    if (isVideoFrame(header)) {
        // A step back, a repeat or a jump of more than 1000 counts as a gap and is shortened to
        // 500. After 1040 a frame at 5040 adds 4000 - 500 = 3500, so with joining on it is placed
        // at 1540. A step back to 100 adds -940 - 500 = -1440 and also ends at 1540. The check is
        // skipped while the last time still equals the base.
        if (lastFrameTimestamp_ != static_cast<uint64_t>(baseTimestamp_) &&
            (ts <= lastFrameTimestamp_ || ts > lastFrameTimestamp_ + 1000))
            gapTotal_ += static_cast<int64_t>(ts - lastFrameTimestamp_) - 500;
        // The subtraction is unsigned, so a step back wraps to a huge value and is logged as well.
        if (ts - lastFrameTimestamp_ > 300)
            FF_LOG_WARNING(kTag, QStringLiteral("%1 pts (%2:%3)").arg(fileName_).arg(ts).arg(lastFrameTimestamp_));
        lastFrameTimestamp_ = ts;
    }
    const int64_t pts =
        av_rescale_q_rnd(static_cast<int64_t>(ts) - (join_ ? gapTotal_ : 0), timebase_,
                         output_->streams[target]->time_base, static_cast<AVRounding>(kRescaleRounding));
    packet->pts = pts;
    packet->dts = pts;
    packet->duration = 0;
    packet->pos = -1;
    writePacket(packet);
}

// Takes ownership of the packet. With a full queue the newest packet is dropped and the queued
// ones stay.
void SaveMp4FFmpeg::writePacket(AVPacket *packet)
{
    if (isQueueFull()) {
        FF_LOG_WARNING(kTag, QStringLiteral("queue is full"));
        FFmpegHelper::freePacket(packet);
        return;
    }
    if (enqueue(packet)) {
        // Released only after the packet is in the queue, so a woken save() finds it there.
        dataSem_.release();
    } else {
        FFmpegHelper::freePacket(packet);
        FF_LOG_WARNING(kTag, QStringLiteral("enqueue fail"));
    }
}

// Checks the limit again under the lock that guards the append, since the answer of isQueueFull()
// may be out of date by now. On false the packet still belongs to the caller.
bool SaveMp4FFmpeg::enqueue(AVPacket *packet)
{
    QMutexLocker lock(&queueMutex_);
    if (queue_.size() >= kQueueLimit) {
        FF_LOG_WARNING(kTag, QStringLiteral("queue is full"));
        return false;
    }
    queue_.append(packet);
    return true;
}

// Returns the oldest packet, which the caller must free, or null when the queue is empty.
AVPacket *SaveMp4FFmpeg::dequeue()
{
    QMutexLocker lock(&queueMutex_);
    return queue_.isEmpty() ? nullptr : queue_.takeFirst();
}

void SaveMp4FFmpeg::clearQueue()
{
    QMutexLocker lock(&queueMutex_);
    for (AVPacket *packet : qAsConst(queue_))
        FFmpegHelper::freePacket(packet);
    queue_.clear();
}

bool SaveMp4FFmpeg::isQueueEmpty()
{
    QMutexLocker lock(&queueMutex_);
    return queue_.isEmpty();
}

bool SaveMp4FFmpeg::isQueueFull()
{
    QMutexLocker lock(&queueMutex_);
    return queue_.size() >= kQueueLimit;
}

void SaveMp4FFmpeg::save()
{
    // A timeout is harmless: the call returns on an empty queue and run() gets to look at the stop
    // flag again. The same happens when stop() releases a count without a packet.
    if (!dataSem_.tryAcquire(1, wait_))
        FF_LOG_INFO(kTag, QStringLiteral("wait data timeout"));
    if (isQueueEmpty())
        return;
    AVPacket *packet = dequeue();
    if (!packet) {
        FF_LOG_WARNING(kTag, QStringLiteral("deque null"));
        return;
    }
    writeQueued(packet);
    FFmpegHelper::freePacket(packet);
}

// Leaves the packet to its caller, which frees it in both save() and close().
void SaveMp4FFmpeg::writeQueued(AVPacket *packet)
{
    if (!streamIndexValid(output_, packet->stream_index))
        return;
    if (packet->stream_index == videoIndex_) {
        const int64_t pts = packet->pts;
        const int ret = av_write_frame(output_, packet);
        if (ret < 0)
            FF_LOG_ERROR(kTag, QStringLiteral("write video （%1:%2)  err (%3:%4)")
                                   .arg(pts)
                                   .arg(fileName_)
                                   .arg(ret)
                                   .arg(FFmpegHelper::getError(ret)));
        return;
    }
    if (packet->stream_index != audioIndex_)
        return;
    if (!haveAudioAnchor_) {
        // The file's audio clock starts at its first audio packet and from
        // then on advances by the samples written, so AAC times always rise.
        haveAudioAnchor_ = true;
        audioAnchor_ = packet->pts;
        aacFramesWritten_ = 0;
    }
    AVPacket *aac = av_packet_alloc();
    if (!aac)
        return;
    if (audioG711ToAAC(packet, aac))
        writeAdtsFrames(aac->data, aac->size);
    av_packet_free(&aac);
}

void SaveMp4FFmpeg::writeAdtsFrames(const uint8_t *data, int size)
{
    // One conversion may yield several ADTS frames; the filter takes one at
    // a time.
    int offset = 0;
    // Bytes after the last whole frame, or after a lost sync word, are discarded.
    while (size - offset >= kAdtsHeaderSize) {
        const uint8_t *h = data + offset;
        if (h[0] != 0xFF || (h[1] & 0xF0) != 0xF0)
            break;
        // The 13-bit length includes the header and is spread over three bytes: low bits 0 in
        // h[3], 0x2E in h[4] and 0x7F in h[5] give 0 + 368 + 3 = 371.
        const int frameLength = ((h[3] & 0x03) << 11) | (h[4] << 3) | (h[5] >> 5);
        // A length below the header size could be 0 and keep the loop on the same spot forever.
        if (frameLength < kAdtsHeaderSize || frameLength > size - offset)
            break;
        AVPacket *frame = av_packet_alloc();
        if (!frame || av_new_packet(frame, frameLength) < 0) {
            av_packet_free(&frame);
            return;
        }
        std::memcpy(frame->data, h, static_cast<size_t>(frameLength));
        // Advanced before the filter is called, so the continue after a refused frame moves on to
        // the next one.
        offset += frameLength;
        const int sent = av_bsf_send_packet(adtsFilter_, frame);
        // Right in both cases: a successful send has moved the data into the filter, a failed one
        // has left it here.
        av_packet_free(&frame);
        if (sent < 0) {
            FF_LOG_WARNING(kTag, QStringLiteral("bsf send audio pkt err %1").arg(sent));
            continue;
        }
        AVPacket *raw = av_packet_alloc();
        while (raw && av_bsf_receive_packet(adtsFilter_, raw) == 0) {
            writeAacFrame(raw);
            av_packet_unref(raw);
        }
        av_packet_free(&raw);
    }
}

void SaveMp4FFmpeg::writeAacFrame(AVPacket *packet)
{
    AVStream *stream = output_->streams[audioIndex_];
    const AVRational sampleBase{1, audio_.sampleRate};
    packet->stream_index = audioIndex_;
    // Computed from the total frame count instead of adding up rounded durations, so rounding
    // errors do not accumulate. At 8000 Hz in a 1/8000 stream the third frame lies 2 * 1024 = 2048
    // ticks, or 256 ms, after the anchor.
    packet->pts = audioAnchor_ + av_rescale_q(aacFramesWritten_ * kAacFrameSamples, sampleBase, stream->time_base);
    packet->dts = packet->pts;
    packet->duration = av_rescale_q(kAacFrameSamples, sampleBase, stream->time_base);
    packet->pos = -1;
    ++aacFramesWritten_;
    const int64_t pts = packet->pts;
    const int ret = av_write_frame(output_, packet);
    if (ret < 0)
        FF_LOG_ERROR(kTag, QStringLiteral("write audio （%1:%2)  err (%3:%4)")
                               .arg(pts)
                               .arg(fileName_)
                               .arg(ret)
                               .arg(FFmpegHelper::getError(ret)));
}

bool SaveMp4FFmpeg::audioG711ToAAC(AVPacket *in, AVPacket *out)
{
    if (!aac_ || aacBuffer_.isEmpty() || !in || !out) {
        qCritical("%s", "");
        return false;
    }
    std::memset(aacBuffer_.data(), 0, 8);
    const int produced =
        aac_->encode(in->data, in->size, reinterpret_cast<uint8_t *>(aacBuffer_.data()), aacBuffer_.size());
    // Zero is no failure: the converter keeps the input until it fills a whole frame, and a later
    // packet brings it out.
    if (produced < 1)
        return false;
    av_packet_unref(out);
    if (av_new_packet(out, produced) < 0)
        return false;
    std::memcpy(out->data, aacBuffer_.constData(), static_cast<size_t>(produced));
    return true;
}

// Needs the audio anchor, so a file that never received an audio packet gets nothing here. It must
// run before closeMp4(), which resets the track index and frees the filter.
void SaveMp4FFmpeg::flushAudio()
{
    if (!aac_ || !haveAudioAnchor_ || !streamIndexValid(output_, audioIndex_))
        return;
    auto *buffer = reinterpret_cast<uint8_t *>(aacBuffer_.data());
    for (;;) {
        const int produced = aac_->flush(buffer, aacBuffer_.size());
        if (produced <= 0)
            break;
        writeAdtsFrames(buffer, produced);
    }
}

// Runs in the recorder thread after its last save(). Packets still queued are written, not
// dropped, and must reach the converter before it is flushed.
void SaveMp4FFmpeg::close()
{
    while (AVPacket *packet = dequeue()) {
        writeQueued(packet);
        FFmpegHelper::freePacket(packet);
    }
    clearQueue();
    // The last frames of the audio are still inside the converter: the
    // file ends with them, so a split loses no sound.
    flushAudio();
    closeMp4();
    aac_.reset();
}

// Resets the clocks and indices for the next file; output_ may be null.
void SaveMp4FFmpeg::closeMp4()
{
    videoIndex_ = -1;
    audioIndex_ = -1;
    baseTimestamp_ = 0;
    lastFrameTimestamp_ = 0;
    lastVideoTimestamp_ = 0;
    gapTotal_ = 0;
    haveBase_ = false;
    haveAudioAnchor_ = false;
    audioAnchor_ = 0;
    aacFramesWritten_ = 0;
    if (output_) {
        if (!(output_->oformat->flags & AVFMT_NOFILE)) {
            // Needs the I/O handle still open, since it writes the last fragment and the index.
            av_write_trailer(output_);
            avio_closep(&output_->pb);
        }
        avformat_free_context(output_);
        output_ = nullptr;
    }
    av_bsf_free(&adtsFilter_);
}

void SaveMp4FFmpeg::stop()
{
    // Wakes a save() that is waiting for data, so that stopping need not sit out the whole wait.
    dataSem_.release();
    AbstractSaveThread::stop();
}
