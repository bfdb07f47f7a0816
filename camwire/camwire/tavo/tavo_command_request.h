#ifndef CAMWIRE_TAVO_COMMAND_REQUEST_H
#define CAMWIRE_TAVO_COMMAND_REQUEST_H
// The pattern every request on a TAVO device's command session follows:
// refuse without a started SDK (13) or without a connected command session
// (3), build the JSON body (9 when the builder fails), make the one tavolink
// call (11 for any result but 100) and read the answer. Runs on the caller's
// thread and blocks while tavolink waits for the device's answer; the device
// mutex is taken only to read the handle and the status.

#include <functional>

#include "ksdk_types.h"

class DeviceAbstract;

namespace tavo_request
{

// Library result of success.
constexpr int kLibraryOk = 100;

// True when the SDK is started; logs "sdk not inited" otherwise.
bool sdkReady();

// Steps 1 and 2: 13 without the SDK, 3 (logged with both values) without a
// command handle or with a status other than connected; else 0 and the handle.
KRetError commandSession(const DeviceAbstract &device, void **handle);

// A request without body: `call` gets the handle and returns the library's result.
KRetError plain(const DeviceAbstract &device, const char *errorText, const std::function<int(void *)> &call);

// A setter: `build` fills the zeroed 4096-byte body buffer and returns the
// body length with its NUL (0 or less: failure); `send` gets the handle, body
// and length.
KRetError setter(const DeviceAbstract &device, const char *buildText, const char *errorText,
                 const std::function<int(char *, int)> &build,
                 const std::function<int(void *, const char *, int)> &send);

// A reading: `call` fills the zeroed 4096-byte answer buffer (its length in
// and out); `parse` reads the answer and returns 0 on success. A parse
// failure gives 10 when `parseText` is given (logged with it) and is ignored
// when it is null.
KRetError reading(const DeviceAbstract &device, const char *errorText, const char *parseText,
                  const std::function<int(void *, char *, int *)> &call,
                  const std::function<int(const char *, int)> &parse);

} // namespace tavo_request

#endif
