// Crash reports: the file name for a time and offset, and a child process
// that dies of each kind of fatal signal (a fault, abort(), a stack overflow
// on the main thread, a fault on another thread) leaves a report and still
// ends by that signal.
#include "plat_crash_report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <dirent.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

TEST(CrashReportFileName, Table)
{
    struct Case {
        long long epoch;
        long offset;
        const char *want;
    };
    // The offset is in seconds and is added before formatting: 1700000000 is 22:13:20 on 14
    // November, and 8 * 3600 more gives 06:13:20 the next day. The fifth row goes the other way,
    // from midnight on 1 March 2000 back into a leap day.
    const Case cases[] = {
        {0, 0, "1970-01-01-00-00-00.dmp"},
        {1700000000, 0, "2023-11-14-22-13-20.dmp"},
        {1700000000, 8 * 3600, "2023-11-15-06-13-20.dmp"},
        {1709164800 + 3599, 0, "2024-02-29-00-59-59.dmp"},
        {951868800, -3600, "2000-02-29-23-00-00.dmp"},
        {4102444799LL, 0, "2099-12-31-23-59-59.dmp"},
    };
    for (const Case &c : cases) {
        // A name takes 23 characters plus the terminator.
        char out[32];
        EXPECT_STREQ(plat::crashReportFileName(c.epoch, c.offset, out), c.want) << c.epoch << " " << c.offset;
    }
}

std::string readAll(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The one report in the folder; empty when there is none or more than one.
std::string onlyReport(const std::string &dir)
{
    DIR *d = ::opendir(dir.c_str());
    if (!d) {
        return std::string();
    }
    std::string found;
    int count = 0;
    while (dirent *entry = ::readdir(d)) {
        const std::string name = entry->d_name;
        // The size test comes first because size() - 4 would wrap on a shorter name; it also
        // passes over a bare ".dmp".
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dmp") == 0) {
            found = dir + "/" + name;
            ++count;
        }
    }
    ::closedir(d);
    return count == 1 ? found : std::string();
}

// A real fault that the sanitizers do not stop first: a store into a page
// mapped without access.
void writeToNoAccessPage()
{
    // The store that follows goes through a volatile pointer, so the compiler cannot drop it as
    // unused.
    void *page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int *>(page) = 1;
}

// Volatile, so every call has to read it and the compiler cannot treat the recursion as endless.
volatile bool stopRecursing = false;

int recurse(volatile char *previous)
{
    if (stopRecursing) {
        return 0;
    }
    volatile char frame[4096];
    frame[0] = previous ? previous[0] : 1;
    // The addition after the call keeps this frame in use, so the call cannot become a jump that
    // reuses the stack. Each level therefore costs at least 4096 bytes until the stack runs out.
    return recurse(frame) + frame[0];
}

enum class Death { Fault, Abort, StackOverflow, FaultOnThread };

// Returns only if the chosen death did not happen; the child then exits with 91.
void dieBy(Death death)
{
    switch (death) {
    case Death::Fault:
        writeToNoAccessPage();
        break;
    case Death::Abort:
        std::abort();
    case Death::StackOverflow:
        recurse(nullptr);
        break;
    case Death::FaultOnThread: {
        std::thread worker([] {
            // Runs on the worker itself and ahead of the fault, because the thread that faults is
            // the one being prepared.
            plat::prepareCrashReportStack();
            writeToNoAccessPage();
        });
        worker.join();
        break;
    }
    }
}

TEST(CrashReport, ChildDiesAndLeavesAReport)
{
    struct Case {
        const char *name;
        Death death;
        int signal;
        const char *signalText;
    };
    const Case cases[] = {
        {"fault", Death::Fault, SIGSEGV, "signal 11 (SEGV)"},
        {"abort", Death::Abort, SIGABRT, "signal 6 (ABRT)"},
        {"stack overflow", Death::StackOverflow, SIGSEGV, "signal 11 (SEGV)"},
        {"fault on another thread", Death::FaultOnThread, SIGSEGV, "signal 11 (SEGV)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char pattern[] = "/tmp/plat_crash_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        // Only the parent folder exists at this point, so finding a report here also shows that
        // the subfolder was created by the code under test.
        const std::string dir = std::string(pattern) + "/crashdir";
        // The signal must end a child and not the test run. Exit code 90 means the install failed
        // and 91 that the child survived, and the WIFSIGNALED check prints either one.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!plat::installCrashReport(dir)) {
                ::_exit(90);
            }
            dieBy(c.death);
            ::_exit(91);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);

        const std::string report = onlyReport(dir);
        ASSERT_FALSE(report.empty());
        const std::string text = readAll(report);
        EXPECT_NE(text.find(c.signalText), std::string::npos) << text.substr(0, 300);
        EXPECT_NE(text.find("\nbacktrace:\n"), std::string::npos);
        EXPECT_NE(text.find("\nmemory map:\n"), std::string::npos);
        EXPECT_NE(text.find("[stack]"), std::string::npos);
        struct stat st {
        };
        ASSERT_EQ(::stat(report.c_str(), &st), 0);
        // The mask strips the file type bits and leaves the permissions: read and write for the
        // owner, nothing for others.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ASSERT_EQ(std::system((std::string("rm -rf ") + pattern).c_str()), 0);
    }
}

TEST(CrashReport, RefusesAnUnusableFolderName)
{
    EXPECT_FALSE(plat::installCrashReport(std::string()));
    // 5000 characters is more than PATH_MAX, which is 4096 on Linux.
    EXPECT_FALSE(plat::installCrashReport(std::string(5000, 'x')));
}

} // namespace
