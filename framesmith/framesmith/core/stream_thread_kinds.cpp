#include "stream_thread_kinds.h"

#include "merc_live_thread.h"
#include "tavo_live_thread.h"

// The RTSP thread lives in the ffmpeg folder, which joins the library on its
// own schedule; until it is there RTSP devices get no threads.
#if __has_include("ff_rtsp_live_thread.h")
#include "ff_rtsp_live_thread.h"
#define FRAMESMITH_HAVE_RTSP_THREAD 1
#endif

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
#ifdef FRAMESMITH_HAVE_RTSP_THREAD
        return new FFRtspLiveThread();
#else
        break;
#endif
    }
    return nullptr;
}

} // namespace framesmith
