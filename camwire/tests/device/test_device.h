#pragma once
// A concrete device for tests of the shared device behaviour: every protocol
// operation answers 15, the shared state and stream slots are DeviceAbstract's.
#include <cstring>
#include <vector>

#include "../streams/frame_test_buffers.h"
#include "device_abstract.h"
#include "device_operations_unsupported.h"

class TestDevice : public DeviceOperationsUnsupported<DeviceAbstract>
{
  public:
    using DeviceOperationsUnsupported<DeviceAbstract>::DeviceOperationsUnsupported;

    KRetError lanSetNetwork(const char *, const KNetPara &) override { return RetUnsupported; }
    KRetError lanSetFactoryTestMode(int) override { return RetUnsupported; }

    // Exposed for tests: the implementations set these themselves.
    using DeviceAbstract::findStreamIndex;
    using DeviceAbstract::setFormatProgress;
    using DeviceAbstract::setStreamHandle;
};

inline KDevSrchUserData recordWith(const char *softwareVersion)
{
    KDevSrchUserData record;
    camwire::setFieldText(record.SoftwareVersion, softwareVersion);
    return record;
}
