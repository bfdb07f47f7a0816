#pragma once
// A per-user lock file held for the whole run of a program, so that a second
// start of the same user can tell that the first still runs (flock: the kernel
// drops the lock when the holder ends, also when it is killed).
//
// Threads: the main thread at start and exit.
#include <string>

namespace plat
{

enum class InstanceLockResult {
    Acquired,      // this process holds the lock now
    HeldElsewhere, // another process holds it
    Unavailable,   // the file cannot be opened or locked (not owned by this user, no folder, ...)
};

// The real user id of this process.
unsigned currentUserId();

// The lock file for `name` of the current user: in $XDG_RUNTIME_DIR when that
// is a folder of this user, else "/tmp/<name>-<uid>.lock".
std::string instanceLockPath(const std::string &name);

class InstanceLock
{
  public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Opens (creates 0600) the file and takes the lock without waiting. The
    // file must be a regular file of this user; the descriptor is not
    // inherited by child processes.
    InstanceLockResult acquire(const std::string &path);
    // Drops the lock and closes the file (the file stays).
    void release();
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

} // namespace plat
