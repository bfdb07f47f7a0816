#pragma once
// Tells the first running instance of the program for the current user from
// a second start.
//
// Three objects take part: a per-user lock file held for the whole run (the
// kernel drops it when the holder ends, however it ends), and Qt's system
// semaphore and shared-memory segment, whose keys carry the user id. The
// semaphore serialises the test of two starts at the same moment. A segment
// left behind by a crashed instance (System V segments outlive their process)
// never blocks a new start: whoever holds the lock file detaches such a
// segment and creates it again.
//
// When the application folder is overridden (PANEWORKS_APP_PATH), the keys
// also carry a digest of that folder, so each such folder has its own first
// instance (tests run side by side).
//
// Threads: the main thread, at start and exit.
#include <QSharedMemory>
#include <QString>

#include "plat_instance_lock.h"

class SingleInstance
{
  public:
    SingleInstance();
    ~SingleInstance();

    static QString scope();
    static QString semaphoreKey();
    static QString sharedMemoryKey();
    static QString lockFilePath();

    // True when this process is the first instance.
    bool claim();
    // Detaches the segment and drops the lock (under the semaphore).
    void release();

  private:
    QSharedMemory memory_;
    plat::InstanceLock lock_;
};
