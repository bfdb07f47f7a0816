// Fuzz target: a firmware image as read from the file the user picked,
// through the check that runs before an upgrade and the model match that
// follows it.
#include "firmware_file_check.h"

#include "fuzz_quiet.h"

#include <climits>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    camwire_fuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > INT_MAX)
        return 0;
    QByteArray image(reinterpret_cast<const char *>(data), static_cast<int>(size));
    if (FirmwareFileCheck::checkFirmwareFile(image) != RetSuccess)
        return 0;
    KDevSrchUserData device;
    std::strncpy(device.DeviceModel2, "QC-100", sizeof device.DeviceModel2 - 1);
    std::strncpy(device.SoftwareVersion, "V1.12.55", sizeof device.SoftwareVersion - 1);
    FirmwareFileCheck::isFirmwareFileModelMatched(device, image);
    return 0;
}
