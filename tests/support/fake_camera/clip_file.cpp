/*
 * Loads a whole media file into memory and cuts it into pieces ready to send. For H.264, the start
 * codes are located first, and the NAL units between them are then gathered into access units of
 * one slice each. Audio is cut at fixed byte offsets without looking at its content.
 */
#include "clip_file.h"

#include <cstdint>
#include <fstream>
#include <iterator>

namespace
{

// Whole files only up to this size: the clips are a few seconds long.
constexpr std::streamoff kMaxClipBytes = 64 * 1024 * 1024;

bool readFile(const std::string &path, std::string &bytes, std::string *error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // A failed tellg() gives -1, so it is refused here together with an empty file.
    if (size <= 0 || size > kMaxClipBytes) {
        *error = path + ": empty or larger than 64 MiB";
        return false;
    }
    in.seekg(0);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes.size() != static_cast<size_t>(size)) {
        *error = "cannot read " + path;
        return false;
    }
    return true;
}

struct Nal {
    size_t start; // the first byte of its start code
    size_t header;
    size_t end;
};

std::vector<Nal> findNals(const std::string &s)
{
    std::vector<Nal> nals;
    const auto *b = reinterpret_cast<const uint8_t *>(s.data());
    for (size_t i = 0; i + 3 <= s.size(); ++i) {
        if (b[i] != 0 || b[i + 1] != 0 || b[i + 2] != 1)
            continue;
        // A zero just before the three-byte code belongs to it. For 00 00 00 01 67 the match is at
        // i = 1, so start is 0 and header is 4.
        const size_t start = i > 0 && b[i - 1] == 0 ? i - 1 : i;
        if (!nals.empty())
            nals.back().end = start;
        nals.push_back({start, i + 3, s.size()});
        i += 2;
    }
    return nals;
}

} // namespace

std::vector<ClipUnit> readH264Clip(const std::string &path, std::string *error)
{
    std::string bytes;
    if (!readFile(path, bytes, error))
        return {};
    std::vector<ClipUnit> units;
    ClipUnit current;
    bool hasSlice = false;
    for (const Nal &nal : findNals(bytes)) {
        if (nal.header >= nal.end)
            continue;
        const int type = static_cast<uint8_t>(bytes[nal.header]) & 0x1F;
        const bool slice = type == 1 || type == 5;
        // A unit ends before the parameter sets or delimiter that open the
        // next one, and after its (single) slice.
        if (hasSlice && (slice || type == 7 || type == 8 || type == 9)) {
            units.push_back(std::move(current));
            // The reset also clears `key`, which a move leaves set. With types 7, 8, 5, 1 the
            // first three form a key unit and the last a unit that is not key.
            current = ClipUnit();
            hasSlice = false;
        }
        current.data.append(bytes, nal.start, nal.end - nal.start);
        current.key = current.key || type == 5;
        hasSlice = hasSlice || slice;
    }
    // Parameter sets left at the end without a slice are dropped.
    if (hasSlice)
        units.push_back(std::move(current));
    if (units.empty())
        *error = path + ": no H.264 slice";
    return units;
}

std::vector<std::string> readAudioBlocks(const std::string &path, size_t blockBytes, std::string *error)
{
    std::string bytes;
    // A block size of 0 must stop here, as the loop below would never advance.
    if (blockBytes == 0 || !readFile(path, bytes, error))
        return {};
    std::vector<std::string> blocks;
    // With 1000 bytes and blocks of 320, blocks start at 0, 320 and 640, and the last 40 bytes are
    // left out.
    for (size_t at = 0; at + blockBytes <= bytes.size(); at += blockBytes)
        blocks.push_back(bytes.substr(at, blockBytes));
    if (blocks.empty())
        *error = path + ": shorter than one block";
    return blocks;
}
