#pragma once
// A concrete device for tests of the shared device behaviour: every protocol
// operation answers 15, the shared state and stream slots are DeviceAbstract's.
#include <cstring>
#include <vector>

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

// A reader's buffer of a given size followed by guard bytes that must never
// be written.
class FrameBuffer
{
  public:
    explicit FrameBuffer(std::size_t size) : size_(size), bytes_(size + kGuard, 0xAA) {}
    KFrameHeader *frame() { return reinterpret_cast<KFrameHeader *>(bytes_.data()); }
    std::size_t size() const { return size_; }
    const uint8_t *payload() const { return bytes_.data() + kFramePayloadOffset; }
    bool guardIntact() const
    {
        for (std::size_t i = size_; i < bytes_.size(); ++i)
            if (bytes_[i] != 0xAA)
                return false;
        return true;
    }

  private:
    static constexpr std::size_t kGuard = 64;
    std::size_t size_;
    std::vector<uint8_t> bytes_;
};

inline KDevSrchUserData recordWith(const char *softwareVersion)
{
    KDevSrchUserData record;
    camwire::setFieldText(record.SoftwareVersion, softwareVersion);
    return record;
}
