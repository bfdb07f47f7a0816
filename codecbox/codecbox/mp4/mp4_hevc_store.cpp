/*
 * Keeps parameter sets in order of arrival and sums them up for the hvcC record. store() parses a
 * set far enough to learn its identity, then replaces the set with the same identity or appends a
 * new one, and a change recomputes fields_ from the stored bytes. buildRecord() only serialises
 * fields_ and those bytes, so fields_ must be refreshed whenever sets_ changes.
 */
#include "mp4_hevc_store.h"

#include <algorithm>

#include "mp4_rbsp_reader.h"

namespace
{

struct ProfileTierLevel {
    uint8_t profileSpace;
    uint8_t tierFlag;
    uint8_t profileIdc;
    uint32_t compatibility;
    uint64_t constraints;
    uint8_t levelIdc;
};

// The general part of profile_tier_level; the sub-layer part is skipped so
// that the fields behind it can be read.
ProfileTierLevel readProfileTierLevel(mp4_rbsp_reader &reader, uint32_t maxSubLayersMinus1)
{
    ProfileTierLevel ptl{};
    ptl.profileSpace = static_cast<uint8_t>(reader.bits(2));
    ptl.tierFlag = static_cast<uint8_t>(reader.bits(1));
    ptl.profileIdc = static_cast<uint8_t>(reader.bits(5));
    ptl.compatibility = reader.bits(32);
    ptl.constraints = reader.bits64(48);
    ptl.levelIdc = static_cast<uint8_t>(reader.bits(8));
    bool profilePresent[8] = {};
    bool levelPresent[8] = {};
    for (uint32_t i = 0; i < maxSubLayersMinus1; ++i) {
        profilePresent[i] = reader.bits(1);
        levelPresent[i] = reader.bits(1);
    }
    // When there are sub-layers, their flag pairs are padded to eight pairs. With 2 sub-layers, 4
    // bits were read above and 12 are skipped, 16 in total; with none, there is no padding at all.
    if (maxSubLayersMinus1 > 0)
        reader.skip(2 * static_cast<int>(8 - maxSubLayersMinus1));
    for (uint32_t i = 0; i < maxSubLayersMinus1; ++i) {
        // 88 bits are a sub-layer's profile part, laid out like the general one above: 2 + 1 + 5 +
        // 32 + 48. Its level takes 8 more.
        if (profilePresent[i])
            reader.skip(88);
        if (levelPresent[i])
            reader.skip(8);
    }
    return ptl;
}

struct ParsedSet {
    bool ok = false;
    uint32_t id = 0;
    uint32_t parentId = 0;
    uint32_t maxSubLayersMinus1 = 0;
    bool temporalIdNesting = false;
    ProfileTierLevel ptl{};
    uint32_t chromaFormat = 1;
    uint32_t bitDepthLumaMinus8 = 0;
    uint32_t bitDepthChromaMinus8 = 0;
};

// Reads just the fields needed to identify a set and to fill the record. `ok` stays false on each
// early return, so a result counts only if its values are in range and the reader did not fail.
ParsedSet parseSet(int type, const uint8_t *nal, uint32_t size)
{
    ParsedSet parsed;
    // Two NAL header bytes and at least one byte of payload.
    if (size < 3)
        return parsed;
    mp4_rbsp_reader reader(nal + 2, size - 2);
    if (type == mp4_hevc_store::kVps) {
        parsed.id = reader.bits(4);
        reader.skip(2 + 6); // base layer flags, vps_max_layers_minus1
        parsed.maxSubLayersMinus1 = reader.bits(3);
        parsed.temporalIdNesting = reader.bits(1);
        reader.skip(16);
        // Three bits can hold 7, but H.265 allows at most seven sub-layers, which is a value of 6.
        if (parsed.maxSubLayersMinus1 > 6)
            return parsed;
        parsed.ptl = readProfileTierLevel(reader, parsed.maxSubLayersMinus1);
    } else if (type == mp4_hevc_store::kSps) {
        // An SPS names the VPS it refers to; for a PPS the parent is its SPS.
        parsed.parentId = reader.bits(4);
        parsed.maxSubLayersMinus1 = reader.bits(3);
        parsed.temporalIdNesting = reader.bits(1);
        if (parsed.maxSubLayersMinus1 > 6)
            return parsed;
        parsed.ptl = readProfileTierLevel(reader, parsed.maxSubLayersMinus1);
        // The id comes after the profile part, whose length varies, so a miscounted skip there
        // would shift the id and the fields behind it.
        parsed.id = reader.ue();
        parsed.chromaFormat = reader.ue();
        if (parsed.chromaFormat == 3)
            reader.skip(1); // separate_colour_plane_flag
        reader.ue();        // pic_width_in_luma_samples
        reader.ue();        // pic_height_in_luma_samples
        if (reader.bits(1)) {
            for (int i = 0; i < 4; ++i)
                reader.ue(); // conformance window offsets
        }
        parsed.bitDepthLumaMinus8 = reader.ue();
        parsed.bitDepthChromaMinus8 = reader.ue();
        // The limit on the chroma format also keeps it within the two bits it gets in the record.
        if (parsed.id > 15 || parsed.chromaFormat > 3)
            return parsed;
    } else if (type == mp4_hevc_store::kPps) {
        parsed.id = reader.ue();
        parsed.parentId = reader.ue();
        if (parsed.id > 63 || parsed.parentId > 15)
            return parsed;
    } else {
        return parsed;
    }
    parsed.ok = !reader.failed();
    return parsed;
}

} // namespace

