// The moov box: movie header, then one trak per track that has samples.
#include <cstdint>
#include <cstring>
#include <vector>

#include "mp4_writer.h"

namespace
{

void putMatrix(mp4_byte_buffer &out)
{
    // The identity transform. The first two columns are 16.16 fixed point and the last is 2.30,
    // which is why its 1.0 is 0x40000000.
    static const uint32_t kUnity[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
    for (uint32_t value : kUnity)
        out.put32(value);
}

void putMvhd(const mp4_writer_s &writer, mp4_byte_buffer &out)
{
    size_t box = out.beginFullBox("mvhd", 0, 0);
    out.put32(writer.creationTime);
    out.put32(writer.modificationTime);
    out.put32(writer.movieTimescale);
    out.put32(static_cast<uint32_t>(writer.movieDuration));
    out.put32(0x00010000); // rate 1.0
    out.put16(0x0100);     // volume 1.0
    out.putZeros(10);
    putMatrix(out);
    out.putZeros(24);
    // The next free track id. It counts the writer's tracks, including those without samples that
    // get no trak box.
    out.put32(static_cast<uint32_t>(writer.tracks.size() + 1));
    out.endBox(box);
}

void putTkhd(const mp4_track_s &track, mp4_byte_buffer &out)
{
    size_t box = out.beginFullBox("tkhd", 0, track.tkhdFlags);
    out.put32(track.creationTime);
    out.put32(track.modificationTime);
    out.put32(track.trackId);
    out.put32(0);
    out.put32(static_cast<uint32_t>(track.presentedDuration()));
    out.putZeros(8);
    out.put16(0); // layer
    out.put16(0); // alternate group
    out.put16(track.volume);
    out.put16(0);
    putMatrix(out);
    out.put32(track.width16x16);
    out.put32(track.height16x16);
    out.endBox(box);
}

void putEdts(const mp4_track_s &track, mp4_byte_buffer &out)
{
    size_t edts = out.beginBox("edts");
    // The version applies to the whole elst box, so one value too large for 32 bits widens both
    // edits.
    bool large = track.movieDuration > 0xFFFFFFFFULL || track.startOffset > 0xFFFFFFFFULL;
    size_t elst = out.beginFullBox("elst", large ? 1 : 0, 0);
    // A track that begins after the file's first sample keeps its place on
    // the timeline through an empty edit of that length.
    bool delayed = track.startOffset > 0;
    // Must equal the number of putEdit() calls below.
    out.put32(delayed ? 2 : 1);
    auto putEdit = [&](uint64_t duration, int64_t mediaTime) {
        if (large) {
            out.put64(duration);
            out.put64(static_cast<uint64_t>(mediaTime));
        } else {
            out.put32(static_cast<uint32_t>(duration));
            out.put32(static_cast<uint32_t>(mediaTime));
        }
        out.put16(1); // media rate 1.0
        out.put16(0);
    };
    // A media time of -1 marks an empty edit. With a start offset of 120 and a duration of 5,000
    // the list is (120, -1), (5000, 0): nothing for 120 units, then the media from its beginning.
    if (delayed)
        putEdit(track.startOffset, -1);
    putEdit(track.movieDuration, 0);
    out.endBox(elst);
    out.endBox(edts);
}

// Writes the media's own clock and duration, then the handler that tells players what kind of
// track it is. The language letters have to be lower-case ASCII to fit their 5 bits: "und" gives
// 21, 14 and 4, packed as 0x55C4.
void putMdhdAndHdlr(const mp4_track_s &track, mp4_byte_buffer &out)
{
    size_t mdhd = out.beginFullBox("mdhd", 0, 0);
    out.put32(track.creationTime);
    out.put32(track.modificationTime);
    out.put32(track.mediaTimescale);
    out.put32(static_cast<uint32_t>(track.mediaDuration));
    // ISO 639-2 code, three 5-bit letters offset by 0x60.
    out.put16(static_cast<uint32_t>((track.language[0] - 0x60) << 10 | (track.language[1] - 0x60) << 5 |
                                    (track.language[2] - 0x60)));
    out.put16(0);
    out.endBox(mdhd);

    size_t hdlr = out.beginFullBox("hdlr", 0, 0);
    out.put32(0);
    out.putFourcc(track.handlerType);
    out.putZeros(12);
    const char *name = track.handlerName;
    // The terminating zero is part of the box, hence the extra byte.
    out.putBytes(name, strlen(name) + 1);
    out.endBox(hdlr);
}

void putMediaHeaderAndDinf(const mp4_track_s &track, mp4_byte_buffer &out)
{
    if (track.isVideo()) {
        // The flags of a vmhd box are fixed at 1 by the format.
        size_t vmhd = out.beginFullBox("vmhd", 0, 1);
        out.putZeros(8); // graphics mode, colour
        out.endBox(vmhd);
    } else {
        size_t smhd = out.beginFullBox("smhd", 0, 0);
        out.putZeros(4); // balance, reserved
        out.endBox(smhd);
    }
    size_t dinf = out.beginBox("dinf");
    size_t dref = out.beginFullBox("dref", 0, 0);
    out.put32(1);
    // Flag 1 says the media data is in this same file, so the box carries no location and is
    // closed as soon as it is opened, at 12 bytes.
    out.endBox(out.beginFullBox("url ", 0, 1));
    out.endBox(dref);
    out.endBox(dinf);
}

// Describes how the samples are coded. Both kinds share the first 8 bytes of content; after that
// the layout depends on the track type, and only video carries a decoder configuration box.
void putSampleEntry(const mp4_track_s &track, mp4_byte_buffer &out)
{
    const mp4_sample_description_s &d = track.description;
    size_t entry = out.beginBox(track.sampleEntry);
    out.putZeros(6);
    out.put16(d.dataReferenceIndex);
    if (track.isVideo()) {
        out.putZeros(16);
        out.put16(d.width);
        out.put16(d.height);
        out.put32(0x00480000); // 72 dpi
        out.put32(0x00480000);
        out.put32(0);
        out.put16(1); // frame count
        // The compressor name, left empty, followed by a colour depth of 24 bits and a predefined
        // -1.
        out.putZeros(32);
        out.put16(0x0018);
        out.put16(0xFFFF);
        const char *configType = d.objectType == kMp4ObjectH265 ? "hvcC" : "avcC";
        size_t config = out.beginBox(configType);
        // The bytes that buildRecord() of the AVC or HEVC store produced when the track was
        // opened.
        out.putBytes(d.decoderConfig.data(), d.decoderConfig.size());
        out.endBox(config);
    } else {
        out.putZeros(8);
        out.put16(d.channels);
        out.put16(d.sampleBits);
        out.put16(0);
        out.put16(0);
        out.put32(d.sampleRate16x16);
    }
    out.endBox(entry);
}

// Run-length coded sample durations: the step to the next later decoding
// time, else 1. The last sample lasts what is left of the track's duration,
// so the table adds up to the duration in mdhd and players show the last
// frame as long as the others (1 when nothing is left).
void putStts(const mp4_track_s &track, mp4_byte_buffer &out)
{
    uint32_t lastDelta = 1;
    // Times 0, 40, 80 and 130 with a duration of 170 leave 170 - 130 = 40 for the last sample. The
    // steps 40, 40, 50, 40 become the entries (2, 40), (1, 50), (1, 40), which add up to 170. A
    // lone sample keeps the duration 1.
    if (track.sampleCount > 1) {
        int64_t span = track.samples[track.sampleCount - 1].decodingTime - track.samples[0].decodingTime;
        auto left = static_cast<int64_t>(track.mediaDuration) - span;
        if (left > 0 && left <= INT32_MAX)
            lastDelta = static_cast<uint32_t>(left);
    }
    size_t box = out.beginFullBox("stts", 0, 0);
    // The number of runs is known only after the loop, so its place is remembered and filled in at
    // the end.
    size_t countAt = out.size();
    out.put32(0);
    uint32_t entries = 0;
    uint32_t runCount = 0;
    uint32_t runDelta = 0;
    for (size_t i = 0; i < track.sampleCount; ++i) {
        uint32_t delta = i + 1 == track.sampleCount ? lastDelta : 1;
        if (i + 1 < track.sampleCount && track.samples[i + 1].decodingTime > track.samples[i].decodingTime)
            delta = static_cast<uint32_t>(track.samples[i + 1].decodingTime - track.samples[i].decodingTime);
        if (runCount > 0 && delta == runDelta) {
            ++runCount;
            continue;
        }
        // A run is written when a different step ends it; runCount is 0 only before the first
        // sample.
        if (runCount > 0) {
            out.put32(runCount);
            out.put32(runDelta);
            ++entries;
        }
        runCount = 1;
        runDelta = delta;
    }
    // The last run has no successor to end it, so it is written here. Without samples there is
    // none and the table stays empty.
    if (runCount > 0) {
        out.put32(runCount);
        out.put32(runDelta);
        ++entries;
    }
    // A second buffer puts the count into big-endian order before it replaces the placeholder.
    mp4_byte_buffer count;
    count.put32(entries);
    out.overwrite(countAt, count.data(), 4);
    out.endBox(box);
}

// Lists the samples where decoding can start. Sample numbers in MP4 tables begin at 1, so sync
// samples at indexes 0 and 25 are written as 1 and 26.
void putStss(const mp4_track_s &track, mp4_byte_buffer &out)
{
    size_t box = out.beginFullBox("stss", 0, 0);
    size_t countAt = out.size();
    out.put32(0);
    uint32_t entries = 0;
    for (size_t i = 0; i < track.sampleCount; ++i) {
        if (track.samples[i].sync) {
            out.put32(static_cast<uint32_t>(i + 1));
            ++entries;
        }
    }
    mp4_byte_buffer count;
    count.put32(entries);
    out.overwrite(countAt, count.data(), 4);
    out.endBox(box);
}

// A chunk is a run of samples lying back to back in the file with the same
// description; returns the first sample of every chunk.
std::vector<size_t> chunkStarts(const mp4_track_s &track)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < track.sampleCount; ++i) {
        const mp4_sample_s &sample = track.samples[i];
        if (i == 0) {
            starts.push_back(i);
            continue;
        }
        const mp4_sample_s &previous = track.samples[i - 1];
        // A sample of 1,000 bytes at 48 is followed directly by one at 1,048, so both share a
        // chunk. If a 160-byte audio packet was written in between, the next video sample lies at
        // 1,208 and starts a new chunk.
        if (sample.offset != previous.offset + static_cast<int64_t>(previous.size) ||
            sample.descriptionIndex != previous.descriptionIndex)
            starts.push_back(i);
    }
    return starts;
}

