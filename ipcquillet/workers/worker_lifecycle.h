#ifndef IPCQUILLET_WORKER_LIFECYCLE_H
#define IPCQUILLET_WORKER_LIFECYCLE_H
// Puts the device workers into the program's start and stop list: NetSDK
// worker first up and last down (it releases the libraries the others call),
// then the search worker, then the command workers and the daemon pool.
//
// Called by the program's main() before the start, in the GUI thread; once
// is enough (later calls do nothing). Not a load-time registration on
// purpose: other programs built from the core (tests, the scripted program)
// must not start the device library and its LAN search.

void registerDeviceWorkerParts();

#endif
