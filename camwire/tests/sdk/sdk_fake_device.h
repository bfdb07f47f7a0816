#ifndef CAMWIRE_TESTS_SDK_FAKE_DEVICE_H
#define CAMWIRE_TESTS_SDK_FAKE_DEVICE_H

// A device implementation that records what the SDK's callbacks hand it.
// Every device operation answers 15 (unsupported).

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "device_abstract.h"
#include "device_operations_unsupported.h"

class SdkFakeDevice : public DeviceOperationsUnsupported<DeviceAbstract>
{
  public:
    SdkFakeDevice() : DeviceOperationsUnsupported<DeviceAbstract>(1, 2) {}

    struct ConnectReport {
        void *handle;
        KChannelStatus status;
    };

    std::vector<ConnectReport> connectReports() const
    {
        std::lock_guard<std::mutex> lock(reportsMutex);
        return reports;
    }
    void useStreamHandle(int index, void *handle) { setStreamHandle(index, handle); }
    void useFormatProgress(const std::function<void(int)> &progress) { setFormatProgress(progress); }

    // Blocks onConnectResult until released, to hold a callback in flight.
    std::atomic<bool> holdConnect{false};
    std::atomic<bool> inConnect{false};

    KRetError lanSetNetwork(const char *, const KNetPara &) override { return RetUnsupported; }
    KRetError lanSetFactoryTestMode(int) override { return RetUnsupported; }
    void onConnectResult(void *handle, KChannelStatus status) override
    {
        inConnect = true;
        // Bounded: a test that forgets to let go fails instead of hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (holdConnect && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard<std::mutex> lock(reportsMutex);
        reports.push_back({handle, status});
    }

  private:
    mutable std::mutex reportsMutex;
    std::vector<ConnectReport> reports;
};

#endif