// Maps samples to chunks, with an entry only where the samples per chunk or the description
// changes. Chunks of 3, 3 and 2 samples give two entries, first chunk 1 with 3 samples and first
// chunk 3 with 2; chunk 2 is covered by the first.
void putStsc(const mp4_track_s &track, const std::vector<size_t> &starts, mp4_byte_buffer &out)
{
    size_t box = out.beginFullBox("stsc", 0, 0);
    size_t countAt = out.size();
    out.put32(0);
    uint32_t entries = 0;
    size_t lastCount = 0;
    uint8_t lastDescription = 0;
    for (size_t chunk = 0; chunk < starts.size(); ++chunk) {
        // The last chunk has no following start and runs to the end of the samples.
        size_t end = chunk + 1 < starts.size() ? starts[chunk + 1] : track.sampleCount;
        size_t count = end - starts[chunk];
        uint8_t description = track.samples[starts[chunk]].descriptionIndex;
        if (chunk == 0 || count != lastCount || description != lastDescription) {
            out.put32(static_cast<uint32_t>(chunk + 1));
            out.put32(static_cast<uint32_t>(count));
            out.put32(description);
            ++entries;
            lastCount = count;
            lastDescription = description;
        }
    }
    mp4_byte_buffer countBytes;
    countBytes.put32(entries);
    out.overwrite(countAt, countBytes.data(), 4);
    out.endBox(box);
}

