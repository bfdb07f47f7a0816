/*
 * Parses a byte vector recursively into a tree of boxes, which is then searched by type path and
 * used to decode a track's sample tables. Boxes hold positions and not data, so later calls need
 * the same bytes the tree was read from. One bad size at any depth empties the whole result.
 */
#include "mp4_box_reader.h"

#include <cstddef>
#include <set>
#include <tuple>

namespace
{

// Payloads of these types are parsed as further boxes; other types stay leaves. stsd is left out
// because fields of its own precede its entries.
const std::set<std::string> kContainers = {"moov", "trak", "edts", "mdia", "minf", "dinf", "stbl"};

// Reads the boxes in [begin, end) and succeeds only if they fill the range exactly. An empty range
// is valid and gives no boxes.
bool readLevel(const std::vector<uint8_t> &bytes, uint64_t begin, uint64_t end, std::vector<Mp4Box> &out)
{
    uint64_t at = begin;
    while (at + 8 <= end) {
        Mp4Box box;
        box.offset = at;
        box.size = mp4_be32(bytes, at);
        box.type.assign(reinterpret_cast<const char *>(bytes.data() + at + 4), 4);
        // A 32-bit size of 1 means the real size follows the type as 64 bits, which makes the
        // header 16 bytes long.
        if (box.size == 1) {
            if (at + 16 > end)
                return false;
            box.size = mp4_be64(bytes, at + 8);
            box.headerSize = 16;
        }
        // A size below the header's, including 0, is refused; otherwise the loop might not
        // advance.
        if (box.size < box.headerSize || at + box.size > end)
            return false;
        if (kContainers.count(box.type) && !readLevel(bytes, at + box.headerSize, at + box.size, box.children))
            return false;
        out.push_back(std::move(box));
        at += out.back().size;
    }
    // One to seven leftover bytes cannot hold a header, so they end the loop and fail here.
    return at == end;
}

} // namespace

const Mp4Box *Mp4Box::find(const std::string &path) const
{
    size_t slash = path.find('/');
    std::string head = path.substr(0, slash);
    for (const Mp4Box &child : children) {
        if (child.type != head)
            continue;
        if (slash == std::string::npos)
            return &child;
        // If this child lacks the rest of the path, the search goes on: "trak/edts" finds the
        // second trak's edts when the first has none.
        if (const Mp4Box *found = child.find(path.substr(slash + 1)))
            return found;
    }
    return nullptr;
}

// Looks at direct children only, in file order. The pointers refer into this box and must not
// outlive it.
std::vector<const Mp4Box *> Mp4Box::all(const std::string &wanted) const
{
    std::vector<const Mp4Box *> found;
    for (const Mp4Box &child : children) {
        if (child.type == wanted)
            found.push_back(&child);
    }
    return found;
}

std::vector<Mp4Box> mp4_read_boxes(const std::vector<uint8_t> &bytes)
{
    std::vector<Mp4Box> boxes;
    if (!readLevel(bytes, 0, bytes.size(), boxes))
        boxes.clear();
    return boxes;
}

Mp4Box mp4_read_root(const std::vector<uint8_t> &bytes)
{
    Mp4Box root;
    root.type = "root";
    root.size = bytes.size();
    root.children = mp4_read_boxes(bytes);
    return root;
}

// at() throws beyond the end, and the wider readers inherit that check by building on this one.
// Bytes 0x12 0x34 give 0x1234.
uint32_t mp4_be16(const std::vector<uint8_t> &bytes, uint64_t at)
{
    return uint32_t{bytes.at(at)} << 8 | bytes.at(at + 1);
}

uint32_t mp4_be32(const std::vector<uint8_t> &bytes, uint64_t at)
{
    return mp4_be16(bytes, at) << 16 | mp4_be16(bytes, at + 2);
}

uint64_t mp4_be64(const std::vector<uint8_t> &bytes, uint64_t at)
{
    // Widened before the shift, as shifting a 32-bit value by 32 is undefined.
    return uint64_t{mp4_be32(bytes, at)} << 32 | mp4_be32(bytes, at + 4);
}

std::vector<uint8_t> mp4_box_payload(const std::vector<uint8_t> &bytes, const Mp4Box &box)
{
    auto begin = bytes.begin() + static_cast<ptrdiff_t>(box.offset + box.headerSize);
    return std::vector<uint8_t>(begin, begin + static_cast<ptrdiff_t>(box.size - box.headerSize));
}

Mp4SampleTables mp4_read_sample_tables(const std::vector<uint8_t> &bytes, const Mp4Box &trak)
{
    Mp4SampleTables tables;
    const Mp4Box *stbl = trak.find("mdia/minf/stbl");
    if (!stbl)
        return tables;
    // Full boxes: the entries start behind version/flags (4) and a count (4).
    if (const Mp4Box *stts = stbl->find("stts")) {
        // Skips an 8-byte header and version/flags to reach the count; entry i then starts at at +
        // 4 + 8 * i.
        uint64_t at = stts->offset + 12;
        uint32_t count = mp4_be32(bytes, at);
        for (uint32_t i = 0; i < count; ++i)
            tables.stts.emplace_back(mp4_be32(bytes, at + 4 + 8 * i), mp4_be32(bytes, at + 8 + 8 * i));
    }
    if (const Mp4Box *stss = stbl->find("stss")) {
        tables.hasStss = true;
        uint64_t at = stss->offset + 12;
        uint32_t count = mp4_be32(bytes, at);
        for (uint32_t i = 0; i < count; ++i)
            tables.stss.push_back(mp4_be32(bytes, at + 4 + 4 * i));
    }
    if (const Mp4Box *stsc = stbl->find("stsc")) {
        uint64_t at = stsc->offset + 12;
        uint32_t count = mp4_be32(bytes, at);
        for (uint32_t i = 0; i < count; ++i)
            tables.stsc.emplace_back(mp4_be32(bytes, at + 4 + 12 * i), mp4_be32(bytes, at + 8 + 12 * i),
                                     mp4_be32(bytes, at + 12 + 12 * i));
    }
    if (const Mp4Box *stsz = stbl->find("stsz")) {
        uint64_t at = stsz->offset + 12;
        // A nonzero size applies to every sample and no list follows. It is repeated count times,
        // so sizes has one entry per sample either way.
        tables.stszSize = mp4_be32(bytes, at);
        uint32_t count = mp4_be32(bytes, at + 4);
        for (uint32_t i = 0; i < count; ++i)
            tables.sizes.push_back(tables.stszSize ? tables.stszSize : mp4_be32(bytes, at + 8 + 4 * i));
    }
    const Mp4Box *stco = stbl->find("stco");
    const Mp4Box *co64 = stbl->find("co64");
    if (stco || co64) {
        // co64 wins if both boxes exist; its entries are 8 bytes wide instead of 4.
        tables.co64 = co64 != nullptr;
        const Mp4Box *box = co64 ? co64 : stco;
        uint64_t at = box->offset + 12;
        uint32_t count = mp4_be32(bytes, at);
        for (uint32_t i = 0; i < count; ++i)
            tables.chunkOffsets.push_back(co64 ? mp4_be64(bytes, at + 4 + 8 * i) : mp4_be32(bytes, at + 4 + 4 * i));
    }
    return tables;
}
