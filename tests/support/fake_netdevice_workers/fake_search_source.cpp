/*
 * Plays a settable list of search records back as signals. A pass copies the list under the lock,
 * and a short-lived thread then stamps and emits the copy while the caller waits, so directly
 * connected slots run with the lock free and may call setAnswers().
 */
#include "fake_search_source.h"

#include <thread>

#include "tick/plat_tick.h"

void FakeSearchSource::setAnswers(const QList<KDevSrchUserData> &records)
{
    std::lock_guard<std::mutex> lock(mutex_);
    answers_ = records;
}

QList<KDevSrchUserData> FakeSearchSource::answers() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return answers_;
}

void FakeSearchSource::answerPass()
{
    ++passes_;
    emitFromThread(answers());
}

void FakeSearchSource::emitRecord(const KDevSrchUserData &record)
{
    emitFromThread({record});
}

void FakeSearchSource::emitFromThread(const QList<KDevSrchUserData> &records)
{
    // Joining the thread makes the call synchronous: directly connected slots have finished on
    // return, while queued ones still need their receiver's event loop.
    std::thread emitter([this, records] {
        for (KDevSrchUserData record : records) {
            // Zero means unstamped. The loop works on a copy, so stored answers stay unstamped and
            // get a fresh time in each pass.
            if (record.seenTick == 0)
                record.seenTick = plat::tickMs();
            emit sig_deviceSrched(record);
        }
    });
    emitter.join();
}

KDevSrchUserData FakeSearchSource::makeRecord(const QString &sn, const QString &address, int netProtocolSet,
                                              KLanP2PCmdProto cmdProtocol, int channels, int port)
{
    KDevSrchUserData record;
    camwire::setFieldText(record.SerialNo, sn.toLatin1().constData());
    camwire::setFieldText(record.Address, address.toLatin1().constData());
    camwire::setFieldText(record.DeviceModel, "IPC-TEST");
    camwire::setFieldText(record.SoftwareVersion, "V1.12.72");
    record.NetProtocolSet = netProtocolSet;
    record.cmdProtocol = cmdProtocol;
    record.ChannelNum = channels;
    record.StreamNumPerChannel = 2;
    record.StreamCount = channels * 2;
    record.devicePort = port;
    record.factoryTestMode = 1;
    return record;
}
