#ifndef FRAMESMITH_STREAM_THREAD_KINDS_H
#define FRAMESMITH_STREAM_THREAD_KINDS_H
// Makes the live stream thread of a device stream protocol (1 TAVO, 2 RTSP,
// 4 MERC), stopped, without parent, with channel and stream 0. Null for a
// protocol without a thread kind. Called by a thread set under the manager's
// mutex, in the widgets' thread.

#include "abstract_video_thread.h"
#include "ksdk_types.h"

namespace framesmith
{

AbstractVideoThread *createLiveThread(KTransportProtocol protocol);

} // namespace framesmith

#endif
