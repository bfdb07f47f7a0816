#include "stream_thread_kinds.h"

namespace framesmith
{

AbstractVideoThread *createLiveThread(KTransportProtocol protocol)
{
    switch (protocol) {
    case TransportTavo:
    case TransportRtsp:
    case TransportMerc:
        break;
    }
    return nullptr;
}

} // namespace framesmith
