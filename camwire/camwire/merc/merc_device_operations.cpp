// Commands, queries, PTZ, storage and factory tests of a MERC device, each
// one request on the command connection.

#include "merc_device_impl.h"

#include <cstring>

#include <QByteArray>

#include "camwire_log.h"
#include "kmessage_parse.h"
#include "merc.h"
#include "type_helper.h"

namespace
{

// Sends the device's one-shot commands and reads back its short answers. Plain commands hand a
// lambda to runRequest, while queries hand runQuery a libmerc function and a reader that parses
// the reply into the caller's record. System info, PTZ and formatting call requestGuard
// themselves, since they need a channel of their own, several possible calls or a step between
// guard and call. Apart from the stored format progress callback, nothing is remembered between
// calls. The preset numbers below are KPtzCommand values and must stay in step with that enum.
constexpr int kPtzAddPreset = 16;
constexpr int kPtzDeletePreset = 17;
constexpr int kPtzCallPreset = 18;
constexpr int kPtzLastCommand = 19; // known, sends nothing

} // namespace

KRetError MERCDeviceImpl::rebootDevice(int channel)
{
    return runRequest("reboot err ",
                      [channel](void *handle) { return merc_reboot(handle, static_cast<uint8_t>(channel)); });
}

// The mode is handed to libmerc unchanged, with no range check on this side.
KRetError MERCDeviceImpl::resetDevice(int channel, int mode)
{
    return runRequest("reset err ", [channel, mode](void *handle) {
        return merc_reset(handle, static_cast<uint8_t>(channel), mode);
    });
}

// Takes no channel: the request goes out on channel 0.
KRetError MERCDeviceImpl::clearCustomData()
{
    return runRequest("clear custom err ", [](void *handle) { return merc_clear_custom_data(handle, 0); });
}

// Reads the device clock. A reply the parser refuses is reported as RetUnsupported, not as a parse
// failure.
KRetError MERCDeviceImpl::getDeviceTime(QDateTime &time)
{
    return runQuery("get datetime err ", &merc_get_datetime, [&time](const char *reply, int length) {
        // Parsed into a local first, so the caller's time changes only when the whole reply was
        // understood.
        QDateTime parsed;
        if (KMessageParse::parseDeviceTime(reply, length, parsed) != 0)
            return RetUnsupported;
        time = parsed;
        return RetSuccess;
    });
}

// RetSuccess says that the device answered, not that the record holds a disk: the parser's result
// does not reach the caller.
KRetError MERCDeviceImpl::getStorageDiskInfo(KStorageDisk &disk)
{
    return runQuery("get sd info err ", &merc_get_storage_disk_info, [&disk](const char *reply, int length) {
        // Firmware without storage answers a list the parser refuses; the
        // record then stays as the parser left it.
        KMessageParse::parseStorageDisk(reply, length, disk);
        return RetSuccess;
    });
}

// Reads the Wi-Fi strength for the factory test. The parser writes straight into the caller's
// record, so its content should be used only after RetSuccess.
KRetError MERCDeviceImpl::getFactoryTestWifiSignal(KWifiData &wifi)
{
    return runQuery("get wifi strength err ", &merc_get_wifi_strength, [&wifi](const char *reply, int length) {
        const int parsed = KMessageParse::parseWifiData(reply, length, wifi);
        if (parsed != 0) {
            CW_LOG_ERROR("(mcdvipl) parse wifi data err %d", parsed);
            return RetParseFailed;
        }
        return RetSuccess;
    });
}

// Works as the Wi-Fi query does, with the cellular reply and its own parser: a device refusal
// gives RetDeviceError, an unreadable reply RetParseFailed.
KRetError MERCDeviceImpl::getFactoryTest4gSignal(K4GSignal &signal)
{
    return runQuery("get cellular err ", &merc_get_cellular_strength, [&signal](const char *reply, int length) {
        const int parsed = KMessageParse::parse4gSignal(reply, length, signal);
        if (parsed != 0) {
            CW_LOG_ERROR("(mcdvipl) parse cellular signal err %d", parsed);
            return RetParseFailed;
        }
        return RetSuccess;
    });
}

// Does by hand what runQuery does, because runQuery asks on channel 0 and this query is made for
// the caller's channel.
KRetError MERCDeviceImpl::getSystemInfo(int channel, KDevSrchUserData &info)
{
    void *handle = nullptr;
    const KRetError guard = requestGuard(handle);
    if (guard != RetSuccess)
        return guard;
    char reply[KMessageParse::kBodyBufferSize];
    std::memset(reply, 0, sizeof reply);
    // Holds the buffer's capacity going in and the length of the reply coming out.
    uint32_t length = sizeof reply;
    const int result = merc_get_system_info(handle, static_cast<uint8_t>(channel), reply, &length);
    if (result != MERC_RET_OK) {
        CW_LOG_ERROR("(mcdvipl) get system info err %d", result);
        return RetDeviceError;
    }
    // Has to come before strnlen, which would otherwise be allowed to read past the buffer.
    if (length > sizeof reply)
        length = sizeof reply;
    // Cuts the text at the first zero byte or at the reported length, whichever comes first: a
    // length of 100 with a zero at offset 80 gives 80 bytes. A reply that fills the buffer without
    // a terminator is therefore read correctly too.
    const QByteArray text(reply, static_cast<int>(strnlen(reply, length)));
    // Older firmware answers without the second model name and with fields
    // this system cannot use.
    if (!text.contains("DeviceModel2"))
        return RetUnsupported;
    KMessageParse::parseLanSearchData(text.constData(), text.size(), info);
    return RetSuccess;
}

