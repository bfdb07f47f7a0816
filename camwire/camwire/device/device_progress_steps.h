#ifndef CAMWIRE_DEVICE_PROGRESS_STEPS_H
#define CAMWIRE_DEVICE_PROGRESS_STEPS_H
// Step codes that a firmware upgrade and a file import report through their
// progress callbacks. The import steps are a scoped enumeration because both
// step lists share several names.

#include <cstdint>

#include <QMetaType>

enum KUpgradeFirmwareStep : uint16_t {
    FirmUpRequest = 0,
    FirmUpRequestFail = 1,
    RequestUploadData = 2,
    StartUploadDataFail = 3,
    StartUploadData = 4,
    Uploading = 5, // value: percentage of the payload sent
    UploadSuccess = 6,
    UploadFail = 7,
    VerifyDataFail = 8,
    RequestBurnData = 9,
    BurnRequestFail = 10,
    StartBurnData = 11,
    BurnStep = 12, // value: the device's burn progress
    BurnFinish = 13,
};

enum class KImportFileStep : int32_t {
    ImportRequest = 0,
    ImportRequestFail = 1,
    RequestUploadData = 2,
    StartUploadDataFail = 3,
    StartUploadData = 4,
    Uploading = 5, // value: percentage of the payload sent
    UploadSuccess = 6,
    UploadFail = 7,
    VerifyDataFail = 8, // never reported; exists for the callers' texts
};

Q_DECLARE_METATYPE(KUpgradeFirmwareStep)
Q_DECLARE_METATYPE(KImportFileStep)

#endif
