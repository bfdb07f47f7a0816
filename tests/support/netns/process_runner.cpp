#include "process_runner.h"

#include <algorithm>
#include <atomic>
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

ShellRun runShellCommand(const std::string &command)
{
    ShellRun run;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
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

std::vector<ShellRun> runShellCommands(const std::vector<std::string> &commands)
{
    std::vector<ShellRun> runs(commands.size());
    std::atomic<size_t> next{0};
    const size_t workers = std::min<size_t>(commands.size(), 8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < workers; ++i) {
        threads.emplace_back([&] {
            for (size_t at = next++; at < commands.size(); at = next++)
                runs[at] = runShellCommand(commands[at]);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    return runs;
}

} // namespace quillet::test
