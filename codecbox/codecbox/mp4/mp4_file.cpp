/*
 * Turns access units and audio packets into samples of an MP4 file. Creation checks the parameters
 * and writes the header but opens no track; a track is added by the first write that can supply
 * its description, which for video means parameter sets from a key access unit. A write first
 * registers the sample with its size and then writes that many bytes, so the two steps have to
 * agree. Closing lines the two tracks up on one timeline, finishes the file and frees the handle.
 */
#include "mp4_file.h"

#include <ctime>
#include <new>

#include "mp4_error_print.h"

namespace
{

// Seconds from 1904-01-01 (the MP4 epoch) to 1970-01-01.
constexpr uint64_t kMp4EpochOffset = 2082844800ULL;
// Times past this many milliseconds would overflow when scaled; no stream lasts that long.
constexpr uint64_t kMaxRelativeTime = uint64_t{1} << 53;

bool videoValid(const mp4_video_params_s &video)
{
    return (video.codec == 1 || video.codec == 2) && video.width > 0 && video.height > 0;
}

bool audioValid(const mp4_audio_params_s &audio)
{
    return (audio.codec == 1 || audio.codec == 2) && audio.sampleRate > 0 && audio.bits > 0 && audio.channels > 0;
}

// Checks both records (printing what is wrong); false when neither is usable.
bool validate(const mp4_video_params_s *video, const mp4_audio_params_s *audio, mp4_video_params_s &videoOut,
              mp4_audio_params_s &audioOut, bool &hasVideo, bool &hasAudio)
{
    // A missing record becomes zeros, which fail the checks below, so "not given" and "unusable"
    // end the same way: that kind of track is absent and its writes are refused.
    videoOut = video ? *video : mp4_video_params_s{};
    audioOut = audio ? *audio : mp4_audio_params_s{};
    hasVideo = videoValid(videoOut);
    if (!hasVideo)
        mp4_error_print("video param is invalid\n");
    hasAudio = audioValid(audioOut);
    if (!hasAudio)
        mp4_error_print("audio param is invalid\n");
    return hasVideo || hasAudio;
}

// Owns the file behind `ops` from its first line: both failure paths close it, and on success
// mp4_file_close() does.
mp4_file_s *createValidated(const mp4_file_ops_s &ops, const mp4_video_params_s &video, const mp4_audio_params_s &audio,
                            bool hasVideo, bool hasAudio)
{
    auto *file = new (std::nothrow) mp4_file_s;
    if (!file) {
        mp4_error_print("mp4 writer malloc failed\n");
        ops.close(ops.file);
        return nullptr;
    }
    file->writer = new (std::nothrow) mp4_writer_s;
    if (!file->writer) {
        mp4_error_print("create mp4 writer failed\n");
        ops.close(ops.file);
        delete file;
        return nullptr;
    }
    mp4_writer_s &writer = *file->writer;
    writer.ops = ops;
    // Unix time moved to the MP4 epoch and kept in 32 bits, the width of the version 0 header
    // fields. For example 1,000,000,000 becomes 3,082,844,800.
    auto now = static_cast<uint32_t>(static_cast<uint64_t>(time(nullptr)) + kMp4EpochOffset);
    writer.creationTime = now;
    writer.modificationTime = now;
    writer.writeHeader();
    file->video = video;
    file->audio = audio;
    file->hasVideo = hasVideo;
    file->hasAudio = hasAudio;
    return file;
}

int64_t relativeTime(uint64_t pts, uint64_t first)
{
    // A sample stamped before its track's first one is kept at the start.
    if (pts <= first)
        return 0;
    // The test above has to come first because the values are unsigned: 4900 - 4960 would wrap to
    // a huge number and end at the cap instead of 0. In the normal case 5000 - 4960 gives 40.
    uint64_t relative = pts - first;
    return static_cast<int64_t>(relative < kMaxRelativeTime ? relative : kMaxRelativeTime);
}

// Stores the parameter sets of a key access unit. A set the store refuses
// is still written with its access unit, so the stream stays decodable.
void storeParameterSets(mp4_file_s &file)
{
    for (const mp4_nal_unit_s &unit : file.units) {
        if (file.video.codec == 1) {
            // The low five bits of the H.264 NAL header are the unit type: 0x67 gives 7 (SPS) and
            // 0x68 gives 8 (PPS).
            int type = unit.data[0] & 0x1F;
            if (type == 7)
                file.avcSets.storeSps(unit.data, unit.size);
            else if (type == 8)
                file.avcSets.storePps(unit.data, unit.size);
        } else {
            // H.265 keeps the type in the six bits above the lowest one: 0x40 gives 32 (VPS), 0x42
            // gives 33 (SPS) and 0x44 gives 34 (PPS).
            int type = (unit.data[0] >> 1) & 0x3F;
            if (type >= mp4_hevc_store::kVps && type <= mp4_hevc_store::kPps)
                file.hevcSets.store(type, unit.data, unit.size);
        }
    }
}

// Opens the video track with a decoder configuration built from the stored sets. Until the store
// is ready the frame is turned away with kMp4NeedParameterSets and leaves no trace in the timing:
// firstVideoPts is set only once the track exists, so time 0 belongs to the first frame that can
// be recorded.
int addVideoTrack(mp4_file_s &file, uint64_t pts)
{
    bool h264 = file.video.codec == 1;
    if (h264 ? !file.avcSets.ready() : !file.hevcSets.ready())
        return kMp4NeedParameterSets;
    mp4_sample_description_s description;
    // Both the record and its copy in the description allocate. On failure videoTrack keeps its
    // negative value, so the next frame tries again.
    try {
        mp4_byte_buffer record;
        bool built = h264 ? file.avcSets.buildRecord(record) : file.hevcSets.buildRecord(record);
        if (!built)
            return kMp4Invalid;
        description.decoderConfig.assign(record.data(), record.data() + record.size());
    } catch (const std::bad_alloc &) {
        return kMp4Invalid;
    }
    description.objectType = h264 ? kMp4ObjectH264 : kMp4ObjectH265;
    description.width = static_cast<uint16_t>(file.video.width);
    description.height = static_cast<uint16_t>(file.video.height);
    int index = file.writer->addTrack(description, static_cast<uint32_t>(file.video.width),
                                      static_cast<uint32_t>(file.video.height));
    if (index < 0) {
        file.videoTrack = kMp4NoMemory;
        mp4_error_print("mp4 %p add video track failed\n", static_cast<void *>(&file));
        return kMp4Invalid;
    }
    file.videoTrack = index;
    file.firstVideoPts = pts;
    return 0;
}

// G.711 needs no parameter sets, so the first packet is enough to open the track, and its pts
// becomes the track's time 0.
int addAudioTrack(mp4_file_s &file, uint64_t pts)
{
    mp4_sample_description_s description;
    description.objectType = file.audio.codec == 1 ? kMp4ObjectAlaw : kMp4ObjectUlaw;
    description.channels = static_cast<uint16_t>(file.audio.channels);
    description.sampleBits = static_cast<uint16_t>(file.audio.bits);
    // 16.16 fixed point holds rates up to 65,535 Hz; a higher rate is written as 0.
    description.sampleRate16x16 =
        file.audio.sampleRate <= 0xFFFF ? static_cast<uint32_t>(file.audio.sampleRate) << 16 : 0;
    // Width and height are 0 because an audio track has no picture.
    int index = file.writer->addTrack(description, 0, 0);
    if (index < 0) {
        file.audioTrack = kMp4NoMemory;
        mp4_error_print("mp4 %p add audio track failed\n", static_cast<void *>(&file));
        return kMp4Invalid;
    }
    file.audioTrack = index;
    file.firstAudioPts = pts;
    return 0;
}

} // namespace

