#include "ipc_event.h"

#include <mutex>

#include "ksdk_types.h"

IPCEvent *IPCEvent::Instance()
{
    // Never deleted: workers on other threads may still emit on it while
    // static objects are being destroyed at exit.
    static IPCEvent *const instance = [] {
        registerMetaTypes();
        return new IPCEvent;
    }();
    return instance;
}

IPCEvent::IPCEvent(QObject *parent) : QObject(parent)
{
    registerMetaTypes();
}

void IPCEvent::registerMetaTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        camwire::registerSdkMetaTypes();
        qRegisterMetaType<DaemonCommand>("DaemonCommand");
        qRegisterMetaType<SetupCommand>("SetupCommand");
    });
}
