#ifndef CAMWIRE_DEVICE_STREAM_SLOT_H
#define CAMWIRE_DEVICE_STREAM_SLOT_H
// One stream of a device: the library handle of the stream's own connection,
// its status, its frame queue and the last known codec information. Every
// field is read and written under the owning device's mutex; the queue itself
// is thread-safe and is used outside that mutex.

#include <memory>

#include "ksdk_records.h"
#include "ksdk_types.h"
#include "stream_frame_queue.h"

struct StreamSlot {
    void *handle = nullptr;
    KChannelStatus status = ChannelInit;
    std::unique_ptr<StreamFrameQueue> queue; // null: the stream has no buffer
    bool enabled = false;
    KVideoEncPara videoCodec;
    KAudioEncPara audioCodec;
};

#endif
