#include "transfer_threads.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <QSet>
#include <QThread>

namespace
{

struct Registry {
    std::mutex mutex;
    std::condition_variable emptied;
    QSet<QThread *> threads;
};

Registry &registry()
{
    // Device threads may still finish while statics go; never destroyed.
    static Registry *const instance = new Registry;
    return *instance;
}

} // namespace

namespace TransferThreads
{

void add(QThread *thread)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.threads.insert(thread);
}

void remove(QThread *thread)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.threads.remove(thread);
    if (r.threads.isEmpty())
        r.emptied.notify_all();
}

int count()
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.threads.size();
}

bool quitAndWait(int timeoutMs)
{
    Registry &r = registry();
    std::unique_lock<std::mutex> lock(r.mutex);
    // A thread object is deleted only after it has left the set, which
    // needs this mutex, so every pointer here is alive.
    for (QThread *thread : qAsConst(r.threads))
        thread->quit();
    return r.emptied.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&r] { return r.threads.isEmpty(); });
}

} // namespace TransferThreads
