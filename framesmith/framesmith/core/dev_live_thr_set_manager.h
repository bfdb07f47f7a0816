#ifndef FRAMESMITH_DEV_LIVE_THR_SET_MANAGER_H
#define FRAMESMITH_DEV_LIVE_THR_SET_MANAGER_H
// The process-wide keeper of the devices' stream-thread sets, one per device
// object (keyed by the address the shared pointer holds). Look-up, creation
// and release are called from the widgets' thread and take the manager's
// mutex; stopping and joining a released set's threads runs in the manager's
// own thread (after start()), outside the mutex, so a widget never waits for
// a stream thread.
//
// Stop: stop() ends the manager thread; as it finishes it stops and joins
// every thread of every set still kept. From then on the manager refuses to
// block: a release that arrives later is carried out at once by the caller.

#include <atomic>

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QSharedPointer>
#include <QThread>

#include "dev_live_thr_set.h"
#include "framesmith_global.h"
#include "knet_device.h"

using PtrDevLiveThrSet = QSharedPointer<DevLiveThrSet>;
Q_DECLARE_METATYPE(PtrDevLiveThrSet)

class FRAMESMITH_EXPORT DevLiveThrSetManager : public QObject
{
    Q_OBJECT

  public:
    static DevLiveThrSetManager *Instance();
    ~DevLiveThrSetManager() override;

    bool start();
    void stop();
    bool isRunning() const;

    QSharedPointer<DevLiveThrSet> getVideoThreadSet(const QSharedPointer<KNetDevice> &dev);
    // A device that already has a live set gets that set back.
    QSharedPointer<DevLiveThrSet> newVideoThreadSet(const QSharedPointer<KNetDevice> &dev, KTransportProtocol protocol);
    void releaseVideoThreadSet(const QSharedPointer<KNetDevice> &dev);

  private slots:
    void slot_releaseVThreadSet(PtrDevLiveThrSet set);
    void slot_quitAllVideoThreadSets();

  private:
    DevLiveThrSetManager();

    mutable QMutex mutex;
    QHash<KNetDevice *, QSharedPointer<DevLiveThrSet>> liveSets;
    QSet<QSharedPointer<DevLiveThrSet>> allSets;
    QThread *managerThread = nullptr;
};

#endif
