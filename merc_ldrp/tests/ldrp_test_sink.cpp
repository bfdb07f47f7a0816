/*
 * Records what the library passes to its callbacks and lets a test read it or wait for it. The
 * static callbacks find the one sink through instance(), append under its mutex and then signal
 * the condition variable, on which the wait methods sleep until enough has arrived or time runs
 * out. Readers get copies, so they can go on while callbacks still add entries. Entries pile up
 * until reset(), so a test that counts deliveries has to reset first. The interface lookup stands
 * apart and keeps nothing in the sink.
 */
#include "ldrp_test_sink.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <netinet/in.h>

namespace ldrptest
{
namespace
{

// Copies the records and the body, so a test can inspect them after the callback has returned.
// Either record may be null and then stays zeroed.
Delivery makeDelivery(const merc_ldrp_addr_s *from, const char *body, uint32_t len, const merc_ldrp_addr_s *copy)
{
    Delivery d;
    if (from)
        d.from = *from;
    if (copy)
        d.copy = *copy;
    // Kept apart from the text, because a null body and an empty one both leave an empty string.
    d.bodyNull = body == nullptr;
    if (body)
        d.body.assign(body, len);
    return d;
}

} // namespace

Sink &Sink::instance()
{
    static Sink sink;
    return sink;
}

void Sink::reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    logs_.clear();
    searches_.clear();
    activations_.clear();
}

void Sink::log(uint8_t, const char *line)
{
    Sink &s = instance();
    {
        std::lock_guard<std::mutex> lock(s.mutex_);
        s.logs_.emplace_back(line);
    }
    // Signalled after the lock is released, so a woken waiter does not run straight into a held
    // mutex.
    s.changed_.notify_all();
}

void Sink::search(const merc_ldrp_addr_s *from, const char *body, uint32_t len, const merc_ldrp_addr_s *copy)
{
    Sink &s = instance();
    {
        std::lock_guard<std::mutex> lock(s.mutex_);
        s.searches_.push_back(makeDelivery(from, body, len, copy));
    }
    s.changed_.notify_all();
}

void Sink::activate(const merc_ldrp_addr_s *from, const char *body, uint32_t len, const merc_ldrp_addr_s *copy)
{
    Sink &s = instance();
    {
        std::lock_guard<std::mutex> lock(s.mutex_);
        s.activations_.push_back(makeDelivery(from, body, len, copy));
    }
    s.changed_.notify_all();
}

int32_t Sink::nicInfo(const char *iface, mer_nic_info_s *info)
{
    ifaddrs *list = nullptr;
    // Any of these failures leaves no list behind, so there is nothing to free.
    if (!iface || !info || getifaddrs(&list) != 0)
        return 103;
    bool found = false;
    // getifaddrs gives a separate entry for each address, so the walk goes on after a match to
    // collect both the IPv4 and the MAC address. With several IPv4 addresses the last one stays.
    for (ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || std::strcmp(entry->ifa_name, iface) != 0)
            continue;
        if (entry->ifa_addr->sa_family == AF_INET) {
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(entry->ifa_addr)->sin_addr, info->ip, sizeof info->ip);
            if (entry->ifa_netmask)
                inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(entry->ifa_netmask)->sin_addr, info->mask,
                          sizeof info->mask);
            found = true;
        } else if (entry->ifa_addr->sa_family == AF_PACKET) {
            const auto *link = reinterpret_cast<sockaddr_ll *>(entry->ifa_addr);
            if (link->sll_halen == 6)
                std::memcpy(info->mac, link->sll_addr, 6);
            // An interface without an IPv4 address counts as found too; its ip and mask are then
            // left as the caller had them.
            found = true;
        }
    }
    freeifaddrs(list);
    return found ? 100 : 103;
}

bool Sink::logContains(const std::string &text) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string &line : logs_)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

std::vector<std::string> Sink::logLines() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return logs_;
}

std::vector<Delivery> Sink::searches() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return searches_;
}

std::vector<Delivery> Sink::activations() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return activations_;
}

bool Sink::waitSearches(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The mutex is released while waiting, so callbacks can append. Entries that arrived before
    // the call count, and on timeout the result is the condition's last value.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return searches_.size() >= count; });
}

bool Sink::waitActivations(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return activations_.size() >= count; });
}

bool Sink::waitLog(const std::string &text, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (const std::string &line : logs_)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    });
}

} // namespace ldrptest
