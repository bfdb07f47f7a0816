// Exit hooks in a forked child that ends with exit(): a hook runs before the
// destructor of a static made after it was registered, and hooks registered
// in the parent do not run in the child.
#include "exit/plat_exit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

int g_pipe = -1;

void note(const char *text)
{
    [[maybe_unused]] ssize_t n = write(g_pipe, text, 1);
}

struct LateStatic {
    ~LateStatic() { note("s"); }
};

void hookA()
{
    note("a");
}

void hookB()
{
    note("b");
}

void parentHook()
{
    note("p");
}

// Forks a child that runs `body` and ends with exit(0) from its only thread;
// returns what the child wrote.
std::string runChild(void (*body)())
{
    int fds[2];
    if (pipe(fds) != 0)
        return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        g_pipe = fds[1];
        body();
        std::exit(0);
    }
    close(fds[1]);
    std::string out;
    char c;
    while (read(fds[0], &c, 1) == 1)
        out += c;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        out += "!exit";
    return out;
}

TEST(ExitHooks, RunInReverseOrderBeforeStaticsMadeAfterThem)
{
    const std::string out = runChild([] {
        plat::runBeforeStaticDestruction(&hookA);
        plat::runBeforeStaticDestruction(&hookB);
        static LateStatic late; // registered for destruction after the hooks
        (void)late;
    });
    EXPECT_EQ(out, "bas");
}

TEST(ExitHooks, HooksOfTheParentDoNotRunInAForkedChild)
{
    // Writes to a pipe that is closed when the parent ends: harmless there.
    plat::runBeforeStaticDestruction(&parentHook);
    const std::string out = runChild([] { plat::runBeforeStaticDestruction(&hookA); });
    EXPECT_EQ(out, "a");
}

} // namespace
