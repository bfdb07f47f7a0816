// Requests of a TAVO device on its command session: settings, maintenance,
// PTZ, storage and factory tests. Each is one tavolink call that waits for
// the device's answer (100 is success).

#include "tavo_device_impl.h"

#include "camwire_log.h"
#include "kmessage_parse.h"
#include "tavo_command_request.h"
#include "tavolink.h"
#include "type_helper.h"

using tavo_request::plain;
using tavo_request::reading;
using tavo_request::setter;

// ---- maintenance ----

KRetError TAVODeviceImpl::rebootDevice(int)
{
    // The helper hands the command session's handle to the lambda as h, so this function and the
    // other one-line requests below never fetch a handle themselves. The text is the start of the
    // log line for a failure.
    return plain(*this, "reboot err ", [](void *h) { return TAVO_RebootDevice(h); });
}

KRetError TAVODeviceImpl::resetDevice(int, int mode)
{
    // tavolink sends the simple reset for 0 and the full one for any other mode.
    return plain(*this, "reset err ", [mode](void *h) { return TAVO_ResetDevice(h, mode); });
}

KRetError TAVODeviceImpl::clearCustomData()
{
    return plain(*this, "clear custom err ", [](void *h) { return TAVO_ClearCustomData(h); });
}

KRetError TAVODeviceImpl::syncDeviceTime()
{
    // The PC's local and UTC time of this moment.
    return setter(
        *this, "build system time err ", "set dev time err ",
        [](char *body, int size) { return KMessageParse::buildTime(body, size); }, &TAVO_SetDeviceTime);
}

// ---- settings ----

KRetError TAVODeviceImpl::setVideoEncoder(const KVideoPara &para)
{
    // The work is split in two: the lambda writes para into the body buffer it is given, and the
    // tavolink function passed last sends that body. Each half has its own log text, so a log line
    // tells a body that could not be built from a request that went wrong. The reference to para
    // is good for the whole call, because the request waits for its answer before this function
    // returns. The setters below follow the same pattern.
    return setter(
        *this, "build video encoder err ", "set video encoder err ",
        [&para](char *body, int size) { return KMessageParse::buildVideo(para, body, size); }, &TAVO_SetVideoEncoder);
}

KRetError TAVODeviceImpl::setAudioEncoder(const KAudioPara &para)
{
    return setter(
        *this, "build audio encoder err", "set audio encoder err ",
        [&para](char *body, int size) { return KMessageParse::buildAudio(para, body, size); }, &TAVO_SetAudioEncoder);
}

KRetError TAVODeviceImpl::setVideoOSD(const KOSDPara &para)
{
    // Titles go as UTF-8 to firmware that takes it, else as GBK.
    const bool utf8 = isUtf8OsdSupported();
    // The encoding flag was read once, before the body is built, and is captured by value. All
    // titles of one request therefore go out in the same encoding.
    return setter(
        *this, "build osd err ", "set video osd err ",
        [&para, utf8](char *body, int size) { return KMessageParse::buildOSD(para, utf8, body, size); },
        &TAVO_SetVideoOSD);
}

KRetError TAVODeviceImpl::setQWT(const KQwtPara &para)
{
    return setter(
        *this, "build qwt err ", "set qwt err ",
        [&para](char *body, int size) { return KMessageParse::buildQwt(para, body, size); }, &TAVO_SetQWT);
}

KRetError TAVODeviceImpl::setLamp(const KLampPara &para)
{
    return setter(
        *this, "build lamp err ", "set lamp err ",
        [&para](char *body, int size) { return KMessageParse::buildLamp(para, body, size); }, &TAVO_SetLamp);
}

KRetError TAVODeviceImpl::setVideoColor(const KImagePara &para)
{
    return setter(
        *this, "build image err ", "set video color err ",
        [&para](char *body, int size) { return KMessageParse::buildImage(para, body, size); }, &TAVO_SetVideoColor);
}

KRetError TAVODeviceImpl::setDefaultUser(const KAccountPara &para)
{
    return setter(
        *this, "build user err ", "set default user err",
        [&para](char *body, int size) { return KMessageParse::buildUser(para, body, size); }, &TAVO_SetDefaultUser);
}

KRetError TAVODeviceImpl::setSystem(const KSystemPara &para)
{
    return setter(
        *this, "build system err ", "set system err ",
        [&para](char *body, int size) { return KMessageParse::buildSystem(para, body, size); }, &TAVO_SetSystem);
}

// ---- PTZ ----

