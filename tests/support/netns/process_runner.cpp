#include "process_runner.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quillet::test
{
namespace
{

std::vector<char *> toArgv(const std::vector<std::string> &argv)
{
    std::vector<char *> out;
    for (const std::string &arg : argv)
        out.push_back(const_cast<char *>(arg.c_str()));
    out.push_back(nullptr);
    return out;
}

} // namespace

int runProgram(const std::vector<std::string> &argv, std::string *output)
{
    if (argv.empty())
        return -1;
    int pipeFds[2] = {-1, -1};
    if (output && pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    std::vector<char *> args = toArgv(argv);
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        int out = output ? pipeFds[1] : open("/dev/null", O_WRONLY);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        execvp(args[0], args.data());
        _exit(127);
    }
    if (output) {
        close(pipeFds[1]);
        char buffer[4096];
        ssize_t n;
        while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
            output->append(buffer, static_cast<size_t>(n));
        close(pipeFds[0]);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t startProgram(const std::vector<std::string> &argv, void (*beforeExec)(void *), void *context)
{
    if (argv.empty())
        return -1;
    std::vector<char *> args = toArgv(argv);
    const pid_t pid = fork();
    if (pid == 0) {
        if (beforeExec)
            beforeExec(context);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

void stopProgram(pid_t pid, int graceMs)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

} // namespace quillet::test
