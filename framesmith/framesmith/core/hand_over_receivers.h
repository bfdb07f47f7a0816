#ifndef FRAMESMITH_HAND_OVER_RECEIVERS_H
#define FRAMESMITH_HAND_OVER_RECEIVERS_H
// The objects that take stream threads' signals through blocking queued
// connections (the video widgets). While the library is released their
// thread may not run its events any more, and a stream thread waiting in
// such a call would never end: the calls still waiting are dropped, which
// lets the thread go on without the slot running. Any thread.

#include <QObject>
#include <QThread>

namespace framesmith
{

// A receiver registers itself while it lives (from its constructor and its
// destructor).
void registerHandOverReceiver(QObject *receiver);
void unregisterHandOverReceiver(QObject *receiver);

// Drops the queued calls that wait for a registered receiver.
void dropPendingHandOvers();

// Waits for a stream thread to end. While the library is being released,
// the calls it may be waiting in are dropped between short waits.
void waitForStreamThread(QThread *thread);

} // namespace framesmith

#endif
