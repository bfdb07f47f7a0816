/*
 * Maps command numbers to handlers and runs the match through the virtual runHandler, so a
 * subclass can change where it runs.
 */
#include "ipc_worker_base.h"

#include <QUuid>

#include "Logger.h"

LOG_CATEGORY("main")

IPCWorkerBase::IPCWorkerBase(QObject *parent) : QObject(parent), id_(QUuid::createUuid().toByteArray(QUuid::Id128)) {}

IPCWorkerBase::~IPCWorkerBase() = default;

void IPCWorkerBase::setHandler(int cmd, Handler handler)
{
    handlers_.insert(cmd, std::move(handler));
}

void IPCWorkerBase::handleCommand(int cmd, const QVariant &arg1, const QVariant &arg2, const QVariant &arg3)
{
    const auto it = handlers_.constFind(cmd);
    // An entry may hold an empty std::function; calling it would throw std::bad_function_call.
    if (it == handlers_.constEnd() || !*it)
        return;
    runHandler(*it, arg1, arg2, arg3);
}

void IPCWorkerBase::runHandler(const Handler &handler, const QVariant &arg1, const QVariant &arg2, const QVariant &arg3)
{
    handler(arg1, arg2, arg3);
}

void IPCWorkerBase::logRefusedCommand(int cmd)
{
    LOG_ERROR("(iwkb) command %d without its arguments", cmd);
}
