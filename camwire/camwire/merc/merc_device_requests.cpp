// The common path of every request on the MERC command connection: the
// guard (SDK started, a handle, status 1), the body or reply buffer of 4096
// bytes, and the logging of a refused call.

#include "merc_device_impl.h"

#include <cstring>

#include "camwire_log.h"
#include "kmessage_parse.h"
#include "knetsdk_impl.h"
#include "merc.h"

// Runs each request through the same stages: check the SDK and the connection, fill or clear a
// buffer, make the libmerc call, then turn its result into a KRetError. requestGuard is the first
// stage of the other helpers. runRequest adds a bare call, sendSetting a built body and runQuery a
// reply to read. Buffers live on the stack of the call, so requests share none of them.
QString MERCDeviceImpl::addressText() const
{
    return getIp();
}

// Checks the SDK before it touches the connection. The handle is written before it is tested, so
// after RetNotConnected it may be null or belong to a connection that is not ready; use it only
// after RetSuccess.
KRetError MERCDeviceImpl::requestGuard(void *&handle) const
{
    if (!KNetSdkImpl::instance()->isInited()) {
        CW_LOG_WARNING("(mcdvipl) sdk not inited");
        return RetNotInited;
    }
    handle = getConnectHandle();
    const KChannelStatus status = getConnectStatus();
    if (handle == nullptr || status != ChannelConnected) {
        CW_LOG_WARNING("(mcdvipl) handle=%p, status=%d", handle, static_cast<int>(status));
        return RetNotConnected;
    }
    return RetSuccess;
}

// Prepares a request with a body in the caller's buffer. With no connection the builder is not run
// at all.
KRetError MERCDeviceImpl::guardAndBuild(void *&handle, const char *buildFailText, const BodyBuilder &build, char *body,
                                        int size, int &length) const
{
    const KRetError guard = requestGuard(handle);
    if (guard != RetSuccess)
        return guard;
    std::memset(body, 0, static_cast<size_t>(size));
    length = build(body, size);
    // The builder returns the body's length, so zero counts as a failure too. Callers can then
    // cast the length to unsigned without a check.
    if (length <= 0) {
        CW_LOG_ERROR("(mcdvipl) %s%d", buildFailText, length);
        return RetBuildFailed;
    }
    return RetSuccess;
}

// The fail text is joined directly to the number, which is why the texts passed in end with a
// space: "reboot err " and 5 log as "reboot err 5". The call runs before this returns, so lambdas
// may capture locals by reference.
KRetError MERCDeviceImpl::runRequest(const char *failText, const std::function<int(void *)> &call)
{
    void *handle = nullptr;
    const KRetError guard = requestGuard(handle);
    if (guard != RetSuccess)
        return guard;
    const int result = call(handle);
    if (result != MERC_RET_OK) {
        CW_LOG_ERROR("(mcdvipl) %s%d", failText, result);
        return RetDeviceError;
    }
    return RetSuccess;
}

KRetError MERCDeviceImpl::sendSetting(const char *buildFailText, const char *failText, const BodyBuilder &build,
                                      SettingCall call)
{
    void *handle = nullptr;
    char body[KMessageParse::kBodyBufferSize];
    int length = 0;
    const KRetError ready = guardAndBuild(handle, buildFailText, build, body, static_cast<int>(sizeof body), length);
    if (ready != RetSuccess)
        return ready;
    const int result = call(handle, 0, body, static_cast<uint32_t>(length));
    if (result != MERC_RET_OK) {
        CW_LOG_ERROR("(mcdvipl) %s%d", failText, result);
        return RetDeviceError;
    }
    return RetSuccess;
}

// Asks on channel 0 and hands the reply to the reader, whose answer becomes the result. The reader
// is not called when the device refuses.
KRetError MERCDeviceImpl::runQuery(const char *failText, QueryCall call, const ReplyReader &read)
{
    void *handle = nullptr;
    const KRetError guard = requestGuard(handle);
    if (guard != RetSuccess)
        return guard;
    char reply[KMessageParse::kBodyBufferSize];
    std::memset(reply, 0, sizeof reply);
    // Tells libmerc the room available; the call replaces it with the reply's length.
    uint32_t length = sizeof reply;
    const int result = call(handle, 0, reply, &length);
    if (result != MERC_RET_OK) {
        CW_LOG_ERROR("(mcdvipl) %s%d", failText, result);
        return RetDeviceError;
    }
    // libmerc never reports more than the buffer; keep it so anyway.
    if (length > sizeof reply)
        length = sizeof reply;
    return read(reply, static_cast<int>(length));
}
