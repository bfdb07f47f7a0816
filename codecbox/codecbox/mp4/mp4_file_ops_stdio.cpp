/*
 * Maps the MP4 writer's file operations onto stdio, turning short transfers and failed seeks into
 * non-zero results. The stream travels as the `file` pointer of the table, and closing it ends its
 * life.
 */
#include "mp4_file_ops.h"

namespace
{

int stdioRead(void *file, void *bytes, size_t count)
{
    auto *stream = static_cast<FILE *>(file);
    if (fread(bytes, 1, count, stream) == count)
        return 0;
    // Reaching the end of the file sets no stream error, so a short read then gets the fixed code.
    return ferror(stream) ? ferror(stream) : kMp4ShortWriteError;
}

int stdioWrite(void *file, const void *bytes, size_t count)
{
    auto *stream = static_cast<FILE *>(file);
    if (count == 0 || fwrite(bytes, 1, count, stream) == count)
        return 0;
    // A full disk may leave a short count without the stream's error flag:
    // that is still a lost sample.
    int error = ferror(stream);
    return error ? error : kMp4ShortWriteError;
}

int stdioSeek(void *file, int64_t offset)
{
    auto *stream = static_cast<FILE *>(file);
    // -8 means 8 bytes before the end. Zero takes the other branch and means the start of the
    // file.
    if (offset < 0)
        return fseeko(stream, static_cast<off_t>(offset), SEEK_END) == 0 ? 0 : -1;
    return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0 ? 0 : -1;
}

int64_t stdioTell(void *file)
{
    return static_cast<int64_t>(ftello(static_cast<FILE *>(file)));
}

void stdioClose(void *file)
{
    fclose(static_cast<FILE *>(file));
}

} // namespace

mp4_file_ops_s mp4_stdio_file_ops(FILE *file)
{
    return mp4_file_ops_s{file, stdioRead, stdioWrite, stdioSeek, stdioTell, stdioClose};
}