mp4_file_s *mp4_file_create(const mp4_file_ops_s &ops, const mp4_video_params_s *video, const mp4_audio_params_s *audio)
{
    mp4_video_params_s videoParams;
    mp4_audio_params_s audioParams;
    bool hasVideo = false;
    bool hasAudio = false;
    if (!validate(video, audio, videoParams, audioParams, hasVideo, hasAudio)) {
        ops.close(ops.file);
        return nullptr;
    }
    return createValidated(ops, videoParams, audioParams, hasVideo, hasAudio);
}

mp4_file_s *mp4_file_open(const char *path, const mp4_video_params_s *video, const mp4_audio_params_s *audio)
{
    if (!path || !*path) {
        mp4_error_print("filename is invalid\n");
        return nullptr;
    }
    mp4_video_params_s videoParams;
    mp4_audio_params_s audioParams;
    bool hasVideo = false;
    bool hasAudio = false;
    // Checked before the file is opened, so a refused call truncates nothing.
    if (!validate(video, audio, videoParams, audioParams, hasVideo, hasAudio))
        return nullptr;
    FILE *stream = fopen(path, "wb+");
    if (!stream) {
        mp4_error_print("create mp4 file %s failed\n", path);
        return nullptr;
    }
    // The stream now belongs to createValidated(), which closes it if it fails, so there is
    // nothing to clean up here.
    return createValidated(mp4_stdio_file_ops(stream), videoParams, audioParams, hasVideo, hasAudio);
}

