#pragma once
// The number of files a process may hold open. A desktop session starts
// programs with a soft limit of 1024, which a large fleet of cameras passes:
// each camera session holds a socket and a wake-up descriptor, two sessions
// per camera. Nothing here waits with select(), so a higher limit is safe.
//
// Threads: the main thread at start.

namespace plat
{

// The most open files a program of ours asks for, even where the hard limit
// allows more: enough for thousands of sessions, and a bound for code that
// walks every descriptor number (closing them before an exec, say).
constexpr unsigned long kOpenFilesWanted = 65536;

// Raises the soft limit of open files towards the hard limit, up to
// `wanted`; never lowers it. Returns the soft limit in force afterwards (0
// when it cannot be read).
unsigned long raiseOpenFileLimit(unsigned long wanted = kOpenFilesWanted);

} // namespace plat
