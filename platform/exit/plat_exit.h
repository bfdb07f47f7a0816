#pragma once
// Work that has to be done when the process ends but before its static
// objects are destroyed: ending library threads that would otherwise run on
// (and call into the program, its logger or Qt) while those objects go.
//
// Any thread may register. The hooks run once, on the thread that ends the
// process: when the main thread returns from main or calls exit(), before any
// static destructor or atexit function (however late the static was made);
// when another thread calls exit(), from an atexit function registered with
// the first hook (before the statics made until then).

namespace plat
{

using ExitHook = void (*)();

// Runs `hook` when the process ends, before static destruction; hooks run in
// the reverse order of registration, each at most once, and only in the
// process that registered them (a forked child that exits runs none).
// The main thread ending on its own (pthread_exit) counts as the end.
void runBeforeStaticDestruction(ExitHook hook);

} // namespace plat