KRetError TAVODeviceImpl::ptzControl(int, KPtzCommand command, int speed, int presetId)
{
    // The tests run in a fixed order that decides the answer when several things are wrong: SDK
    // not started first, then a command out of range, then no command session. A bad command thus
    // answers RetInvalidParam even while the camera is disconnected.
    if (!tavo_request::sdkReady())
        return RetNotInited;
    // Holds tavolink's number for the command only once transform has succeeded. The log line of
    // the failed case therefore prints the caller's own value, while the later ones print this
    // number.
    int converted = 0;
    if (!TypeHelper::transform(command, converted)) {
        // tavolink would fold the value into another message id.
        CW_LOG_ERROR("(tvdvipl) ptz ctrl cmd(%d) out of range", static_cast<int>(command));
        return RetInvalidParam;
    }
    // The steps are written out here instead of going through a helper such as setter, because an
    // empty body is a normal case for this request and the command number travels beside the body.
    void *handle = nullptr;
    const KRetError ready = tavo_request::commandSession(*this, &handle);
    if (ready != RetSuccess)
        return ready;
    char body[KMessageParse::kBodyBufferSize] = {};
    // Only the preset commands carry a body; for the others the builder
    // answers 0, which is no failure here.
    const int length = KMessageParse::buildPtz(converted, presetId, body, static_cast<int>(sizeof body));
    // Only a negative length is an error. If the builder answers -1, the log shows "build ptz err
    // -1" and nothing is sent; if it answers 0, the request goes on without a body.
    if (length < 0) {
        CW_LOG_ERROR("(tvdvipl) build ptz err %d", length);
        return RetBuildFailed;
    }
    // Body and length must agree: with length 0 the pointer is null as well, so the zeroed buffer
    // is never passed as if it held data. With a preset command the buffer goes out with the exact
    // length the builder reported.
    const int result = TAVO_PtzControl(handle, static_cast<unsigned>(converted), static_cast<unsigned>(speed),
                                       length > 0 ? body : nullptr, length, nullptr, nullptr);
    if (result != tavo_request::kLibraryOk) {
        CW_LOG_ERROR("(tvdvipl) ptz ctrl cmd(%d) err(%d)", converted, result);
        return RetDeviceError;
    }
    return RetSuccess;
}

// ---- storage ----

KRetError TAVODeviceImpl::getStorageDiskInfo(KStorageDisk &disk)
{
    // An answer that cannot be read leaves what the parser wrote and still
    // counts as success.
    return reading(
        *this, "get sd info err ", nullptr,
        [](void *h, char *answer, int *length) { return TAVO_GetStorageDiskInfo(h, answer, length); },
        [&disk](const char *answer, int length) { return KMessageParse::parseStorageDisk(answer, length, disk); });
}

// The result tells only how the request to start formatting went. How far the format itself has
// come is reported through the progress function.
KRetError TAVODeviceImpl::formatStorageDisk(const std::function<void(int)> &progress)
{
    // Stored before the request: the percentages arrive later on the
    // library's thread, and the function stays until the next format.
    return plain(*this, "fmt sd err ", [this, &progress](void *h) {
        // Setting the function inside the lambda ties it to the request: it is replaced only when
        // the format command is about to be sent on a session. Moving it after the call could lose
        // percentages that arrive before the call returns.
        setFormatProgress(progress);
        return TAVO_FormatStorageDisk(h);
    });
}

// ---- factory tests ----

KRetError TAVODeviceImpl::factoryTestMic()
{
    return plain(*this, "factory test mic err ", [](void *h) { return TAVO_FactoryTestMic(h); });
}

KRetError TAVODeviceImpl::factoryTestSpeaker()
{
    return plain(*this, "factory test speaker err ", [](void *h) { return TAVO_FactoryTestSpeaker(h); });
}

KRetError TAVODeviceImpl::factoryTestIRCut(int on)
{
    // The value is passed on unchanged and not tested here, so its meaning is settled by the
    // library and the device.
    return plain(*this, "factory test ircut err ", [on](void *h) { return TAVO_FactoryTestIRCut(h, on); });
}

KRetError TAVODeviceImpl::factoryTestLamp(KLampType lamp)
{
    // The enumerator's own number goes to the library, without a conversion like the one
    // ptzControl uses. Renumbering KLampType would therefore change what is sent.
    return plain(*this, "factory test lamp err ",
                 [lamp](void *h) { return TAVO_FactoryTestLamp(h, static_cast<int>(lamp)); });
}

KRetError TAVODeviceImpl::factoryTestAlarmIn()
{
    return plain(*this, "factory test alarm in err ", [](void *h) { return TAVO_FactoryTestAlarmIn(h); });
}

KRetError TAVODeviceImpl::factoryTestAlarmOut()
{
    return plain(*this, "factory test alarm out err ", [](void *h) { return TAVO_FactoryTestAlarmOut(h); });
}

KRetError TAVODeviceImpl::factoryTestMultiSensor()
{
    return plain(*this, "factory test multi sensor err ", [](void *h) { return TAVO_FactoryTestMultiSensor(h); });
}

KRetError TAVODeviceImpl::getFactoryTestWifiSignal(KWifiData &wifi)
{
    // Two lambdas share the work: the first has the library fill the answer buffer and its length,
    // the second parses that answer straight into the caller's wifi. Unlike getStorageDiskInfo,
    // this call gives a text for an answer that cannot be parsed. As the parser writes directly
    // into wifi, use its fields only after a successful result.
    return reading(
        *this, "factory test wifi signal err ", "parse wifi data err ",
        [](void *h, char *answer, int *length) { return TAVO_FactoryTestWifiSignal(h, answer, length); },
        [&wifi](const char *answer, int length) { return KMessageParse::parseWifiData(answer, length, wifi); });
}

KRetError TAVODeviceImpl::getFactoryTest4gSignal(K4GSignal &signal)
{
    // Works like the Wi-Fi reading above, with the answer parsed into the caller's signal.
    return reading(
        *this, "factory test 4g signal err ", "parse 4g signal err ",
        [](void *h, char *answer, int *length) { return TAVO_FactoryTest4GSignal(h, answer, length); },
        [&signal](const char *answer, int length) { return KMessageParse::parse4gSignal(answer, length, signal); });
}