mp4_store_result mp4_hevc_store::store(int nalType, const uint8_t *nal, uint32_t size)
{
    ParsedSet parsed = parseSet(nalType, nal, size);
    if (!parsed.ok)
        return mp4_store_result::Refused;
    for (Set &stored : sets_) {
        // The parent is part of the identity: PPS 0 of SPS 0 and PPS 0 of SPS 1 are kept side by
        // side, and neither replaces the other.
        if (stored.type != nalType || stored.id != parsed.id || stored.parentId != parsed.parentId)
            continue;
        // An encoder may repeat the same sets with each key frame; an identical copy ends here
        // without recomputing the fields.
        if (stored.bytes.size() == size && std::equal(nal, nal + size, stored.bytes.begin()))
            return mp4_store_result::Unchanged;
        // The old bytes are taken off before the new ones are counted: with 4,000 bytes in use,
        // replacing a 30-byte set by one of 50 gives 4,020. When the result is too large, the old
        // set stays as it was.
        size_t used = poolUsed_ - stored.bytes.size() + size;
        if (used > kPoolSize)
            return mp4_store_result::Refused;
        poolUsed_ = used;
        stored.bytes.assign(nal, nal + size);
        updateFields();
        return mp4_store_result::Replaced;
    }
    if (sets_.size() >= kMaxSets || poolUsed_ + size > kPoolSize)
        return mp4_store_result::Refused;
    poolUsed_ += size;
    sets_.push_back(Set{nalType, parsed.id, parsed.parentId, std::vector<uint8_t>(nal, nal + size)});
    updateFields();
    return mp4_store_result::Stored;
}

