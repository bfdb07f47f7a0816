/*
 * Keeps H.264 parameter sets as raw NAL bytes and serialises them into an avcC record. Storing
 * parses just the ids, which decide whether a set is new, changed or a repeat, and charges its
 * bytes to a pool shared by SPS and PPS. The record is built from those bytes plus the profile,
 * compatibility and level remembered while storing, so an SPS must be stored first.
 */
#include "mp4_avc_store.h"

#include <algorithm>

#include "mp4_rbsp_reader.h"

namespace
{

// Profiles whose SPS carries chroma format and bit depths.
bool hasChromaFields(uint8_t profile)
{
    static const uint8_t kProfiles[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 134, 138, 139};
    return std::find(std::begin(kProfiles), std::end(kProfiles), profile) != std::end(kProfiles);
}

} // namespace

// Sets match on both ids, so one PPS id used with two SPS ids occupies two entries.
mp4_store_result mp4_avc_store::store(std::vector<Set> &sets, size_t limit, Set set)
{
    for (Set &stored : sets) {
        if (stored.id != set.id || stored.spsId != set.spsId)
            continue;
        if (stored.bytes == set.bytes)
            return mp4_store_result::Unchanged;
        // The old size is given back first: with 4000 bytes used, replacing 100 bytes by 150 needs
        // 4050 and fits. A refusal leaves the old set in place.
        size_t used = poolUsed_ - stored.bytes.size() + set.bytes.size();
        if (used > kPoolSize)
            return mp4_store_result::Refused;
        poolUsed_ = used;
        stored.bytes = std::move(set.bytes);
        return mp4_store_result::Replaced;
    }
    if (sets.size() >= limit || poolUsed_ + set.bytes.size() > kPoolSize)
        return mp4_store_result::Refused;
    // Must run before the move below, which empties set.bytes.
    poolUsed_ += set.bytes.size();
    sets.push_back(std::move(set));
    return mp4_store_result::Stored;
}

mp4_store_result mp4_avc_store::storeSps(const uint8_t *nal, uint32_t size)
{
    // The NAL header, profile, compatibility and level bytes precede the id.
    if (size < 4)
        return mp4_store_result::Refused;
    mp4_rbsp_reader reader(nal + 4, size - 4);
    uint32_t id = reader.ue();
    if (reader.failed() || id >= kMaxSps)
        return mp4_store_result::Refused;
    mp4_store_result result = store(sps_, kMaxSps, Set{id, 0, std::vector<uint8_t>(nal, nal + size)});
    // With several SPS, the remembered values follow the one last stored or replaced; a repeat
    // does not change them.
    if (result == mp4_store_result::Stored || result == mp4_store_result::Replaced ||
        (result == mp4_store_result::Unchanged && sps_.size() == 1)) {
        profile_ = nal[1];
        compatibility_ = nal[2];
        level_ = nal[3];
    }
    return result;
}

mp4_store_result mp4_avc_store::storePps(const uint8_t *nal, uint32_t size)
{
    if (size < 2)
        return mp4_store_result::Refused;
    mp4_rbsp_reader reader(nal + 1, size - 1);
    uint32_t id = reader.ue();
    uint32_t spsId = reader.ue();
    // The referenced SPS need not be stored yet; only the id ranges are checked.
    if (reader.failed() || id >= kMaxPps || spsId >= kMaxSps)
        return mp4_store_result::Refused;
    return store(pps_, kMaxPps, Set{id, spsId, std::vector<uint8_t>(nal, nal + size)});
}

// On false the record may hold a partial result, so the caller must discard it.
bool mp4_avc_store::buildRecord(mp4_byte_buffer &record) const
{
    record.clear();
    if (sps_.empty() || sps_.size() > kMaxSps)
        return false;
    record.put8(1);
    record.put8(profile_);
    record.put8(compatibility_);
    record.put8(level_);
    // The low two bits hold the NAL length size minus one, so 3 means four-byte lengths.
    record.put8(0xFC | 3);
    record.put8(0xE0 | static_cast<uint32_t>(sps_.size()));
    // Six header bytes and the PPS count leave this much for the sets.
    size_t budget = kMaxRecordSize - 7;
    // The budget is captured by reference, so PPS get what the SPS left. A 20-byte set costs 22
    // with its length prefix, taking 1017 down to 995.
    auto putSets = [&](const std::vector<Set> &sets) {
        for (const Set &set : sets) {
            if (set.bytes.size() + 2 > budget)
                return false;
            budget -= set.bytes.size() + 2;
            record.put16(static_cast<uint32_t>(set.bytes.size()));
            record.putBytes(set.bytes.data(), set.bytes.size());
        }
        return true;
    };
    if (!putSets(sps_))
        return false;
    record.put8(static_cast<uint32_t>(pps_.size()));
    if (!putSets(pps_))
        return false;
    if (hasChromaFields(profile_) && budget >= 4) {
        // Stored SPS have at least four bytes, so the subtraction below cannot wrap.
        const std::vector<uint8_t> &first = sps_.front().bytes;
        mp4_rbsp_reader reader(first.data() + 4, first.size() - 4);
        reader.ue(); // seq_parameter_set_id
        uint32_t chromaFormat = reader.ue();
        if (chromaFormat == 3)
            reader.skip(1); // separate_colour_plane_flag
        uint32_t lumaDepth = reader.ue();
        uint32_t chromaDepth = reader.ue();
        record.put8(0xFC | (chromaFormat & 3));
        // The depth is coded minus 8, so 10-bit luma gives 2 and writes 0xFA.
        record.put8(0xF8 | (lumaDepth & 7));
        record.put8(0xF8 | (chromaDepth & 7));
        record.put8(0);
    }
    return true;
}