void putStsz(const mp4_track_s &track, mp4_byte_buffer &out)
{
    size_t box = out.beginFullBox("stsz", 0, 0);
    bool allEqual = true;
    for (size_t i = 1; i < track.sampleCount && allEqual; ++i)
        allEqual = track.samples[i].size == track.samples[0].size;
    // A non-zero size here applies to the whole track and no table follows: three packets of 160
    // bytes are written as just 160 and 3. Mixed sizes put 0 here and then one size per sample.
    out.put32(allEqual && track.sampleCount > 0 ? track.samples[0].size : 0);
    out.put32(static_cast<uint32_t>(track.sampleCount));
    if (!allEqual) {
        for (size_t i = 0; i < track.sampleCount; ++i)
            out.put32(track.samples[i].size);
    }
    out.endBox(box);
}

void putChunkOffsets(const mp4_track_s &track, const std::vector<size_t> &starts, mp4_byte_buffer &out)
{
    // The last sample stands for the highest offset, which holds as long as samples are appended
    // in file order. One offset past 32 bits moves the whole table to co64.
    bool large = track.sampleCount > 0 && track.samples[track.sampleCount - 1].offset > 0xFFFFFFFFLL;
    size_t box = out.beginFullBox(large ? "co64" : "stco", 0, 0);
    out.put32(static_cast<uint32_t>(starts.size()));
    for (size_t start : starts) {
        auto offset = static_cast<uint64_t>(track.samples[start].offset);
        if (large)
            out.put64(offset);
        else
            out.put32(static_cast<uint32_t>(offset));
    }
    out.endBox(box);
}

