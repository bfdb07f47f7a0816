/*
 * Makes test media by running the ffmpeg command through the shell, cuts raw H.264 or H.265
 * streams into pictures, and reads files back through ffprobe and a full decode. External commands
 * go through mp4_run, which reports success only for exit status 0. The splitter works in two
 * passes: findNalUnits records where each NAL unit lies, then mp4_split_access_units walks that
 * list and decides from the NAL types where one access unit ends. Paths are quoted with mp4_quote
 * before they are put into a command line.
 */
#include "mp4_clips.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>

namespace
{

struct NalAt {
    size_t start; // the start code's first byte (its leading zero for the long form)
    size_t payload;
};

// The bound i + 3 < size means a recorded payload index lies inside the stream, so callers can
// read s[payload] unchecked. A start code with nothing after it is not recorded.
std::vector<NalAt> findNalUnits(const std::vector<uint8_t> &s)
{
    std::vector<NalAt> found;
    for (size_t i = 0; i + 3 < s.size(); ++i) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            // For 00 00 00 01 65 the match is at i = 1, so start is 0 and payload is 4.
            size_t start = (i > 0 && s[i - 1] == 0) ? i - 1 : i;
            found.push_back(NalAt{start, i + 3});
            i += 2;
        }
    }
    return found;
}

bool isVcl(const std::vector<uint8_t> &s, size_t payload, bool hevc)
{
    // H.265 keeps a six-bit type below the header's top bit: 0x26 gives 19, a slice. Types from 32
    // up carry no picture data.
    if (hevc)
        return ((s[payload] >> 1) & 0x3F) < 32;
    int type = s[payload] & 0x1F;
    return type == 1 || type == 5;
}

bool opensAccessUnit(const std::vector<uint8_t> &s, size_t payload, bool hevc)
{
    if (hevc) {
        int type = (s[payload] >> 1) & 0x3F;
        // The H.265 NAL header takes two bytes, so the slice header starts at payload + 2.
        if (type < 32)
            return payload + 2 < s.size() && (s[payload + 2] & 0x80); // first_slice_segment_in_pic_flag
        // Suffix SEI (40) is left out because it belongs to the picture before it; prefix SEI (39)
        // announces the next one.
        return (type >= 32 && type <= 35) || type == 39 || (type >= 41 && type <= 44) || (type >= 48 && type <= 55);
    }
    int type = s[payload] & 0x1F;
    // The H.264 header is one byte. Exp-Golomb codes 0 as a single 1 bit, so a set top bit means
    // macroblock 0.
    if (type == 1 || type == 5)
        return payload + 1 < s.size() && (s[payload + 1] & 0x80); // first_mb_in_slice == 0
    return type == 6 || type == 7 || type == 8 || type == 9 || (type >= 14 && type <= 18);
}

bool isKeyUnit(const std::vector<uint8_t> &s, size_t payload, bool hevc)
{
    if (hevc) {
        int type = (s[payload] >> 1) & 0x3F;
        // 16 to 21 are the H.265 random access types (BLA, IDR and CRA).
        return type >= 16 && type <= 21;
    }
    return (s[payload] & 0x1F) == 5;
}

} // namespace

std::vector<Mp4AccessUnit> mp4_split_access_units(const std::vector<uint8_t> &stream, bool hevc)
{
    std::vector<Mp4AccessUnit> units;
    std::vector<NalAt> nals = findNalUnits(stream);
    size_t auStart = 0;
    bool sawVcl = false;
    bool key = false;
    auto close = [&](size_t end) {
        // Matters for the last call: parameter sets at the end with no slice after them give no
        // unit.
        if (end > auStart && sawVcl) {
            Mp4AccessUnit unit;
            unit.bytes.assign(stream.begin() + static_cast<ptrdiff_t>(auStart),
                              stream.begin() + static_cast<ptrdiff_t>(end));
            unit.key = key;
            units.push_back(std::move(unit));
        }
    };
    for (const NalAt &nal : nals) {
        // Parameter sets ahead of the first slice must not cut, hence sawVcl. In SPS, PPS, IDR,
        // slice, the cut comes at the last one, and only if it starts a new picture; further
        // slices of one picture stay together.
        if (sawVcl && opensAccessUnit(stream, nal.payload, hevc)) {
            close(nal.start);
            auStart = nal.start;
            sawVcl = false;
            key = false;
        }
        if (isVcl(stream, nal.payload, hevc))
            sawVcl = true;
        if (isKeyUnit(stream, nal.payload, hevc))
            key = true;
    }
    close(stream.size());
    return units;
}

