#pragma once
// A scripted device implementation behind a KNetDevice, for the tests of the
// audio and video library: frames are fed into the device's own stream
// queues (KFrameHeader-framed, as the protocol callbacks queue them), the
// connection and stream states and the answers to media switching, key-frame
// requests and talk-back are scripted, and every such call is recorded.
//
// Threads: the test thread scripts and feeds; the stream threads call the
// device operations. Everything here is guarded by the fake's own mutex.

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include <QByteArray>
#include <QSharedPointer>

#include "device_abstract.h"
#include "device_operations_unsupported.h"
#include "knet_device.h"
#include "protocol_operations.h"

class FakeNetDevice : public DeviceOperationsUnsupported<DeviceAbstract>, public TavoStreamOperations
{
  public:
    struct MediaCall {
        int channel;
        int stream;
        bool enable;
        KRetError result;
    };

    // transport: 1 TAVO, 2 RTSP or 4 MERC streams (the search record's
    // protocol bits are set to match).
    FakeNetDevice(KTransportProtocol transport, int channelCount, int streamCount);

    // Puts a new fake behind a new KNetDevice handle.
    static QSharedPointer<KNetDevice> makeHandle(const QSharedPointer<FakeNetDevice> &fake);

    // ---- script ----
    void setConnected(bool connected);
    void setStreamStatusAnswer(KChannelStatus status);
    // Answers of the next enableMediaTransmit(..., true) calls, in order;
    // when none is queued a switch-on answers 0, or 14 when already on.
    void queueMediaOnResults(const std::vector<KRetError> &results);
    void setIFrameResult(KRetError result);
    void setStartTalkResult(KRetError result);

    // ---- feeding (frames reach a queue only while its media is on) ----
    void feedVideo(int channel, int stream, const QByteArray &data, bool key, uint32_t codec, uint32_t width,
                   uint32_t height, uint64_t timestampMs);
    // codec: 3 A-law, 4 u-law, 5 PCM; bitWidthCode 1 = 16 bits.
    void feedAudio(int channel, int stream, const QByteArray &data, uint32_t codec, uint64_t timestampMs);
    // Queues any record, whatever the media state.
    void feedRaw(int channel, int stream, const KFrameHeader &header, const QByteArray &payload);
    bool mediaOn(int channel, int stream) const;

    // ---- record ----
    std::vector<MediaCall> mediaCalls() const;
    int iFrameRequests() const;
    int statusPolls() const;
    QByteArray talkData() const;
    int talkStarts() const;

    // ---- device operations ----
    KRetError connect(int, int) override { return RetSuccess; }
    bool isConnectable() override { return true; }
    KRetError enableMediaTransmit(int channel, int stream, bool enable) override;
    KRetError requestVideoIFrame(int channel, int stream) override;
    KRetError startTalk(int channel) override;
    KRetError stopTalk(int channel) override;
    KRetError sendTalkData(int channel, char *data, int length) override;
    KRetError lanSetNetwork(const char *, const KNetPara &) override { return RetUnsupported; }
    KRetError lanSetFactoryTestMode(int) override { return RetUnsupported; }

    KRetError openStream(int, int, int) override { return RetSuccess; }
    void closeStream(int, int) override {}
    KChannelStatus getStreamStatus(int channel, int stream) override;
    bool isStreamOpenable(int, int) override { return true; }
    KRetError resetConnectParam() override { return RetSuccess; }
    KRetError resetStreamParam(int, int) override { return RetSuccess; }
    KRetError setMediaDataTimeout(int, int, int) override { return RetSuccess; }

  private:
    int indexOf(int channel, int stream) const { return stream + channel * perChannel_; }

    mutable std::mutex fakeMutex_;
    int perChannel_ = 2;
    KChannelStatus streamStatus_ = ChannelConnected;
    std::deque<KRetError> mediaOnResults_;
    KRetError iFrameResult_ = RetSuccess;
    KRetError startTalkResult_ = RetSuccess;
    std::vector<MediaCall> mediaCalls_;
    int iFrameRequests_ = 0;
    int statusPolls_ = 0;
    int talkStarts_ = 0;
    QByteArray talkData_;
};
