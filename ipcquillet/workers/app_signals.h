#ifndef IPCQUILLET_APP_SIGNALS_H
#define IPCQUILLET_APP_SIGNALS_H
// The application-level notices the device workers raise, emitted on the
// program's application event object. Any thread; receivers are queued.

namespace AppSignals
{

// The packet-capture service is missing: the raw-Ethernet search is off.
void npcapStartupException();
// A device needs a newer protocol version than the device library speaks.
void mismatchFwToolVersion();

} // namespace AppSignals

#endif
