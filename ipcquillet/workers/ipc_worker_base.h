#ifndef IPCQUILLET_IPC_WORKER_BASE_H
#define IPCQUILLET_IPC_WORKER_BASE_H
// Base of the two command workers: a table from command number to handler,
// and the dispatch slot that the hub's command signal reaches (queued, in the
// worker's thread). The base runs a handler at once in the worker's thread;
// the daemon worker hands it to its pool instead.

#include <functional>
#include <optional>

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QVariant>

#include "command_args.h"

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

    // Registers the handler of `Command`: its record (command_args.h) is
    // decoded from the three values and handed to `handle`; values that are
    // not the record are refused with an error log and -1.
    template <auto Command, typename Handle> void setRecordHandler(Handle handle)
    {
        setHandler(int(Command), [handle](const QVariant &arg1, const QVariant &arg2, const QVariant &arg3) {
            const std::optional<CommandArgs<Command>> args = commandArgsFromWire<Command>(arg1, arg2, arg3);
            if (!args) {
                logRefusedCommand(int(Command));
                return -1;
            }
            return handle(*args);
        });
    }

  private:
    static void logRefusedCommand(int cmd);

    const QByteArray id_;
    QHash<int, Handler> handlers_;
};

#endif
