// The per-user instance lock: taken once, refused while held (also by
// another open of the same file), free again after release, and never taken
// on a link, a folder or a file of another user.
#include "plat_instance_lock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Gives each test a fresh folder of its own, so a lock file left by one test cannot change the
// result of another.
class InstanceLockTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/plat_lock_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { ASSERT_EQ(std::system(("rm -rf " + dir_).c_str()), 0); }
    std::string dir_;
};

TEST_F(InstanceLockTest, HeldOnceFreeAfterRelease)
{
    const std::string path = dir_ + "/app.lock";
    plat::InstanceLock first;
    // Both objects live in one process, so the lock has to belong to the open file. A classic
    // POSIX record lock belongs to the process and would let the second acquire succeed.
    plat::InstanceLock second;
    EXPECT_EQ(first.acquire(path), plat::InstanceLockResult::Acquired);
    EXPECT_TRUE(first.held());
    EXPECT_EQ(second.acquire(path), plat::InstanceLockResult::HeldElsewhere);
    EXPECT_FALSE(second.held());
    struct stat st {
    };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    first.release();
    EXPECT_FALSE(first.held());
    // The object that was refused earlier can try again and succeed once the holder lets go.
    EXPECT_EQ(second.acquire(path), plat::InstanceLockResult::Acquired);
}

TEST_F(InstanceLockTest, RefusesWhatIsNotAFileOfThisUser)
{
    struct Case {
        const char *name;
        std::string path;
    };
    const std::string target = dir_ + "/target";
    // The link dangles on purpose: an open that followed it with O_CREAT would create the target,
    // which the lstat at the end of the test would find.
    ASSERT_EQ(::symlink(target.c_str(), (dir_ + "/link.lock").c_str()), 0);
    ASSERT_EQ(::mkdir((dir_ + "/folder.lock").c_str(), 0700), 0);
    std::vector<Case> cases = {
        {"symbolic link", dir_ + "/link.lock"},
        {"folder", dir_ + "/folder.lock"},
        {"missing folder", dir_ + "/none/app.lock"},
    };
    // Giving a file to another user needs root, so this case is added only then.
    if (::getuid() == 0) {
        const std::string foreign = dir_ + "/foreign.lock";
        const int fd = ::open(foreign.c_str(), O_CREAT | O_WRONLY, 0666);
        ASSERT_GE(fd, 0);
        ::close(fd);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        cases.push_back({"file of another user", foreign});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        plat::InstanceLock lock;
        // These paths must give Unavailable and not HeldElsewhere, which would wrongly tell the
        // caller that another instance is running.
        EXPECT_EQ(lock.acquire(c.path), plat::InstanceLockResult::Unavailable);
        EXPECT_FALSE(lock.held());
    }
    struct stat st {
    };
    EXPECT_NE(::lstat(target.c_str(), &st), 0) << "the link's target was created";
}

TEST_F(InstanceLockTest, PathFollowsTheRuntimeFolderOfThisUser)
{
    const char *saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied at once, because the setenv and unsetenv calls below may invalidate the pointer from
    // getenv. Afterwards `saved` only tells whether the variable was set.
    const std::string previous = saved ? saved : "";
    const std::string uid = std::to_string(plat::currentUserId());

    ::unsetenv("XDG_RUNTIME_DIR");
    // /tmp is shared by all users, so the fallback name carries the user id; the name inside the
    // runtime folder does not need it.
    EXPECT_EQ(plat::instanceLockPath("app"), "/tmp/app-" + uid + ".lock");
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    EXPECT_EQ(plat::instanceLockPath("app"), dir_ + "/app.lock");
    ::setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
    EXPECT_EQ(plat::instanceLockPath("app"), "/tmp/app-" + uid + ".lock");
    if (::getuid() == 0) {
        // A runtime folder owned by someone else is passed over in favour of the fallback. The
        // owner is put back afterwards.
        ASSERT_EQ(::chown(dir_.c_str(), 65534, 65534), 0);
        ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
        EXPECT_EQ(plat::instanceLockPath("app"), "/tmp/app-" + uid + ".lock");
        ASSERT_EQ(::chown(dir_.c_str(), 0, 0), 0);
    }
    if (saved) {
        ::setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
}

} // namespace
