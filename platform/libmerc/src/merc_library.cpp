/*
 * Keeps the process-wide set of connections and turns the opaque handles held by the application
 * back into Connection objects. One mutex guards the initialised flag, the callbacks and both
 * containers, and it is let go before anything that can block or reach application code, such as
 * opening, closing or logging. A connection sits in opening_ while its log-in runs, then in
 * connections_ until disconnect, release or a failed receiver start takes it out and closes it.
 */
#include "merc_library.h"

#include "exit/plat_exit.h"
#include "merc_connection.h"
#include "merc_log.h"
#include "merc_socket.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace merc
{

namespace
{

// The search stops at the array's end, so a field without a NUL is refused before anything reads
// it as a C string.
bool terminated(const char (&field)[MERC_TEXT_FIELD_SIZE])
{
    return std::memchr(field, '\0', MERC_TEXT_FIELD_SIZE) != nullptr;
}

uint64_t handleNumber(merc_handle_t handle)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
}

// Connections left open when the process ends are closed before its statics
// go: their receive threads call back into the program (log, frames, states)
// and would otherwise run on while the program's statics and this library's
// own state are destroyed.
void releaseAtExit()
{
    Library::instance().release();
}

} // namespace

Library &Library::instance()
{
    static Library library;
    return library;
}

int Library::init(const merc_init_param_s *param)
{
    if (param == nullptr)
        return MERC_RET_INVALID_PARAM;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (inited_)
            return MERC_RET_ALREADY_INITED;
        inited_ = true;
        callbacks_ = *param;
        setLogSink(param->log, param->log_level);
    }
    // Registered once per process, however often init and release alternate. After an ordinary
    // release the hook finds inited_ false and returns early.
    static std::once_flag exitHook;
    std::call_once(exitHook, [] { plat::runBeforeStaticDestruction(&releaseAtExit); });
    MERC_LOGI("merc library initialised, protocol 0x%x", unsigned(MERC_PROTOCOL_VERSION));
    return MERC_RET_OK;
}

int Library::release()
{
    std::map<uint64_t, std::shared_ptr<Connection>> connections;
    std::set<std::shared_ptr<Connection>> opening;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!inited_)
            return MERC_RET_NOT_INITED;
        inited_ = false;
        // Emptying the table under the lock leaves this call alone in charge of closing these
        // connections: a disconnect at the same moment no longer finds its handle.
        connections.swap(connections_);
        opening = opening_; // their merc_connect calls close them
    }
    for (const auto &conn : opening)
        conn->interrupt();
    // Closed without the mutex, because close ends the receive thread, and that thread may be
    // inside a callback that calls the library and needs the same mutex.
    for (auto &entry : connections)
        entry.second->close();
    MERC_LOGI("merc library released (%zu connections closed)", connections.size());
    // Comes last so that the line above still reaches the application's callback.
    setLogSink(nullptr, LogVerbose);
    return MERC_RET_OK;
}

int Library::connect(const merc_connect_param_s *param, merc_handle_t *handle)
{
    if (param == nullptr || handle == nullptr)
        return MERC_RET_INVALID_PARAM;
    *handle = nullptr;
    if (!terminated(param->ip) || !terminated(param->user) || !terminated(param->password))
        return MERC_RET_TOO_LONG;
    uint32_t address = 0;
    if (!net::parseIpv4(param->ip, address) || param->port < 0 || param->port > 65535)
        return MERC_RET_INVALID_PARAM;
    if (param->version > MERC_PROTOCOL_VERSION) {
        MERC_LOGE("device needs protocol 0x%x, this library speaks 0x%x", unsigned(param->version),
                  unsigned(MERC_PROTOCOL_VERSION));
        return MERC_RET_VERSION_MISMATCH;
    }
    std::shared_ptr<Connection> conn;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!inited_)
            return MERC_RET_NOT_INITED;
        try {
            conn = std::make_shared<Connection>(nextId_++, *param, callbacks_);
            // Entered before the blocking open() so that a release on another thread can find the
            // connection and interrupt it.
            opening_.insert(conn);
        } catch (const std::bad_alloc &) {
            return MERC_RET_NO_RESOURCE;
        }
    }
    int rc = conn->open();
    bool stillInited = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        opening_.erase(conn);
        // A release may have run while open() blocked, so the flag is read again under the lock
        // that also adds the entry. Otherwise a logged-in connection could enter the table after
        // release had emptied it.
        stillInited = inited_;
        if (rc == MERC_RET_OK && stillInited)
            connections_[conn->id()] = conn;
    }
    if (rc == MERC_RET_OK && !stillInited)
        rc = MERC_RET_INTERRUPTED;
    // The table entry exists before the receive thread starts, so a callback on that thread can
    // already look up its handle.
    if (rc == MERC_RET_OK)
        rc = conn->startReceiver();
    if (rc != MERC_RET_OK) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Erasing an id that was never added does nothing, so every failure can share this
            // path.
            connections_.erase(conn->id());
        }
        conn->close();
        return rc;
    }
    *handle = conn->handle();
    MERC_LOGI("connected %s:%d as %p", param->ip, int(param->port), *handle);
    return MERC_RET_OK;
}

int Library::disconnect(merc_handle_t handle)
{
    std::shared_ptr<Connection> conn;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!inited_)
            return MERC_RET_NOT_INITED;
        auto it = connections_.find(handleNumber(handle));
        if (it == connections_.end())
            return MERC_RET_INVALID_HANDLE;
        conn = std::move(it->second);
        connections_.erase(it);
    }
    conn->close();
    MERC_LOGI("disconnected %p", handle);
    return MERC_RET_OK;
}

std::shared_ptr<Connection> Library::find(merc_handle_t handle, int &result)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!inited_) {
        result = MERC_RET_NOT_INITED;
        return nullptr;
    }
    auto it = connections_.find(handleNumber(handle));
    if (it == connections_.end()) {
        result = MERC_RET_INVALID_HANDLE;
        return nullptr;
    }
    result = MERC_RET_OK;
    // The caller gets its own shared reference, so a disconnect on another thread cannot destroy
    // the object during the call.
    return it->second;
}

} // namespace merc
