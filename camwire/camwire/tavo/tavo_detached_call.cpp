#include "tavo_detached_call.h"

#include <exception>
#include <thread>

#include "camwire_log.h"
#include "device_abstract.h"

namespace tavo_detached
{

bool run(const QSharedPointer<DeviceAbstract> &device, const char *what,
         const std::function<void(DeviceAbstract &)> &call)
{
    if (!device) {
        CW_LOG_ERROR("(tvdvipl) %s: device is being destroyed", what);
        return false;
    }
    try {
        // The lambda owns the reference; it is destroyed on the new thread
        // once the call has returned.
        std::thread([device, call] { call(*device); }).detach();
    } catch (const std::exception &error) {
        CW_LOG_ERROR("(tvdvipl) %s: start thread err %s", what, error.what());
        return false;
    }
    return true;
}

} // namespace tavo_detached
