#pragma once
// Takes an Annex-B access unit apart at its start codes (00 00 01, so the
// four-byte form too). Each unit runs from behind its start code to the next
// one or the end, without trailing zero bytes; empty units are skipped and
// bytes before the first start code belong to no unit. Any thread.
#include <cstddef>
#include <cstdint>
#include <vector>

struct mp4_nal_unit_s {
    const uint8_t *data;
    uint32_t size;
};

// Replaces the contents of `units`; the units point into `data`.
void mp4_split_nal_units(const uint8_t *data, size_t size, std::vector<mp4_nal_unit_s> &units);
