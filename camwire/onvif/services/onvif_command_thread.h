#ifndef CAMWIRE_ONVIF_COMMAND_THREAD_H
#define CAMWIRE_ONVIF_COMMAND_THREAD_H

// OnvifThread: the command queue of the ONVIF service layer. Callers queue a
// command by name for a device (append, any thread); the queue runs the
// commands one at a time through that device's OnvifDevice and reports
// results through signals.
//
// Threads: append may be called from any thread (the queue is guarded by a
// mutex). The polling thread (run) only posts `work`; `work`, and with it
// every device object and every SOAP exchange, runs in the thread the
// OnvifThread object belongs to, which must run a Qt event loop. Devices are
// made, used and deleted there only.
//
// One command at a time: a command waits for its answers in a local event
// loop, which also delivers queued calls, so a `work` may arrive while a
// command runs. The busy and posted flags change together under the mutex,
// and a `work` arriving while a command runs returns at once; the next
// command starts only after the running one has ended (a "remove" never
// deletes a device under a command that uses it).

#include <QImage>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariant>

#include <atomic>

#include "camwire_global.h"
#include "onvif_devicemgmt_types.h"
#include "onvif_query.h"

class OnvifDevice;

class CAMWIRE_EXPORT OnvifThread : public QThread
{
    Q_OBJECT

  public:
    explicit OnvifThread(QObject *parent = nullptr);
    ~OnvifThread() override;

    // The process's queue, made on first use and kept until the process ends.
    static OnvifThread *Instance();

    // The devices made so far, one per device service address (for tests and
    // diagnostics); call from the thread the queue belongs to.
    QList<OnvifDevice *> devices() const;
    // Commands waiting to run.
    int pendingCount() const;

  public slots:
    void append(const OnvifDeviceData &deviceData, const QString &cmd, const QVariant &data);
    void append(const OnvifDeviceData &deviceData, const QString &cmd);
    // Runs the first queued command, if any.
    void work();
    void stop();

  signals:
    void receiveImage(const QString &url, const QImage &image);
    void receiveEvent(const QString &url, const OnvifEventInfo &event);
    void receiveResult(const QString &url, const QString &cmd, const QVariant &data);

  protected:
    void run() override;

  private:
    struct Command {
        OnvifDeviceData deviceData;
        QString cmd;
        QVariant data;
    };

    OnvifDevice *deviceFor(const OnvifDeviceData &deviceData);
    void runCommand(OnvifDevice *device, const QString &cmd, const QVariantList &args);
    void removeDevice(OnvifDevice *device);

    // Guards the queue and the two flags after it.
    mutable QMutex mutex;
    std::atomic<bool> stopped{false};
    bool busy = false;
    bool workPosted = false;
    QList<Command> queue;
    // Touched only in the queue's own thread.
    QList<OnvifDevice *> deviceList;
};

#endif
