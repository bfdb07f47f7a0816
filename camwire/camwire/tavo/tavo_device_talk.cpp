// Talk-back of a TAVO device, on the command session. The device keeps no
// talk state of its own; the channel argument is not used.

#include "tavo_device_impl.h"

#include "tavo_command_request.h"
#include "tavolink.h"

KRetError TAVODeviceImpl::startTalk(int)
{
    return tavo_request::plain(*this, "start talk err ", [](void *h) { return TAVO_StartTalk(h); });
}

KRetError TAVODeviceImpl::stopTalk(int)
{
    return tavo_request::plain(*this, "stop talk err ", [](void *h) { return TAVO_StopTalk(h); });
}

KRetError TAVODeviceImpl::sendTalkData(int, char *data, int length)
{
    // Talk audio goes out without a reply.
    return tavo_request::plain(*this, "send talk data err ",
                               [data, length](void *h) { return TAVO_SendTalkData(h, data, length); });
}
