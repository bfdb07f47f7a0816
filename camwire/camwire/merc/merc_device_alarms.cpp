// Alarms of a MERC device: one registered function per channel, called on
// libmerc's thread with each alarm the device reports.

#include "merc_device_impl.h"

#include <algorithm>
#include <mutex>

#include "camwire_log.h"
#include "kmessage_parse.h"

KRetError MERCDeviceImpl::registerAlarmCallback(unsigned channel,
                                                const std::function<void(const KIPCAlarm &)> &callback)
{
    std::lock_guard<std::mutex> locker(mutex);
    if (channel >= alarmCallbacks.size()) {
        CW_LOG_ERROR("(mcdvipl) reg alarm cb channel %u", channel);
        return RetInvalidParam;
    }
    alarmCallbacks[channel] = callback;
    return RetSuccess;
}

void MERCDeviceImpl::handleAlarm(unsigned channel, const unsigned char *json, unsigned length)
{
    std::function<void(const KIPCAlarm &)> callback;
    {
        std::lock_guard<std::mutex> locker(mutex);
        if (channel >= alarmCallbacks.size()) {
            CW_LOG_ERROR("(mcdvipl) alarm cb invalid channel %u", channel);
            return;
        }
        callback = alarmCallbacks[channel];
    }
    if (!callback || json == nullptr)
        return;
    // Read by its length: the text need not end with a NUL.
    const int readable = static_cast<int>(std::min<unsigned>(length, 0x7fffffffu));
    KIPCAlarm alarm;
    alarm.type = -1;
    if (readable <= 0 || KMessageParse::parseAlarm(reinterpret_cast<const char *>(json), readable, alarm) != 0) {
        CW_LOG_DEBUG("(mcdvipl) alarm dropped: %s",
                     qUtf8Printable(camwire::escapeForLog(reinterpret_cast<const char *>(json),
                                                          static_cast<std::size_t>(std::max(readable, 0)))));
        return;
    }
    // Outside the lock: the function may call back into the device.
    callback(alarm);
}