// Sends one PTZ command. Movement commands travel as a library command number with a speed, preset
// commands as a body that carries the preset id. The command is checked before the connection, so
// an unknown one gives RetInvalidParam even on a device that is offline.
KRetError MERCDeviceImpl::ptzControl(int channel, KPtzCommand command, int speed, int presetId)
{
    const int value = static_cast<int>(command);
    if (value < 0 || value > kPtzLastCommand) {
        CW_LOG_ERROR("(mcdvipl) ptz ctrl cmd(%d) unknown", value);
        return RetInvalidParam;
    }
    void *handle = nullptr;
    const KRetError guard = requestGuard(handle);
    if (guard != RetSuccess)
        return guard;
    char body[KMessageParse::kBodyBufferSize];
    std::memset(body, 0, sizeof body);
    const int built = KMessageParse::buildPtz(value, presetId, body, static_cast<int>(sizeof body));
    // A negative build result becomes length 0; cast directly it would turn into a huge unsigned
    // length.
    const uint32_t length = built > 0 ? static_cast<uint32_t>(built) : 0u;
    const uint8_t ch = static_cast<uint8_t>(channel);
    int result = MERC_RET_OK;
    // Values 16 to 18 send the body built above. Values 0 to 15 fall to the default case, where
    // the body is not used and the speed is.
    switch (value) {
    case kPtzAddPreset:
        result = merc_ptz_add_preset(handle, ch, body, length);
        break;
    case kPtzDeletePreset:
        result = merc_ptz_delete_preset(handle, ch, body, length);
        break;
    case kPtzCallPreset:
        result = merc_ptz_call_preset(handle, ch, body, length);
        break;
    // Returns after the guard, so even this command reports RetNotConnected when the device is
    // offline.
    case kPtzLastCommand:
        return RetSuccess;
    default: {
        // Starts as the command's own number, so libmerc gets a defined value should transformV2
        // leave it untouched.
        int libraryCommand = value;
        TypeHelper::transformV2(command, libraryCommand);
        result = merc_ptz_control(handle, ch, libraryCommand, speed);
        break;
    }
    }
    if (result != MERC_RET_OK) {
        CW_LOG_ERROR("(mcdvipl) ptz ctrl cmd(%d) err(%d)", value, result);
        return RetDeviceError;
    }
    return RetSuccess;
}

// Starts formatting the storage on channel 0. The guard runs before the callback is stored, so a
// call on an unconnected device leaves an earlier callback in place.
KRetError MERCDeviceImpl::formatStorageDisk(const std::function<void(int)> &progress)
{
    void *handle = nullptr;
    const KRetError guard = requestGuard(handle);
    if (guard != RetSuccess)
        return guard;
    // Stored before the call: progress reports may come while it runs.
    setFormatProgress(progress);
    const int result = merc_format_storage_disk(handle, 0);
    if (result != MERC_RET_OK) {
        CW_LOG_ERROR("(mcdvipl) fmt sd err %d", result);
        return RetDeviceError;
    }
    return RetSuccess;
}

KRetError MERCDeviceImpl::factoryTestMic()
{
    return runRequest("factory test mic err ", [](void *handle) { return merc_factory_test_mic(handle, 0, 1); });
}

KRetError MERCDeviceImpl::factoryTestSpeaker()
{
    return runRequest("factory test speaker err ", [](void *handle) { return merc_factory_test_speaker(handle, 0); });
}

KRetError MERCDeviceImpl::factoryTestIRCut(int on)
{
    return runRequest("factory test ircut err ", [on](void *handle) { return merc_factory_test_ircut(handle, 0, on); });
}

// The enum's number goes out as it is, without a translation step such as the PTZ commands have.
// Renumbering KLampType would therefore change what the device is told.
KRetError MERCDeviceImpl::factoryTestLamp(KLampType lamp)
{
    return runRequest("factory test lamp err ",
                      [lamp](void *handle) { return merc_factory_test_lamp(handle, 0, static_cast<int>(lamp)); });
}

// The MERC protocol has no alarm-port test; answering success would report
// a test that never ran.
KRetError MERCDeviceImpl::factoryTestAlarmIn()
{
    return RetUnsupported;
}

// Refused without contacting the device, for the same reason as the alarm input test.
KRetError MERCDeviceImpl::factoryTestAlarmOut()
{
    return RetUnsupported;
}

// Takes no sensor number: the request asks for a switch on channel 0, and which sensor comes next
// is not chosen here.
KRetError MERCDeviceImpl::factoryTestMultiSensor()
{
    return runRequest("factory test switch sensor err ",
                      [](void *handle) { return merc_factory_test_switch_sensor(handle, 0); });
}
