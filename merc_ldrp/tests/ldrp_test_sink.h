#pragma once
// Collects what the library hands to its callbacks (log lines, search
// replies, activation requests): the callbacks are plain function pointers,
// so one process-wide sink serves every test.
#include "merc_ldrp.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ldrptest
{

struct Delivery {
    merc_ldrp_addr_s from{};
    merc_ldrp_addr_s copy{};
    bool bodyNull = true;
    std::string body;
};

class Sink
{
  public:
    static Sink &instance();
    void reset();

    static void log(uint8_t level, const char *line);
    static void search(const merc_ldrp_addr_s *from, const char *body, uint32_t len, const merc_ldrp_addr_s *copy);
    static void activate(const merc_ldrp_addr_s *from, const char *body, uint32_t len, const merc_ldrp_addr_s *copy);
    // Looks the interface up in the calling thread's namespace.
    static int32_t nicInfo(const char *iface, mer_nic_info_s *info);

    bool logContains(const std::string &text) const;
    std::vector<std::string> logLines() const;
    std::vector<Delivery> searches() const;
    std::vector<Delivery> activations() const;
    bool waitSearches(size_t count, int timeoutMs) const;
    bool waitActivations(size_t count, int timeoutMs) const;
    bool waitLog(const std::string &text, int timeoutMs) const;

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> logs_;
    std::vector<Delivery> searches_;
    std::vector<Delivery> activations_;
};

inline merc_ldrp_ops_s sinkOps()
{
    return merc_ldrp_ops_s{&Sink::log, &Sink::search, &Sink::nicInfo};
}

} // namespace ldrptest
