// Construction and destruction of the MERC device.

#include "merc_device_impl.h"

#include <mutex>

MERCDeviceImpl::MERCDeviceImpl(int channelCount, int streamCount)
    : LanDeviceAbstract(channelCount, streamCount)
{
    // One entry per channel; the base has already cut an oversized count.
    const int channels = this->channelCount > 0 ? this->channelCount : 0;
    vodChannels = static_cast<std::size_t>(channels);
    {
        std::lock_guard<std::mutex> locker(vodLock);
        vodSlots.resize(vodChannels);
        vodDLSlots.resize(vodChannels);
        vodQueries.resize(vodChannels);
        vodDLSdps.resize(vodChannels);
    }
    std::lock_guard<std::mutex> locker(mutex);
    alarmCallbacks.resize(vodChannels);
}

// The command connection stays as it is: the device is dropped only after
// its owner disconnected it, and libmerc ends what is left at its release.
MERCDeviceImpl::~MERCDeviceImpl()
{
    {
        std::lock_guard<std::mutex> locker(vodLock);
        vodSlots.clear();
        vodDLSlots.clear();
        vodQueries.clear();
        vodDLSdps.clear();
    }
    std::lock_guard<std::mutex> locker(mutex);
    alarmCallbacks.clear();
}
