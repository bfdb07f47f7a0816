/*
 * Runs one request on a device's command session as a chain of steps, where the first step that
 * fails ends the request with its own error code. The three request functions get the handle
 * through commandSession, which asks sdkReady first, and only then run the caller's functions, one
 * after another on the calling thread. Body and answer sit in stack buffers, so a callback must
 * not keep a pointer to them.
 */
#include "tavo_command_request.h"

#include <algorithm>

#include "camwire_log.h"
#include "device_abstract.h"
#include "kmessage_parse.h"
#include "knetsdk_impl.h"

namespace tavo_request
{

bool sdkReady()
{
    if (KNetSdkImpl::instance()->isInited())
        return true;
    CW_LOG_WARNING("(tvdvipl) sdk not inited");
    return false;
}

KRetError commandSession(const DeviceAbstract &device, void **handle)
{
    if (!sdkReady())
        return RetNotInited;
    // Each value in its own short hold of the device mutex.
    *handle = device.getConnectHandle();
    const KChannelStatus status = device.getConnectStatus();
    // The handle is already stored when this check refuses, so the caller must go by the return
    // value and not by a non-null handle.
    if (*handle == nullptr || status != ChannelConnected) {
        CW_LOG_WARNING("(tvdvipl) handle=%p, status=%d", *handle, static_cast<int>(status));
        return RetNotConnected;
    }
    return RetSuccess;
}

KRetError plain(const DeviceAbstract &device, const char *errorText, const std::function<int(void *)> &call)
{
    void *handle = nullptr;
    const KRetError ready = commandSession(device, &handle);
    if (ready != RetSuccess)
        return ready;
    const int result = call(handle);
    if (result != kLibraryOk) {
        // The number follows errorText directly, so the text must bring its own separator.
        CW_LOG_ERROR("(tvdvipl) %s%d", errorText, result);
        return RetDeviceError;
    }
    return RetSuccess;
}

KRetError setter(const DeviceAbstract &device, const char *buildText, const char *errorText,
                 const std::function<int(char *, int)> &build,
                 const std::function<int(void *, const char *, int)> &send)
{
    void *handle = nullptr;
    const KRetError ready = commandSession(device, &handle);
    if (ready != RetSuccess)
        return ready;
    char body[KMessageParse::kBodyBufferSize] = {};
    const int length = build(body, static_cast<int>(sizeof body));
    // The NUL counts, so a body of {} has length 3; at 0 or less nothing is sent.
    if (length <= 0) {
        CW_LOG_ERROR("(tvdvipl) %s%d", buildText, length);
        return RetBuildFailed;
    }
    const int result = send(handle, body, length);
    if (result != kLibraryOk) {
        CW_LOG_ERROR("(tvdvipl) %s%d", errorText, result);
        return RetDeviceError;
    }
    return RetSuccess;
}

KRetError reading(const DeviceAbstract &device, const char *errorText, const char *parseText,
                  const std::function<int(void *, char *, int *)> &call,
                  const std::function<int(const char *, int)> &parse)
{
    void *handle = nullptr;
    const KRetError ready = commandSession(device, &handle);
    if (ready != RetSuccess)
        return ready;
    char answer[KMessageParse::kBodyBufferSize] = {};
    int length = static_cast<int>(sizeof answer);
    const int result = call(handle, answer, &length);
    if (result != kLibraryOk) {
        CW_LOG_ERROR("(tvdvipl) %s%d", errorText, result);
        return RetDeviceError;
    }
    // tavolink reports the answer's whole length, which may pass what it
    // copied (the buffer less its NUL); only the copied bytes are read.
    length = std::max(0, std::min(length, static_cast<int>(sizeof answer) - 1));
    // A reported length of 5000 arrives here as 4095 and a negative one as 0, so parse must cope
    // with an empty answer.
    const int parsed = parse(answer, length);
    // Without parseText a failed parse still ends in RetSuccess; a caller that cares must note the
    // failure inside parse.
    if (parsed != 0 && parseText != nullptr) {
        CW_LOG_ERROR("(tvdvipl) %s%d", parseText, parsed);
        return RetParseFailed;
    }
    return RetSuccess;
}

} // namespace tavo_request
