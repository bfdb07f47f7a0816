#pragma once
// Test clips for the MP4 writer: elementary streams made by the ffmpeg
// command in a scratch folder, cut into access units, and ffprobe's reading
// of the files written from them. Used by one test thread.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct Mp4AccessUnit {
    std::vector<uint8_t> bytes; // with its start codes, as a camera sends it
    bool key = false;
};

// Cuts an Annex-B stream into access units (H.264 or H.265).
std::vector<Mp4AccessUnit> mp4_split_access_units(const std::vector<uint8_t> &stream, bool hevc);

std::vector<uint8_t> mp4_read_file(const std::string &path);
// Runs a shell command; its standard output, and whether it exited with 0.
bool mp4_run(const std::string &command, std::string *output = nullptr);
// Single-quotes a path for the shell.
std::string mp4_quote(const std::string &text);

// A folder removed again with everything in it when the object goes.
class Mp4ScratchDir
{
  public:
    Mp4ScratchDir();
    ~Mp4ScratchDir();
    Mp4ScratchDir(const Mp4ScratchDir &) = delete;
    Mp4ScratchDir &operator=(const Mp4ScratchDir &) = delete;
    std::string path(const std::string &name) const { return dir_ + "/" + name; }

  private:
    std::string dir_;
};

// ffmpeg arguments that make each kind of clip (frames at 25 per second).
struct Mp4ClipRecipe {
    std::string name;
    bool hevc;
    std::string encoderArgs;
};
// Makes `frames` frames of the recipe at width x height into `path`.
bool mp4_make_video_clip(const Mp4ClipRecipe &recipe, int width, int height, int frames, const std::string &path);
// Makes `seconds` of 8 kHz mono G.711 ("alaw" or "mulaw") into `path`.
bool mp4_make_g711_clip(const std::string &format, int seconds, const std::string &path);

// ffprobe's stream sections of a file (key=value), frames counted by decoding.
std::vector<std::map<std::string, std::string>> mp4_probe_streams(const std::string &path);
// The format section (duration, ...).
std::map<std::string, std::string> mp4_probe_format(const std::string &path);
// Decodes every stream with ffmpeg into nothing; empty when no error was reported.
std::string mp4_decode_errors(const std::string &path);
