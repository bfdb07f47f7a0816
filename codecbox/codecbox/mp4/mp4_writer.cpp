/*
 * Builds an MP4 file whose sizes are known only at the end. writeHeader() comes first and leaves
 * the mdat size open; tracks are added, and appendSample() notes the file position before the
 * caller writes that sample's bytes. finish() then patches the mdat header, computes the durations
 * and writes moov behind the media data. File errors collect in one latch, so a caller can check
 * it after several steps.
 */
#include "mp4_writer.h"

#include <cstring>
#include <new>

namespace
{

struct ObjectType {
    uint8_t objectType;
    const char *sampleEntry;
    const char *handlerType;
    const char *handlerName;
};

const ObjectType kObjectTypes[] = {
    {kMp4ObjectH264, "avc1", "vide", "VideoHandler"},
    {kMp4ObjectH265, "hvc1", "vide", "VideoHandler"},
    {kMp4ObjectAlaw, "alaw", "soun", "SoundHandler"},
    {kMp4ObjectUlaw, "ulaw", "soun", "SoundHandler"},
};

void putBig32(uint8_t *out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

} // namespace

// The 8 is the short header. A payload of 4294967287 bytes still fits, as size 4294967295; one
// byte more needs the large form.
bool mp4_mdat_needs_large_size(uint64_t payload)
{
    return payload + 8 > 0xFFFFFFFFULL;
}

int mp4_writer_s::write(const void *bytes, size_t count)
{
    if (error == 0)
        error = ops.write(ops.file, bytes, count);
    return error;
}

int mp4_writer_s::seek(int64_t offset)
{
    if (error == 0)
        error = ops.seek(ops.file, offset);
    return error;
}

// Asks the file even after an earlier error, but never replaces that error with its own.
int64_t mp4_writer_s::tell()
{
    int64_t position = ops.tell(ops.file);
    if (position < 0 && error == 0)
        error = kMp4TellError;
    return position;
}

int mp4_writer_s::writeHeader()
{
    mp4_byte_buffer header;
    size_t ftyp = header.beginBox("ftyp");
    header.putFourcc(majorBrand);
    header.put32(minorVersion);
    for (const char *brand : compatibleBrands)
        header.putFourcc(brand);
    header.endBox(ftyp);
    // This empty box sits directly in front of the mdat header, so finish() can use its 8 bytes
    // for a 16-byte header without moving any sample.
    header.endBox(header.beginBox("free"));
    size_t mdatAt = header.size();
    header.put32(0);
    header.putFourcc("mdat");
    // An offset within this header buffer that finish() uses as a file position, so the header
    // must start at file offset 0.
    mdatHeaderOffset = static_cast<int64_t>(mdatAt);
    return write(header.data(), header.size());
}

// An object type that kObjectTypes does not list also returns -1. A failed call changes neither
// the track list nor nextTrackId.
int mp4_writer_s::addTrack(const mp4_sample_description_s &description, uint32_t width, uint32_t height)
{
    const ObjectType *type = nullptr;
    for (const ObjectType &candidate : kObjectTypes) {
        if (candidate.objectType == description.objectType) {
            type = &candidate;
            break;
        }
    }
    if (!type)
        return -1;
    std::unique_ptr<mp4_track_s> track(new (std::nothrow) mp4_track_s);
    if (!track)
        return -1;
    try {
        track->description = description;
        // Room is made here, where bad_alloc is caught, so the push_back below cannot throw.
        tracks.reserve(tracks.size() + 1);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    memcpy(track->sampleEntry, type->sampleEntry, 4);
    memcpy(track->handlerType, type->handlerType, 4);
    track->handlerName = type->handlerName;
    track->trackId = nextTrackId++;
    track->creationTime = creationTime;
    track->modificationTime = modificationTime;
    track->volume = strcmp(type->handlerType, "soun") == 0 ? 0x0100 : 0;
    // 16.16 fixed point: 1920 becomes 125829120. A width or height must stay below 65536 to fit.
    track->width16x16 = width << 16;
    track->height16x16 = height << 16;
    tracks.push_back(std::move(track));
    return static_cast<int>(tracks.size() - 1);
}

int mp4_writer_s::appendSample(int trackIndex, int64_t time, uint32_t size, bool sync)
{
    if (trackIndex < 0 || static_cast<size_t>(trackIndex) >= tracks.size())
        return -2;
    mp4_track_s &track = *tracks[static_cast<size_t>(trackIndex)];
    // Times are kept in the media timescale; ours equals the millisecond clock.
    int64_t mediaTime = time * track.mediaTimescale / 1000;
    // Presentation and decoding time are equal, so samples are not reordered. A failed tell()
    // shows in the error latch, not in this method's result.
    mp4_sample_s sample{mediaTime, mediaTime, tell(), size, static_cast<uint8_t>(sync ? 1 : 0), 1};
    if (!track.appendSample(sample))
        return kMp4NoMemory;
    // finish() takes the mdat size from this sum, so it must match the bytes the caller writes.
    mdatPayload += size;
    return 0;
}

void mp4_writer_s::setTrackStart(int trackIndex, uint64_t milliseconds)
{
    if (trackIndex < 0 || static_cast<size_t>(trackIndex) >= tracks.size())
        return;
    tracks[static_cast<size_t>(trackIndex)]->startOffset = milliseconds * movieTimescale / 1000;
}

void mp4_writer_s::finish()
{
    // Kept so that writing can go on behind the media data after the header has been patched.
    int64_t end = tell();
    uint8_t header[16];
    if (mp4_mdat_needs_large_size(mdatPayload)) {
        // Size 1 announces the 64-bit size behind the type. A payload of 5000000000 gives
        // 5000000016, stored as high word 1 and low word 705032720.
        putBig32(header, 1);
        memcpy(header + 4, "mdat", 4);
        putBig32(header + 8, static_cast<uint32_t>((mdatPayload + 16) >> 32));
        putBig32(header + 12, static_cast<uint32_t>(mdatPayload + 16));
        seek(mdatHeaderOffset - 8);
        write(header, 16);
    } else {
        // The type behind the size is already in the file, so four bytes are enough.
        putBig32(header, static_cast<uint32_t>(mdatPayload + 8));
        seek(mdatHeaderOffset);
        write(header, 4);
    }
    seek(end);

    movieDuration = 0;
    // The movie lasts as long as its longest track, start offset included; tracks without samples
    // do not count. This runs before mp4_build_moov, which expects the durations to be set.
    for (auto &track : tracks) {
        track->computeDuration(movieTimescale);
        if (track->sampleCount > 0 && track->presentedDuration() > movieDuration)
            movieDuration = track->presentedDuration();
    }
    try {
        mp4_byte_buffer moov;
        mp4_build_moov(*this, moov);
        write(moov.data(), moov.size());
    } catch (const std::bad_alloc &) {
        // With the error latched, the trailer write below does nothing either.
        if (error == 0)
            error = kMp4NoMemory;
    }
    // The leading size of 11 covers 4 size bytes, 4 type bytes and the 3 bytes of content.
    static const uint8_t kTrailer[11] = {0, 0, 0, 11, 'f', 'r', 'e', 'e', 'm', 'p', '4'};
    write(kTrailer, sizeof kTrailer);
}
