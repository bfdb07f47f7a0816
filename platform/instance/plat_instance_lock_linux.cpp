/*
 * Picks a per-user path for a lock file and holds an flock on it through one descriptor. A
 * descriptor reaches fd_ only after the file has passed its checks and the lock is taken, so fd_
 * >= 0 means the lock is held. Each failure path closes the descriptor first.
 */
#include "plat_instance_lock.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat
{

unsigned currentUserId()
{
    return static_cast<unsigned>(::getuid());
}

std::string instanceLockPath(const std::string &name)
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {
    };
    if (runtime && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) {
        return std::string(runtime) + "/" + name + ".lock";
    }
    return "/tmp/" + name + "-" + std::to_string(currentUserId()) + ".lock";
}

InstanceLock::~InstanceLock()
{
    release();
}

InstanceLockResult InstanceLock::acquire(const std::string &path)
{
    // An flock belongs to the open file, not the process: a second open of the same path would
    // conflict with our own lock and report HeldElsewhere.
    release();
    // O_NOFOLLOW keeps a planted link from pointing us elsewhere; the owner
    // check below refuses a file another user made in a shared folder.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return InstanceLockResult::Unavailable;
    }
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        ::close(fd);
        return InstanceLockResult::Unavailable;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? InstanceLockResult::HeldElsewhere : InstanceLockResult::Unavailable;
    }
    fd_ = fd;
    return InstanceLockResult::Acquired;
}

void InstanceLock::release()
{
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        // Makes a repeated release, such as the destructor's, do nothing.
        fd_ = -1;
    }
}

} // namespace plat
