#ifndef CAMWIRE_TAVO_DETACHED_CALL_H
#define CAMWIRE_TAVO_DETACHED_CALL_H
// A call on a device made from a thread of its own that nobody waits for:
// tavolink's receive thread starts it from a state report and returns at
// once. The thread holds a strong reference to the device until the call has
// returned, so the device outlives the thread even when its last owner lets
// it go meanwhile.

#include <functional>

#include <QSharedPointer>

class DeviceAbstract;

namespace tavo_detached
{

// Starts `call` on a detached thread holding `device`. False (logged with
// `what`) when the device has no owner left or no thread could be started;
// `call` has not run then.
bool run(const QSharedPointer<DeviceAbstract> &device, const char *what,
         const std::function<void(DeviceAbstract &)> &call);

} // namespace tavo_detached

#endif
