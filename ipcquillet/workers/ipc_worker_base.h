#ifndef IPCQUILLET_IPC_WORKER_BASE_H
#define IPCQUILLET_IPC_WORKER_BASE_H
// Base of the two command workers: a table from command number to handler,
// and the dispatch slot that the hub's command signal reaches (queued, in the
// worker's thread). The base runs a handler at once in the worker's thread;
// the daemon worker hands it to its pool instead.

#include <functional>

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QVariant>

class IPCWorkerBase : public QObject
{
    Q_OBJECT

  public:
    // Returns 0 on success, -1 on failure; nobody looks at the value.
    using Handler = std::function<int(const QVariant &, const QVariant &, const QVariant &)>;

    explicit IPCWorkerBase(QObject *parent = nullptr);
    ~IPCWorkerBase() override;

    // 32 hexadecimal digits, made once at construction; sent to cameras as
    // the identity of this program ("NvrMac").
    QByteArray id() const { return id_; }

    // Handlers are registered at construction, before any command arrives.
    void setHandler(int cmd, Handler handler);
    // The handler of a command, empty when there is none.
    Handler handler(int cmd) const { return handlers_.value(cmd); }

  public slots:
    // A command without a callable handler is ignored silently.
    void handleCommand(int cmd, const QVariant &arg1, const QVariant &arg2, const QVariant &arg3);

  protected:
    virtual void runHandler(const Handler &handler, const QVariant &arg1, const QVariant &arg2, const QVariant &arg3);

  private:
    const QByteArray id_;
    QHash<int, Handler> handlers_;
};

#endif