// Splits the access unit, stores its parameter sets, opens the track if needed, registers the
// sample and then writes it. The checks made here that can turn the frame away come before
// appendSample(), so a frame they refuse gets no entry in the sample table.
int mp4_file_write_video(mp4_file_s *file, const uint8_t *data, uint32_t len, uint64_t pts, bool isKey)
{
    if (!file || !file->writer || !file->hasVideo || !data || len == 0)
        return kMp4Invalid;
    try {
        mp4_split_nal_units(data, len, file->units);
    } catch (const std::bad_alloc &) {
        return kMp4NoMemory;
    }
    // Nothing behind a start code: nothing to record.
    if (file->units.empty())
        return kMp4Invalid;
    // Has to run before the track is opened, since addVideoTrack() builds the decoder
    // configuration from these sets. That happens once: sets that arrive later enter the store,
    // but the track keeps the description it was given.
    if (isKey)
        storeParameterSets(*file);
    if (file->videoTrack < 0) {
        int result = addVideoTrack(*file, pts);
        if (result != 0)
            return result;
    }
    // The sample is what goes into the file: a 4-byte length before each unit.
    uint64_t size = 0;
    // Summed in 64 bits so that the limit below can be tested. Units of 20, 8 and 1,000 bytes give
    // 24 + 12 + 1,004 = 1,040.
    for (const mp4_nal_unit_s &unit : file->units)
        size += 4 + uint64_t{unit.size};
    // Sample sizes are 32-bit values in the sample table and in the stsz box.
    if (size > UINT32_MAX)
        return kMp4Invalid;
    mp4_writer_s &writer = *file->writer;
    int result = writer.appendSample(file->videoTrack, relativeTime(pts, file->firstVideoPts),
                                     static_cast<uint32_t>(size), isKey);
    if (result != 0)
        return result;
    for (const mp4_nal_unit_s &unit : file->units) {
        // Big-endian length in place of the start code: a unit of 1,000 bytes is preceded by 00 00
        // 03 E8. The 4-byte width must match the length size that the decoder configuration
        // announces.
        const uint8_t length[4] = {static_cast<uint8_t>(unit.size >> 24), static_cast<uint8_t>(unit.size >> 16),
                                   static_cast<uint8_t>(unit.size >> 8), static_cast<uint8_t>(unit.size)};
        writer.write(length, 4);
        writer.write(unit.data, unit.size);
    }
    // The results of the single writes are not looked at above; a failure is latched in the
    // writer, so one check after the last write covers them.
    return writer.error;
}

int mp4_file_write_audio(mp4_file_s *file, const uint8_t *data, uint32_t len, uint64_t pts)
{
    if (!file || !file->writer || !file->hasAudio || !data || len == 0)
        return kMp4Invalid;
    if (file->audioTrack < 0) {
        int result = addAudioTrack(*file, pts);
        if (result != 0)
            return result;
    }
    mp4_writer_s &writer = *file->writer;
    // The sync flag is false because sync samples are listed only for video tracks; putTrak()
    // writes no such table for audio.
    int result = writer.appendSample(file->audioTrack, relativeTime(pts, file->firstAudioPts), len, false);
    if (result != 0)
        return result;
    writer.write(data, len);
    return writer.error;
}

namespace
{

// Each track's times start at its own first sample; the file's timeline
// starts at the earlier of the two, and the later track begins that much
// after it, as it was captured.
void placeTracksOnTheTimeline(mp4_file_s &file)
{
    // A negative index means the track was never opened. With only one track there is nothing to
    // line up, and its own first sample stays the start of the file.
    const bool video = file.videoTrack >= 0;
    const bool audio = file.audioTrack >= 0;
    if (!video || !audio)
        return;
    // With a first video pts of 1000 and a first audio pts of 1120 the start is 1000: video is
    // placed at 0 and audio at 120.
    const uint64_t start = file.firstVideoPts < file.firstAudioPts ? file.firstVideoPts : file.firstAudioPts;
    file.writer->setTrackStart(file.videoTrack, static_cast<uint64_t>(relativeTime(file.firstVideoPts, start)));
    file.writer->setTrackStart(file.audioTrack, static_cast<uint64_t>(relativeTime(file.firstAudioPts, start)));
}

} // namespace

void mp4_file_close(mp4_file_s *file)
{
    if (!file)
        return;
    if (file->writer) {
        // The order matters: the track starts have to be set before finish() writes the index, and
        // the file is closed through `ops` while the writer that holds them still exists.
        placeTracksOnTheTimeline(*file);
        file->writer->finish();
        file->writer->ops.close(file->writer->ops.file);
        delete file->writer;
    }
    delete file;
}
