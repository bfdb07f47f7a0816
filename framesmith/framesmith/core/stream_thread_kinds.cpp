/*
 * Maps a stream protocol to a newly allocated thread object, which the caller owns.
 */
#include "stream_thread_kinds.h"

#include "ff_rtsp_live_thread.h"
#include "merc_live_thread.h"
#include "tavo_live_thread.h"

namespace framesmith
{

AbstractVideoThread *createLiveThread(KTransportProtocol protocol)
{
    switch (protocol) {
    case TransportTavo:
        return new TAVOLiveThread();
    case TransportMerc:
        return new MERCLiveThread();
    case TransportRtsp:
        return new FFRtspLiveThread();
    }
    // Values outside the cases end here, and bindDevice() turns the null into -1.
    return nullptr;
}

} // namespace framesmith
