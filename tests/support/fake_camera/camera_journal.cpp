/*
 * Appends events to a file as single lines; until open() succeeds, line() does nothing.
 */
#include "camera_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

CameraJournal::~CameraJournal()
{
    if (fd_ >= 0)
        close(fd_);
}

bool CameraJournal::open(const std::string &path, std::string *error)
{
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    // The mode given to open() applies only to a newly created file, so an existing one is set to
    // 0600 here.
    fchmod(fd_, 0600);
    return true;
}

void CameraJournal::line(const std::string &text)
{
    if (fd_ < 0)
        return;
    std::string out;
    out.reserve(text.size() + 1);
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and turn
    // into dots.
    for (char c : text)
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '.' : c;
    out += '\n';
    // One write per line: a reader never sees half a line from a short file.
    for (size_t done = 0; done < out.size();) {
        const ssize_t n = write(fd_, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}
