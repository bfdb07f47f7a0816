#ifndef FRAMESMITH_H
#define FRAMESMITH_H
// Start and stop of framesmith's process-wide machinery (the manager of the
// stream-thread sets). The program calls init() right after the device SDK's
// start and release() before the device SDK's release, from the same thread;
// release() returns only after every stream thread has ended.

#include "framesmith_global.h"

class FRAMESMITH_EXPORT Framesmith
{
  public:
    static bool init();
    static void release();
};

#endif
