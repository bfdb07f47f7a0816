#pragma once
// A camera without network behind a KNetDevice handle: connection and stream
// states change at once on request, every call is recorded, and a connect can
// be made to take a while so that tests see calls overlap. Called from any
// thread (pool threads of the daemon worker, the test thread).

#include <QStringList>
#include <map>
#include <mutex>
#include <utility>

#include "device_abstract.h"
#include "device_operations_unsupported.h"
#include "protocol_operations.h"

class ScriptedDeviceFarm;

class ScriptedDevice : public DeviceOperationsUnsupported<DeviceAbstract>, public TavoStreamOperations
{
  public:
    ScriptedDevice(ScriptedDeviceFarm *farm, KLanP2PCmdProto proto, int channelCount, int streamCount);
    ~ScriptedDevice() override;

    KLanP2PCmdProto protocol() const { return proto_; }

    // Calls as "connect 198.18.0.2:80", "disconnect", "open 0/1",
    // "close 0/1", "factory 1", in order.
    QStringList calls() const;
    int countCalls(const QString &prefix) const;

    // Sets a stream's state as the library would after an outcome.
    void setStream(int channel, int stream, KChannelStatus status);

    // ---- device operations ----
    KRetError connect(int timeoutSec, int retry) override;
    void disconnect() override;
    bool isConnectable() override;
    KRetError lanSetNetwork(const char *nvrMac, const KNetPara &para) override;
    KRetError lanSetFactoryTestMode(int mode) override;

    // ---- TAVO streams ----
    KRetError openStream(int channel, int stream, int timeoutMs) override;
    void closeStream(int channel, int stream) override;
    KChannelStatus getStreamStatus(int channel, int stream) override;
    bool isStreamOpenable(int channel, int stream) override;
    KRetError resetConnectParam() override { return RetSuccess; }
    KRetError resetStreamParam(int, int) override { return RetSuccess; }
    KRetError setMediaDataTimeout(int, int, int) override { return RetSuccess; }

  private:
    static bool isTavoOpenable(KChannelStatus status);
    void record(const QString &call);

    ScriptedDeviceFarm *const farm_;
    const KLanP2PCmdProto proto_;
    mutable std::mutex callsMutex_;
    QStringList calls_;
    std::map<std::pair<int, int>, KChannelStatus> streams_;
};
