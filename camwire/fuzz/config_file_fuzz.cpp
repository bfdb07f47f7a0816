// Fuzz target: a configuration or custom file as read from the path the user
// picked, through both checks that run before an import and the model
// matches that follow them. The input is handed over as an in-memory file, so
// the real file reading runs too.
#include "firmware_file_check.h"

#include "fuzz_quiet.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    camwire_fuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int fd = ::memfd_create("config-file-fuzz", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    const QString file = QString::fromLatin1(path);

    KDevSrchUserData device;
    std::strncpy(device.DeviceModel2, "QC-100", sizeof device.DeviceModel2 - 1);
    std::strncpy(device.SoftwareVersion, "V1.12.55", sizeof device.SoftwareVersion - 1);
    if (written == size) {
        if (FirmwareFileCheck::checkConfigFile(file) == RetSuccess)
            FirmwareFileCheck::isConfigFileModelMatched(device);
        if (FirmwareFileCheck::checkCustomFile(file) == RetSuccess)
            FirmwareFileCheck::isCustomFileModelMatched(device);
        FirmwareFileCheck::isConfigCustomFileModelMatched();
    }
    ::close(fd);
    return 0;
}
