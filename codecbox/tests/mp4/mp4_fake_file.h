#pragma once
// File operations for the MP4 writer's tests: an in-memory file that can
// fail on command, and can count large writes without keeping them, so a
// file past 4 GiB needs no disk. Used by one test thread.
#include <cstdint>
#include <map>
#include <vector>

#include "mp4_file_ops.h"

class Mp4FakeFile
{
  public:
    struct Options {
        // Writes larger than this are counted, not kept.
        size_t keepWritesUpTo = SIZE_MAX;
        // The write that would pass this many bytes in total fails with writeError.
        uint64_t failWriteAtByte = UINT64_MAX;
        int writeError = 1;
        // The tell call with this number (from 1) and every later one fails.
        uint64_t failTellFromCall = UINT64_MAX;
    };

    Mp4FakeFile() : Mp4FakeFile(Options{}) {}
    explicit Mp4FakeFile(const Options &options) : options_(options) {}

    // Operations pointing at this object; `close` only marks it closed.
    mp4_file_ops_s ops();

    uint64_t size() const { return size_; }
    uint64_t bytesWritten() const { return bytesWritten_; }
    bool closed() const { return closed_; }
    int writeCalls() const { return writeCalls_; }
    // The whole file; only for files whose writes were all kept.
    std::vector<uint8_t> contents() const;
    // `count` bytes at `offset` from the kept writes (later writes win).
    std::vector<uint8_t> bytesAt(uint64_t offset, size_t count) const;

  private:
    static int read(void *file, void *bytes, size_t count);
    static int write(void *file, const void *bytes, size_t count);
    static int seek(void *file, int64_t offset);
    static int64_t tell(void *file);
    static void close(void *file);

    struct Segment {
        uint64_t offset;
        std::vector<uint8_t> bytes;
    };
    Options options_;
    std::vector<Segment> segments_;
    uint64_t position_ = 0;
    uint64_t size_ = 0;
    uint64_t bytesWritten_ = 0;
    uint64_t tellCalls_ = 0;
    int writeCalls_ = 0;
    bool closed_ = false;
};