// Writes the boxes of one track from the outside in. The inner boxes are closed before the ones
// around them, and the sample tables sit together in stbl.
void putTrak(const mp4_track_s &track, mp4_byte_buffer &out)
{
    size_t trak = out.beginBox("trak");
    putTkhd(track, out);
    putEdts(track, out);
    size_t mdia = out.beginBox("mdia");
    putMdhdAndHdlr(track, out);
    size_t minf = out.beginBox("minf");
    putMediaHeaderAndDinf(track, out);
    size_t stbl = out.beginBox("stbl");
    size_t stsd = out.beginFullBox("stsd", 0, 0);
    out.put32(1);
    putSampleEntry(track, out);
    out.endBox(stsd);
    putStts(track, out);
    // A track without stss counts as having only sync samples, which suits G.711, where each
    // packet decodes on its own.
    if (track.isVideo())
        putStss(track, out);
    // One list serves both stsc and the chunk offsets: the chunk numbers in the first are
    // positions in the second, so the two must come from the same split.
    std::vector<size_t> starts = chunkStarts(track);
    putStsc(track, starts, out);
    putStsz(track, out);
    putChunkOffsets(track, starts, out);
    out.endBox(stbl);
    out.endBox(minf);
    out.endBox(mdia);
    out.endBox(trak);
}

} // namespace

// Appends the complete index to `out`. The sizes and offsets come straight from the sample tables,
// so it describes the samples registered up to this call.
void mp4_build_moov(const mp4_writer_s &writer, mp4_byte_buffer &out)
{
    size_t moov = out.beginBox("moov");
    putMvhd(writer, out);
    for (const auto &track : writer.tracks) {
        // A track without samples would have only empty tables, so it is left out.
        if (track->sampleCount > 0)
            putTrak(*track, out);
    }
    out.endBox(moov);
}
