#pragma once
// The library's process-wide state: initialisation, the callbacks, and the
// table of connections by handle number.
#include "merc.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace merc
{

class Connection;

class Library
{
  public:
    static Library &instance();

    int init(const merc_init_param_s *param);
    int release();
    int connect(const merc_connect_param_s *param, merc_handle_t *handle);
    int disconnect(merc_handle_t handle);
    // The connection behind a handle, kept alive while the caller uses it.
    std::shared_ptr<Connection> find(merc_handle_t handle, int &result);

  private:
    Library() = default;

    std::mutex mutex_;
    bool inited_ = false;
    merc_init_param_s callbacks_{};
    // Handle numbers only grow, across releases too, so a stale handle can
    // never name a newer connection.
    uint64_t nextId_ = 1;
    std::map<uint64_t, std::shared_ptr<Connection>> connections_;
    std::set<std::shared_ptr<Connection>> opening_;
};

} // namespace merc