// The record's general fields stand for every stored VPS and SPS: the
// highest tier, profile and level, and only the compatibility and
// constraint flags that all of them set.
void mp4_hevc_store::updateFields()
{
    // The flag masks start with all bits set because they are narrowed by AND, while tier, profile
    // and level start at 0 because they are raised by max.
    mp4_hevc_fields_s fields;
    bool firstPtl = true;
    bool firstSps = true;
    for (const Set &set : sets_) {
        if (set.type == kPps)
            continue;
        // These bytes already parsed successfully when they were stored, so `ok` is not tested
        // again.
        ParsedSet parsed = parseSet(set.type, set.bytes.data(), static_cast<uint32_t>(set.bytes.size()));
        if (firstPtl) {
            fields.profileSpace = parsed.ptl.profileSpace;
            firstPtl = false;
        }
        fields.tierFlag = std::max(fields.tierFlag, parsed.ptl.tierFlag);
        fields.profileIdc = std::max(fields.profileIdc, parsed.ptl.profileIdc);
        // For example 0x60000000 and 0x20000000 leave 0x20000000.
        fields.profileCompatibility &= parsed.ptl.compatibility;
        fields.constraintIndicator &= parsed.ptl.constraints;
        fields.levelIdc = std::max(fields.levelIdc, parsed.ptl.levelIdc);
        if (set.type == kVps) {
            fields.numTemporalLayers =
                std::max<uint8_t>(fields.numTemporalLayers, static_cast<uint8_t>(parsed.maxSubLayersMinus1 + 1));
            if (parsed.temporalIdNesting)
                fields.temporalIdNested = 1;
        } else if (firstSps) {
            // Taken from the SPS stored first; later ones do not change the chroma format or the
            // bit depths.
            fields.chromaFormat = static_cast<uint8_t>(parsed.chromaFormat);
            fields.bitDepthLumaMinus8 = static_cast<uint8_t>(parsed.bitDepthLumaMinus8 & 7);
            fields.bitDepthChromaMinus8 = static_cast<uint8_t>(parsed.bitDepthChromaMinus8 & 7);
            firstSps = false;
        }
    }
    // With only PPS stored nothing narrowed the masks, and they would claim every compatibility
    // and constraint flag.
    if (firstPtl) {
        fields.profileCompatibility = 0;
        fields.constraintIndicator = 0;
    }
    fields_ = fields;
}

bool mp4_hevc_store::buildRecord(mp4_byte_buffer &record) const
{
    record.clear();
    const mp4_hevc_fields_s &f = fields_;
    record.put8(1);
    // Two bits, one bit and five bits: space 0, tier 1 and profile 2 give 0x22.
    record.put8(static_cast<uint32_t>(f.profileSpace << 6 | f.tierFlag << 5 | f.profileIdc));
    record.put32(f.profileCompatibility);
    // The 48 constraint bits go out as the upper 16 and then the lower 32.
    record.put16(static_cast<uint32_t>(f.constraintIndicator >> 32));
    record.put32(static_cast<uint32_t>(f.constraintIndicator));
    record.put8(f.levelIdc);
    // The ones above the value in this field and the next four are reserved bits, which hvcC wants
    // set.
    record.put16(0xF000); // min_spatial_segmentation_idc 0
    record.put8(0xFC);    // parallelismType 0
    record.put8(0xFC | f.chromaFormat);
    record.put8(0xF8 | f.bitDepthLumaMinus8);
    record.put8(0xF8 | f.bitDepthChromaMinus8);
    record.put16(0); // avgFrameRate
    // The final 3 is the NAL length size minus one and must match the 4-byte lengths
    // mp4_file_write_video() writes. One temporal layer with nesting gives 8 + 4 + 3 = 0x0F.
    record.put8(static_cast<uint32_t>((f.numTemporalLayers & 7) << 3 | f.temporalIdNested << 2 | 3));
    // The number of arrays comes before the arrays themselves, so the types present are counted
    // first; a type without sets gets no array.
    uint32_t arrays = 0;
    for (int type : {kVps, kSps, kPps}) {
        if (std::any_of(sets_.begin(), sets_.end(), [type](const Set &set) { return set.type == type; }))
            ++arrays;
    }
    record.put8(arrays);
    for (int type : {kVps, kSps, kPps}) {
        uint32_t count = static_cast<uint32_t>(
            std::count_if(sets_.begin(), sets_.end(), [type](const Set &set) { return set.type == type; }));
        if (count == 0)
            continue;
        // The top bit marks the array as complete, giving 0xA0 for VPS, 0xA1 for SPS and 0xA2 for
        // PPS.
        record.put8(0x80 | static_cast<uint32_t>(type));
        record.put16(count);
        for (const Set &set : sets_) {
            if (set.type != type)
                continue;
            record.put16(static_cast<uint32_t>(set.bytes.size()));
            record.putBytes(set.bytes.data(), set.bytes.size());
        }
    }
    // The store accepts up to 4,096 bytes of sets, so sets it took can still be too large for a
    // record. `record` is filled in either case.
    return record.size() <= kMaxRecordSize;
}
