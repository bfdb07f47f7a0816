#pragma once
// The four file operations the MP4 writer goes through, so tests can put a
// counting or failing writer in place of a real file. Called only by the
// thread that uses the MP4 handle.
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct mp4_file_ops_s {
    void *file;
    // 0 when all bytes were read, else an error.
    int (*read)(void *file, void *bytes, size_t count);
    // 0 when all `count` bytes were written, else a non-zero error.
    int (*write)(void *file, const void *bytes, size_t count);
    // Moves to an absolute position, or from the end for a negative offset; 0 or an error.
    int (*seek)(void *file, int64_t offset);
    // The current position, -1 when it cannot be read.
    int64_t (*tell)(void *file);
    // Closes the file; nothing is called afterwards.
    void (*close)(void *file);
};

// The operations over a stdio stream the writer owns (closed by `close`).
mp4_file_ops_s mp4_stdio_file_ops(FILE *file);

// What a short write latches when the stream itself reports no error.
constexpr int kMp4ShortWriteError = -5;