std::vector<uint8_t> mp4_read_file(const std::string &path)
{
    // A file that cannot be opened gives an empty vector, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool mp4_run(const std::string &command, std::string *output)
{
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    std::string text;
    char buffer[4096];
    size_t got;
    // Reads to the end before pclose, so the command is not cut off while it still has output to
    // write.
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, got);
    int status = pclose(pipe);
    // Filled in on failure too, which mp4_decode_errors needs for its message.
    if (output)
        *output = text;
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string mp4_quote(const std::string &text)
{
    std::string quoted = "'";
    for (char c : text) {
        // A quote cannot be escaped inside single quotes, so the string is closed, an escaped
        // quote added and the string reopened: a'b becomes 'a'\''b'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

Mp4ScratchDir::Mp4ScratchDir()
{
    // mkdtemp overwrites the X characters in place, so this has to be a writable array. On failure
    // dir_ stays empty and the destructor removes nothing.
    char pattern[] = "/tmp/codecbox_mp4_XXXXXX";
    if (mkdtemp(pattern))
        dir_ = pattern;
}

Mp4ScratchDir::~Mp4ScratchDir()
{
    if (!dir_.empty())
        mp4_run("rm -rf " + mp4_quote(dir_));
}

bool mp4_make_video_clip(const Mp4ClipRecipe &recipe, int width, int height, int frames, const std::string &path)
{
    std::ostringstream command;
    // encoderArgs goes in unquoted so that it can hold several arguments. The raw h264 or hevc
    // output format writes start codes, which the splitter depends on.
    command << "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=" << width << "x" << height
            << ":rate=25 -frames:v " << frames << " " << recipe.encoderArgs << " -f " << (recipe.hevc ? "hevc" : "h264")
            << " " << mp4_quote(path) << " 2>&1";
    return mp4_run(command.str());
}

bool mp4_make_g711_clip(const std::string &format, int seconds, const std::string &path)
{
    std::ostringstream command;
    command << "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i sine=frequency=440:sample_rate=8000 -t "
            << seconds << " -ac 1 -c:a pcm_" << format << " -f " << format << " " << mp4_quote(path) << " 2>&1";
    return mp4_run(command.str());
}

namespace
{

std::vector<std::map<std::string, std::string>> probeSections(const std::string &args, const std::string &section)
{
    std::string output;
    std::vector<std::map<std::string, std::string>> sections;
    if (!mp4_run("ffprobe -v error " + args + " 2>/dev/null", &output))
        return sections;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // Closing lines such as [/STREAM] hold no '=' and fall through unused.
        if (line == "[" + section + "]") {
            sections.emplace_back();
            continue;
        }
        size_t equals = line.find('=');
        // Splits at the first '=', so a value may contain more of them.
        if (!sections.empty() && equals != std::string::npos)
            sections.back()[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return sections;
}

} // namespace

std::vector<std::map<std::string, std::string>> mp4_probe_streams(const std::string &path)
{
    return probeSections("-count_frames -show_streams " + mp4_quote(path), "STREAM");
}

std::map<std::string, std::string> mp4_probe_format(const std::string &path)
{
    auto sections = probeSections("-show_format " + mp4_quote(path), "FORMAT");
    return sections.empty() ? std::map<std::string, std::string>{} : sections.front();
}

std::string mp4_decode_errors(const std::string &path)
{
    std::string output;
    bool ok =
        mp4_run("ffmpeg -nostdin -hide_banner -v error -xerror -i " + mp4_quote(path) + " -f null - 2>&1", &output);
    // Empty output means success to the caller, so a silent failure needs a text of its own.
    if (!ok && output.empty())
        output = "ffmpeg failed";
    return output;
}
