// Adapter table and change watch, run in the test's private namespace with
// interfaces the test makes itself.
#include "plat_net.h"

#include "netns_isolation.h"
#include "netns_peer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{

using quillet::test::NetnsPeer;

// Gives network byte order, the same as the address fields of NetAdapter, so the values compare
// directly. Text that does not parse gives 0.
uint32_t addressOf(const char *text)
{
    in_addr in{};
    inet_pton(AF_INET, text, &in);
    return in.s_addr;
}

// The result points into the list and is valid only as long as the list is alive and unchanged;
// null means no adapter has that name.
const plat::NetAdapter *find(const std::vector<plat::NetAdapter> &list, const std::string &name)
{
    for (const auto &adapter : list)
        if (adapter.name == name)
            return &adapter;
    return nullptr;
}

// Polls the adapter table until `done` holds, bounded.
template <typename Pred> bool eventually(Pred done)
{
    // At most 100 tries 20 ms apart, so about two seconds plus the time of the queries. A failed
    // query counts as not yet.
    for (int i = 0; i < 100; ++i) {
        std::vector<plat::NetAdapter> list;
        if (plat::listAdapters(list) && done(list))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Counts watch reports and lets a test wait for the next one.
class ChangeCounter
{
  public:
    // Runs on the watch's thread while the test thread reads the count, hence the mutex.
    void notify()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++count_;
        cond_.notify_all();
    }
    int count()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }
    // Compares with a count taken before the change, so a report that arrives before the wait
    // begins is not missed. Gives up with false after three seconds.
    bool waitBeyond(int seen)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return cond_.wait_for(lock, std::chrono::seconds(3), [&] { return count_ > seen; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable cond_;
    int count_ = 0;
};

TEST(PlatNet, OnlyLoopbackBeforeAnyInterfaceIsMade)
{
    QUILLET_REQUIRE_NETNS();
    std::vector<plat::NetAdapter> list;
    ASSERT_TRUE(plat::listAdapters(list));
    EXPECT_TRUE(list.empty());
    // Refills the same vector; listAdapters clears it first, so old entries cannot affect the size
    // check.
    ASSERT_TRUE(plat::listAdapters(list, true));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].loopback);
    EXPECT_EQ(list[0].address, addressOf("127.0.0.1"));
}

TEST(PlatNet, AdapterAppearsChangesAddressAndVanishes)
{
    QUILLET_REQUIRE_NETNS();
    // Declared before the watch, so the watch's destructor has joined its thread before the
    // counter goes away.
    ChangeCounter counter;
    plat::NetChangeWatch watch;
    ASSERT_TRUE(watch.start([&] { counter.notify(); }));
    // A second start is refused while the thread exists, and the first callback stays in place.
    EXPECT_FALSE(watch.start([] {}));

    std::string name;
    {
        // Taken before the interface is made, so that its notifications count as new.
        int seen = counter.count();
        NetnsPeer peer;
        ASSERT_TRUE(peer.ok()) << peer.error();
        name = peer.localInterface();
        EXPECT_TRUE(counter.waitBeyond(seen));

        std::vector<plat::NetAdapter> list;
        ASSERT_TRUE(plat::listAdapters(list));
        const plat::NetAdapter *adapter = find(list, name);
        ASSERT_NE(adapter, nullptr);
        EXPECT_EQ(adapter->address, addressOf("198.18.0.1"));
        EXPECT_EQ(adapter->netmask, addressOf("255.255.255.0"));
        EXPECT_EQ(adapter->broadcast, addressOf("198.18.0.255"));
        EXPECT_EQ(adapter->index, if_nametoindex(name.c_str()));
        EXPECT_TRUE(adapter->hasMac);
        EXPECT_TRUE(adapter->up);
        EXPECT_FALSE(adapter->loopback);
        EXPECT_EQ(plat::ipv4Text(adapter->address), "198.18.0.1");

        seen = counter.count();
        ASSERT_EQ(peer.ipLocal({"addr", "flush", "dev", name}), 0);
        ASSERT_EQ(peer.ipLocal({"addr", "add", "198.18.0.7/24", "dev", name}), 0);
        EXPECT_TRUE(counter.waitBeyond(seen));
        // Polled because the report may come from the flush alone, before the new address is in
        // the table.
        EXPECT_TRUE(eventually([&](const std::vector<plat::NetAdapter> &now) {
            const plat::NetAdapter *a = find(now, name);
            return a != nullptr && a->address == addressOf("198.18.0.7");
        }));
        seen = counter.count();
        ASSERT_EQ(peer.ipLocal({"link", "set", name, "down"}), 0);
        EXPECT_TRUE(counter.waitBeyond(seen));
        // The interface is still listed when down, since it keeps its IPv4 address; only its up
        // flag changes.
        EXPECT_TRUE(eventually([&](const std::vector<plat::NetAdapter> &now) {
            const plat::NetAdapter *a = find(now, name);
            return a != nullptr && !a->up;
        }));
        seen = counter.count();
        // Leaving the scope removes the namespace and with it the veth pair.
    }
    EXPECT_TRUE(eventually([&](const std::vector<plat::NetAdapter> &now) { return find(now, name) == nullptr; }));
    watch.stop();
    EXPECT_FALSE(watch.running());
    // At least one report each for the interface appearing, the address change and the link going
    // down. The watch raises its count before it calls back, so all three are already included.
    EXPECT_GE(watch.changeCount(), 3u);
}

// Without a running thread stop() returns at once, so it may be called before start() and
// repeatedly.
TEST(PlatNet, StopWithoutStartAndTwiceIsHarmless)
{
    plat::NetChangeWatch watch;
    watch.stop();
    // Start may fail where the notification socket cannot be opened; the last stop() must be
    // harmless either way.
    if (watch.start([] {}))
        watch.stop();
    watch.stop();
}

} // namespace
