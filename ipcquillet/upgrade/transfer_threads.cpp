#include "transfer_threads.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <QHash>
#include <QThread>

namespace
{

struct Registry {
    std::mutex mutex;
    std::condition_variable emptied;
    QHash<QThread *, QString> threads; // to the device's serial number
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

void add(QThread *thread, const QString &sn)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.threads.insert(thread, sn);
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

QStringList unfinishedSerials()
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    QStringList serials = r.threads.values();
    serials.sort();
    return serials;
}

bool quitAndWait(int timeoutMs)
{
    Registry &r = registry();
    std::unique_lock<std::mutex> lock(r.mutex);
    // A thread object is deleted only after it has left the set, which
    // needs this mutex, so every pointer here is alive.
    for (auto it = r.threads.constBegin(); it != r.threads.constEnd(); ++it)
        it.key()->quit();
    return r.emptied.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&r] { return r.threads.isEmpty(); });
}

} // namespace TransferThreads
