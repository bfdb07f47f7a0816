/*
 * Stands in for a disk file by logging each kept write as a segment with its offset, while
 * position, size and totals advance even for writes whose bytes are dropped. ops() passes `this`
 * as the file handle that the static callbacks cast back, so the object must outlive its user.
 * Overlapping writes are resolved on reading, by the order they were made.
 */
#include "mp4_fake_file.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>

mp4_file_ops_s Mp4FakeFile::ops()
{
    return mp4_file_ops_s{this, read, write, seek, tell, close};
}

int Mp4FakeFile::read(void *, void *, size_t)
{
    return -1;
}

int Mp4FakeFile::write(void *file, const void *bytes, size_t count)
{
    auto *self = static_cast<Mp4FakeFile *>(file);
    ++self->writeCalls_;
    // A refused write changes only the call count. With a limit of 10 and 8 bytes written, 2 more
    // pass and 3 fail.
    if (self->bytesWritten_ + count > self->options_.failWriteAtByte)
        return self->options_.writeError;
    if (count <= self->options_.keepWritesUpTo) {
        const auto *begin = static_cast<const uint8_t *>(bytes);
        self->segments_.push_back(Segment{self->position_, std::vector<uint8_t>(begin, begin + count)});
    }
    self->position_ += count;
    self->bytesWritten_ += count;
    // Rewriting earlier bytes after a seek must not shrink the file.
    self->size_ = std::max(self->size_, self->position_);
    return 0;
}

int Mp4FakeFile::seek(void *file, int64_t offset)
{
    auto *self = static_cast<Mp4FakeFile *>(file);
    // Negative offsets count from the end: -8 in a 100-byte file goes to 92.
    int64_t target = offset < 0 ? static_cast<int64_t>(self->size_) + offset : offset;
    if (target < 0)
        return -1;
    self->position_ = static_cast<uint64_t>(target);
    return 0;
}

int64_t Mp4FakeFile::tell(void *file)
{
    auto *self = static_cast<Mp4FakeFile *>(file);
    if (++self->tellCalls_ >= self->options_.failTellFromCall)
        return -1;
    return static_cast<int64_t>(self->position_);
}

void Mp4FakeFile::close(void *file)
{
    static_cast<Mp4FakeFile *>(file)->closed_ = true;
}

std::vector<uint8_t> Mp4FakeFile::contents() const
{
    if (size_ > (uint64_t{1} << 30))
        throw std::runtime_error("fake file too large to flatten");
    std::vector<uint8_t> flat(size_);
    // Segments are copied in write order, so later ones overwrite earlier ones; gaps stay zero.
    for (const Segment &segment : segments_)
        std::copy(segment.bytes.begin(), segment.bytes.end(), flat.begin() + static_cast<ptrdiff_t>(segment.offset));
    return flat;
}

std::vector<uint8_t> Mp4FakeFile::bytesAt(uint64_t offset, size_t count) const
{
    std::vector<uint8_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        uint64_t at = offset + i;
        // Searches newest first so the latest write wins. A byte found in no segment reads as 0.
        for (auto segment = segments_.rbegin(); segment != segments_.rend(); ++segment) {
            if (at >= segment->offset && at < segment->offset + segment->bytes.size()) {
                out[i] = segment->bytes[at - segment->offset];
                break;
            }
        }
    }
    return out;
}
