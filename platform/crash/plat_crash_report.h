#pragma once
// Crash reports: when the process dies of a fatal signal (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT), a handler on its own stack writes a report into
// the dump folder, named by the local time to the second
// ("yyyy-MM-dd-HH-mm-ss.dmp", 0600): the signal, the faulting address, the
// process and thread ids, a backtrace of the crashing thread and the memory
// map of the process. Then the signal is raised again with its default
// action, so the process still ends as it would have (core dump included).
//
// The handler uses only async-signal-safe calls: the local time comes from
// the UTC offset taken at installation (a change of the offset later, such
// as daylight saving, is not followed).
//
// Threads: install from the main thread at start; the handler runs on the
// thread that crashed and takes no lock.
#include <string>

namespace plat
{

// Creates the folder when missing, sets up the alternate signal stack of the
// calling thread and the handlers. False when the folder name is too long or
// the handlers cannot be installed.
bool installCrashReport(const std::string &dumpDir);

// The report's file name for a time (seconds since the epoch) at a UTC offset
// in seconds: "yyyy-MM-dd-HH-mm-ss.dmp". Async-signal-safe; out must hold
// 24 bytes. Returns out.
char *crashReportFileName(long long epochSeconds, long utcOffsetSeconds, char *out);

// A thread other than the main thread gets an alternate stack of its own for
// the handler (a stack overflow on it is then still reported).
bool prepareCrashReportStack();

} // namespace plat
