#ifndef IPCQUILLET_WORKER_SETTINGS_H
#define IPCQUILLET_WORKER_SETTINGS_H
// The program settings the device workers read, in one place: the workers
// call these from their own threads, so each read is atomic or taken under
// the lock that guards the value.

#include <QString>

#include <limits>

namespace WorkerSettings
{

// Stream number opened and shown for every TAVO channel (copy taken at start).
int startStream();
bool autoSearch();
// Seconds between connection attempts of a MERC device: the setting brought
// into 1..kMaxReconnectIntervalSec, so that it still counts in milliseconds
// within an int (a timer given a negative interval never fires).
constexpr int kMaxReconnectIntervalSec = std::numeric_limits<int>::max() / 1000;
int reconnectIntervalSec();
bool enableFactoryTest();
bool syncSystemTime();
bool enableBCSearch();
// How many cameras the device library may have connected at once; a
// program setting without a key in setup.ini, read when the library starts.
// With streams a TAVO camera takes about two of them.
constexpr int kDefaultMaxConnNum = 128;
int maxConnNum();
// Values below 1 are taken as the default.
void setMaxConnNum(int count);

struct DeviceLogin {
    QString user;
    QString password;
};

// The built-in account given to every new TAVO-stream device.
DeviceLogin builtInLogin();
// The default account, with the password stored for `sn` when there is one.
DeviceLogin defaultLogin(const QString &sn);

} // namespace WorkerSettings

#endif
