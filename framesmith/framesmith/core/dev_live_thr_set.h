#ifndef FRAMESMITH_DEV_LIVE_THR_SET_H
#define FRAMESMITH_DEV_LIVE_THR_SET_H
// The live stream threads of one device: one thread object per device
// stream, of the kind the device's stream protocol needs, at index
// stream + streams-per-channel x channel. The manager makes and binds a set
// under its own mutex (widgets' thread), the widgets start, share and stop its
// threads, and the manager's thread quits, waits for and unbinds it.

#include <QMutex>
#include <QSharedPointer>
#include <QVector>

#include "abstract_video_thread.h"
#include "framesmith_global.h"
#include "knet_device.h"

class FRAMESMITH_EXPORT DevLiveThrSet
{
  public:
    DevLiveThrSet() = default;
    DevLiveThrSet(const DevLiveThrSet &) = delete;
    DevLiveThrSet &operator=(const DevLiveThrSet &) = delete;

    // 0, or -1 for a null device, a protocol other than the device's stream
    // protocol or a protocol without a thread kind.
    int bindDevice(const QSharedPointer<KNetDevice> &dev, KTransportProtocol protocol);
    // Lets every thread go of the device, then drops the device and threads.
    // Only after quit() and wait().
    void unbindDevice();

    QVector<QSharedPointer<AbstractVideoThread>> getChannelThreads() const;
    QSharedPointer<KNetDevice> getDevPtr() const;
    KTransportProtocol getProtocol() const { return protocol; }
    bool isOwned() const;
    int referenceCount() const;
    // Asks every thread to stop; does not wait.
    void quit();
    // Waits for every thread without limit; while the library is released,
    // a thread's blocking calls to a widget are dropped meanwhile.
    void wait();

  private:
    QSharedPointer<KNetDevice> device;
    KTransportProtocol protocol = TransportTavo;
    mutable QMutex mutex;
    QVector<QSharedPointer<AbstractVideoThread>> threads;
};

#endif
