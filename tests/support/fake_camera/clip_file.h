#pragma once
// Media for the demonstration cameras: an H.264 Annex-B clip (made by the
// ffmpeg command at build time) cut into access units, and a raw G.711
// clip cut into blocks. Plain C++, no Qt, so the fakes stay small.
#include <cstddef>
#include <string>
#include <vector>

struct ClipUnit {
    std::string data; // start codes included
    bool key = false; // holds an IDR slice
};

// The access units of the clip at `path`; empty (with `error` set) when the
// file cannot be read or holds no slice.
std::vector<ClipUnit> readH264Clip(const std::string &path, std::string *error);

// The clip at `path` in blocks of `blockBytes` (the last, short block
// dropped); empty (with `error` set) when it cannot be read.
std::vector<std::string> readAudioBlocks(const std::string &path, size_t blockBytes, std::string *error);
