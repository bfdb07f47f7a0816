#pragma once
// A scripted stand-in for the device library's LAN search: it answers every
// search pass with a settable list of records, emitted from a thread of its
// own as the library does, each stamped with the time it "arrived". Test
// thread sets the answers; sig_deviceSrched comes on the emitting thread.

#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <mutex>

#include "ksdk_types.h"

class FakeSearchSource : public QObject
{
    Q_OBJECT

  public:
    using QObject::QObject;

    // The records every later pass answers with.
    void setAnswers(const QList<KDevSrchUserData> &records);
    QList<KDevSrchUserData> answers() const;

    // Records are stamped with the time they are emitted unless they carry
    // a time already.
    // One pass: emits the answers, stamped, from another thread, and
    // returns once they are emitted.
    void answerPass();
    // Emits one record, stamped now, from another thread.
    void emitRecord(const KDevSrchUserData &record);
    int passes() const { return passes_; }

    // A search record as a camera of this kind would send it.
    static KDevSrchUserData makeRecord(const QString &sn, const QString &address, int netProtocolSet,
                                       KLanP2PCmdProto cmdProtocol, int channels = 1, int port = 0);

  signals:
    void sig_deviceSrched(const KDevSrchUserData &record);

  private:
    void emitFromThread(const QList<KDevSrchUserData> &records);

    mutable std::mutex mutex_;
    QList<KDevSrchUserData> answers_;
    std::atomic<int> passes_{0};
};
