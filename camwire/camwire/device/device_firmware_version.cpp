// Firmware version texts and the gates by which the protocol implementations
// adapt to older firmware. Every threshold is compared as text.

#include "device_abstract.h"

#include <cstdio>
#include <cstring>

#include <mutex>

#include "firmware_file_check.h"

namespace
{

// "V%d.%d.%d" read from the upper-cased version text, written back with at
// least two digits per number, compared character by character.
bool versionAtLeast(const KDevSrchUserData &record, const char *threshold)
{
    const std::size_t length = camwire::fieldTextLength(record.SoftwareVersion);
    if (length == 0)
        return false;
    const QByteArray upper = QByteArray(record.SoftwareVersion, static_cast<int>(length)).toUpper();
    int major = 0;
    int minor = 0;
    int patch = 0;
    // Widths keep sscanf inside int range for any text a device sends.
    std::sscanf(upper.constData(), "V%9d.%9d.%9d", &major, &minor, &patch);
    char text[48];
    std::snprintf(text, sizeof text, "V%02d.%02d.%02d", major, minor, patch);
    return std::strcmp(text, threshold) >= 0;
}

} // namespace

QString DeviceAbstract::getFirmwareVersion() const
{
    return FirmwareFileCheck::firmwareVersionText(getUserData());
}

bool DeviceAbstract::isHeartbeatParamSupported() const
{
    return versionAtLeast(getUserData(), "V01.12.55");
}

bool DeviceAbstract::isUtf8OsdSupported() const
{
    return versionAtLeast(getUserData(), "V01.09.45");
}
