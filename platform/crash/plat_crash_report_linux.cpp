/*
 * Prepares at installation whatever a signal handler could not obtain by itself, then writes the
 * report from that state when a fatal signal arrives. The folder name and UTC offset sit in
 * globals that are filled before the handlers are registered and only read afterwards. On a crash,
 * onFatalSignal calls writeReport, which builds the path in a stack buffer and sends text straight
 * to the file descriptor, and then hands the signal back to the system. Code reached from the
 * handler must therefore not allocate or lock.
 */
#include "plat_crash_report.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>
#include <ctime>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plat
{

namespace
{
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kMaxDir = 3800;
// Has to hold the handler's whole call chain, whose local arrays alone take about 9 KB.
constexpr std::size_t kAltStackSize = 64 * 1024;

char g_dumpDir[kMaxDir + 1];
long g_utcOffset = 0;

// Small helpers that only write: no allocation, no locks.
void writeAll(int fd, const char *text, std::size_t len)
{
    // write() may take only part of the text, so the rest is sent again; an interrupted call is
    // repeated, and any other failure drops the remainder.
    while (len > 0) {
        const ssize_t n = ::write(fd, text, len);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        text += n;
        len -= static_cast<std::size_t>(n);
    }
}
void writeText(int fd, const char *text)
{
    writeAll(fd, text, std::strlen(text));
}
// Fills the buffer from its end, lowest digit first, so 255 in base 16 gives "ff". The do loop
// makes zero print as "0". The buffer suits bases 10 and 16; a large value in base 2 would need 64
// places.
void writeNumber(int fd, unsigned long long value, unsigned base)
{
    char buffer[32];
    char *p = buffer + sizeof buffer;
    do {
        *--p = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0);
    writeAll(fd, p, static_cast<std::size_t>(buffer + sizeof buffer - p));
}
// Pads with zeros to exactly width characters and adds no terminator: 3 at width 2 gives "03". The
// value must not be negative, and digits beyond the width are lost.
void putDigits(char *out, long long value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

void copyFile(int out, const char *path)
{
    const int in = ::open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        writeAll(out, buffer, static_cast<std::size_t>(n));
    }
    ::close(in);
}

void writeReport(int signal, const siginfo_t *info)
{
    ::mkdir(g_dumpDir, 0700);
    // The name needs 25 bytes after the folder: the slash and 24 for the file name with its
    // terminator.
    char path[kMaxDir + 32];
    const std::size_t dirLen = std::strlen(g_dumpDir);
    std::memcpy(path, g_dumpDir, dirLen);
    path[dirLen] = '/';
    crashReportFileName(static_cast<long long>(::time(nullptr)), g_utcOffset, path + dirLen + 1);
    // A second crash within the same second replaces the first report. O_NOFOLLOW makes the open
    // fail if the name is a symbolic link.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return;
    }
    writeText(fd, "crash report\nsignal ");
    writeNumber(fd, static_cast<unsigned>(signal), 10);
    writeText(fd, " (");
    writeText(fd, sigabbrev_np(signal) ? sigabbrev_np(signal) : "?");
    writeText(fd, ")\naddress 0x");
    // The address has meaning for faults; a signal that was sent, such as that of abort(), carries
    // none.
    writeNumber(fd, reinterpret_cast<unsigned long long>(info ? info->si_addr : nullptr), 16);
    writeText(fd, "\npid ");
    writeNumber(fd, static_cast<unsigned long long>(::getpid()), 10);
    writeText(fd, "\nthread ");
    writeNumber(fd, static_cast<unsigned long long>(::syscall(SYS_gettid)), 10);
    writeText(fd, "\n\nbacktrace:\n");
    void *frames[128];
    const int count = ::backtrace(frames, 128);
    ::backtrace_symbols_fd(frames, count, fd);
    writeText(fd, "\nmemory map:\n");
    copyFile(fd, "/proc/self/maps");
    ::fsync(fd);
    ::close(fd);
    writeText(STDERR_FILENO, "crash report written to ");
    writeText(STDERR_FILENO, path);
    writeText(STDERR_FILENO, "\n");
}

void onFatalSignal(int signal, siginfo_t *info, void *)
{
    const int savedErrno = errno;
    writeReport(signal, info);
    errno = savedErrno;
    // Again with the default action: a fault re-runs the instruction, a sent
    // or raised signal is raised again.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}
} // namespace

char *crashReportFileName(long long epochSeconds, long utcOffsetSeconds, char *out)
{
    long long t = epochSeconds + utcOffsetSeconds;
    long long days = t / 86400;
    long long secs = t % 86400;
    // Division rounds towards zero, so times before 1970 need a correction: t = -3600 gives days 0
    // and secs -3600, which become day -1 and 82800, that is 1969-12-31 at 23:00.
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months are counted from March, which puts the leap day at the end of the year. For
    // 1970-01-01 doy is 306 and mp 10, so the month is 1 and the year goes up by one.
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    putDigits(out, year, 4);
    out[4] = '-';
    putDigits(out + 5, month, 2);
    out[7] = '-';
    putDigits(out + 8, day, 2);
    out[10] = '-';
    putDigits(out + 11, secs / 3600, 2);
    out[13] = '-';
    putDigits(out + 14, secs / 60 % 60, 2);
    out[16] = '-';
    putDigits(out + 17, secs % 60, 2);
    // Five bytes, so the terminator is copied too.
    std::memcpy(out + 19, ".dmp", 5);
    return out;
}

bool prepareCrashReportStack()
{
    stack_t current{};
    // A stack that the thread already has is kept, whatever its size.
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) {
        return true;
    }
    // Kept for the life of the thread; a thread that ends leaks its stack.
    static thread_local char *stack = nullptr;
    if (!stack) {
        stack = new (std::nothrow) char[kAltStackSize];
        if (!stack) {
            return false;
        }
    }
    stack_t alt{};
    alt.ss_sp = stack;
    alt.ss_size = kAltStackSize;
    return ::sigaltstack(&alt, nullptr) == 0;
}

bool installCrashReport(const std::string &dumpDir)
{
    if (dumpDir.empty() || dumpDir.size() > kMaxDir) {
        return false;
    }
    std::memcpy(g_dumpDir, dumpDir.c_str(), dumpDir.size() + 1);
    ::mkdir(g_dumpDir, 0700);

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // If the conversion fails the offset stays as it was, zero at first, and reports are named in
    // UTC.
    if (::localtime_r(&now, &local)) {
        g_utcOffset = local.tm_gmtoff;
    }
    // backtrace() loads libgcc on its first call, which allocates: do it now,
    // not in the handler.
    void *frame[1];
    ::backtrace(frame, 1);

    if (!prepareCrashReportStack()) {
        return false;
    }
    struct sigaction action {
    };
    action.sa_sigaction = onFatalSignal;
    // SA_ONSTACK lets the handler run after a stack overflow. SA_RESETHAND restores the default
    // action on entry, so the same signal cannot start the handler twice.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace plat
