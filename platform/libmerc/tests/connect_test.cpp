// Connecting to the fake device: log-in outcomes, refusals, time-outs and
// malformed answers during the log-in.
#include "fake_merc_device.h"
#include "merc_test_support.h"

#include <algorithm>
#include <memory>
#include <thread>

using namespace merc_test;
using quillet::test::FakeMercDevice;

namespace
{

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed start
// the device is still returned and the test goes on with the failure recorded.
std::unique_ptr<FakeMercDevice> startDevice(const FakeMercDevice::Options &options = {})
{
    auto device = std::make_unique<FakeMercDevice>(options);
    std::string error;
    EXPECT_TRUE(device->start(&error)) << error;
    return device;
}

// A loopback port with nothing listening: bound, never listened on.
class ClosedPort
{
  public:
    // The probe device is destroyed when the constructor ends, which leaves a port number that was
    // valid a moment ago and has no listener. The object keeps only the number, not a socket.
    ClosedPort()
    {
        FakeMercDevice probe;
        probe.start();
        port_ = probe.port();
    }
    int port() const { return port_; }

  private:
    int port_ = 0;
};

} // namespace

TEST_F(MercLibrary, ConnectLogsInAndDisconnectSaysGoodbye)
{
    Recorder rec;
    auto device = startDevice();
    // Locals are destroyed in reverse order, so the release runs first, then the device goes, then
    // the recorder. An early return from a failed ASSERT therefore cannot leave a connection
    // pointing at a dead recorder.
    ReleaseAtExit release;
    const merc_connect_param_s p = connectParam("127.0.0.1", device->port(), &rec);
    merc_handle_t handle = nullptr;
    ASSERT_EQ(merc_connect(&p, &handle), MERC_RET_OK);
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(device->waitLoggedIn(1, 2000));

    EXPECT_EQ(merc_disconnect(handle), MERC_RET_OK);
    // Waiting for the session to end on the device's side comes before reading byeCount, since the
    // device handles the goodbye on its own time.
    EXPECT_TRUE(device->waitOpenSessions(0, 2000));
    EXPECT_EQ(device->byeCount(), 1);
    EXPECT_EQ(merc_disconnect(handle), MERC_RET_INVALID_HANDLE) << "a handle dies with its connection";
    EXPECT_EQ(merc_reboot(handle, 0), MERC_RET_INVALID_HANDLE);
    EXPECT_TRUE(rec.events().empty()) << "no status callback follows a disconnect asked for";
}

// The second connection is opened only after the first has closed, the moment at which a freed
// handle value could be handed out again. The old handle must stay refused while the new one
// works.
TEST_F(MercLibrary, HandlesAreNeverReused)
{
    auto device = startDevice();
    const merc_connect_param_s p = connectParam("127.0.0.1", device->port(), nullptr);
    merc_handle_t first = nullptr;
    ASSERT_EQ(merc_connect(&p, &first), MERC_RET_OK);
    ASSERT_EQ(merc_disconnect(first), MERC_RET_OK);
    merc_handle_t second = nullptr;
    ASSERT_EQ(merc_connect(&p, &second), MERC_RET_OK);
    EXPECT_NE(first, second);
    EXPECT_EQ(merc_reboot(first, 0), MERC_RET_INVALID_HANDLE);
    EXPECT_EQ(merc_reboot(second, 0), MERC_RET_OK);
    EXPECT_EQ(merc_disconnect(second), MERC_RET_OK);
}

TEST_F(MercLibrary, LogInRefusals)
{
    struct Case {
        const char *name;
        const char *user;
        const char *password;
        int deviceAnswer;
        int expected;
    };
    // The first two rows send credentials other than admin and s3cret, so the refusal comes from
    // the log-in data. The other three send the right ones and get their refusal from the answer
    // set in loginResult, which merc_connect must return as it is.
    const Case cases[] = {
        {"wrong password", "admin", "wrong", 100, MERC_RET_AUTH_FAILED},
        {"wrong user", "guest", "s3cret", 100, MERC_RET_AUTH_FAILED},
        {"connection limit", "admin", "s3cret", MERC_RET_REFUSED, MERC_RET_REFUSED},
        {"upgrading", "admin", "s3cret", MERC_RET_DEVICE_UPGRADING, MERC_RET_DEVICE_UPGRADING},
        {"locked account", "admin", "s3cret", MERC_RET_USER_LOCKED, MERC_RET_USER_LOCKED},
    };
    for (const Case &c : cases) {
        FakeMercDevice::Options options;
        options.loginResult = c.deviceAnswer;
        // A new device for each row keeps the counts apart: loggedInCount has to be 0 for this
        // attempt alone.
        auto device = startDevice(options);
        const merc_connect_param_s p = connectParam("127.0.0.1", device->port(), nullptr, c.user, c.password);
        merc_handle_t handle = nullptr;
        EXPECT_EQ(merc_connect(&p, &handle), c.expected) << c.name;
        EXPECT_EQ(handle, nullptr) << c.name;
        EXPECT_EQ(device->loggedInCount(), 0) << c.name;
    }
}

TEST_F(MercLibrary, FaultyDevicesFailTheConnectionCleanly)
{
    struct Case {
        const char *name;
        FakeMercDevice::Failure failure;
        int expected;
    };
    // The rows separate two kinds of failure: an answer that arrives but is malformed is a
    // PROTOCOL_ERROR, while a stream that ends before a complete answer is PEER_CLOSED. Only the
    // silent device runs into the time-out.
    const Case cases[] = {
        {"silence", FakeMercDevice::Failure::Silence, MERC_RET_TIMEOUT},
        {"dropped on hello", FakeMercDevice::Failure::DropOnHello, MERC_RET_PEER_CLOSED},
        {"corrupt hello answer", FakeMercDevice::Failure::CorruptHello, MERC_RET_PROTOCOL_ERROR},
        {"oversized hello answer", FakeMercDevice::Failure::OversizedHello, MERC_RET_PROTOCOL_ERROR},
        {"truncated hello answer", FakeMercDevice::Failure::TruncatedHello, MERC_RET_PEER_CLOSED},
    };
    for (const Case &c : cases) {
        FakeMercDevice::Options options;
        options.failure = c.failure;
        auto device = startDevice(options);
        // The time-out is 1 second instead of the default 2, which bounds how long the silent row
        // holds up the test.
        const merc_connect_param_s p = connectParam("127.0.0.1", device->port(), nullptr, "admin", "s3cret", 1);
        merc_handle_t handle = nullptr;
        EXPECT_EQ(merc_connect(&p, &handle), c.expected) << c.name;
        EXPECT_EQ(handle, nullptr) << c.name;
    }
}

TEST_F(MercLibrary, NothingListeningIsAFailedConnection)
{
    ClosedPort closed;
    const merc_connect_param_s p = connectParam("127.0.0.1", closed.port(), nullptr);
    merc_handle_t handle = nullptr;
    EXPECT_EQ(merc_connect(&p, &handle), MERC_RET_CONNECT_FAILED);
    EXPECT_EQ(handle, nullptr);
}

TEST_F(MercLibrary, ReleaseEndsAConnectionAttemptInProgress)
{
    FakeMercDevice::Options options;
    options.failure = FakeMercDevice::Failure::Silence;
    auto device = startDevice(options);
    // With a 30 second time-out and a silent device, the attempt cannot end by itself within the
    // time this test needs, so the result must come from the release.
    const merc_connect_param_s p = connectParam("127.0.0.1", device->port(), nullptr, "admin", "s3cret", 30);
    // A plain int is enough: the thread writes it before it ends, and join orders that write
    // before the read below.
    int result = 0;
    std::thread connecting([&] {
        merc_handle_t handle = nullptr;
        result = merc_connect(&p, &handle);
    });
    // The release may only come once the device sees the session. Any earlier and merc_connect
    // might not have started, which would test a call on a released library instead of an
    // interrupted one.
    ASSERT_TRUE(device->waitOpenSessions(1, 5000));
    EXPECT_EQ(merc_release(), MERC_RET_OK);
    connecting.join(); // long before the 30 s time-out
    EXPECT_EQ(result, MERC_RET_INTERRUPTED);
}

TEST_F(MercLibrary, ManyConnectionsAtOnce)
{
    constexpr int kDevices = 4;
    constexpr int kPerDevice = 8;
    std::vector<std::unique_ptr<FakeMercDevice>> devices;
    for (int d = 0; d < kDevices; ++d) {
        FakeMercDevice::Options options;
        options.address = "127.0.0." + std::to_string(d + 2);
        devices.push_back(startDevice(options));
    }
    std::vector<std::thread> threads;
    // Both vectors get their full size of 4 * 8 = 32 before any thread starts. They never
    // reallocate, and each thread writes only the elements at its own index, so no lock is needed.
    std::vector<merc_handle_t> handles(kDevices * kPerDevice, nullptr);
    std::vector<int> results(handles.size(), 0);
    for (size_t i = 0; i < handles.size(); ++i) {
        // The index is captured by value because the loop changes i while the threads run;
        // everything else is shared by reference.
        threads.emplace_back([&, i] {
            // The remainder spreads the connections evenly: 0, 4, 8 and so on go to the first
            // device, 1, 5, 9 to the second, which makes 8 for each.
            const FakeMercDevice &device = *devices[i % kDevices];
            const merc_connect_param_s p = connectParam(device.address(), device.port(), nullptr);
            results[i] = merc_connect(&p, &handles[i]);
            // A reboot command right after the connect shows that the handle already works while
            // other threads are still connecting. Its result replaces the connect's, so one check
            // per index covers both.
            if (results[i] == MERC_RET_OK)
                results[i] = merc_reboot(handles[i], 0);
        });
    }
    for (auto &t : threads)
        t.join();
    for (size_t i = 0; i < handles.size(); ++i)
        EXPECT_EQ(results[i], MERC_RET_OK) << i;
    for (auto &device : devices)
        EXPECT_TRUE(device->waitLoggedIn(kPerDevice, 2000));
    // std::unique only finds neighbouring duplicates, so the handles are sorted first.
    std::sort(handles.begin(), handles.end());
    EXPECT_EQ(std::unique(handles.begin(), handles.end()), handles.end()) << "every handle is unique";
    // Half are closed one by one, the rest by the release.
    for (size_t i = 0; i < handles.size(); i += 2)
        EXPECT_EQ(merc_disconnect(handles[i]), MERC_RET_OK);
    // 16 of the 32 connections are still open here. The waits below show that the release closed
    // them and that no device keeps a session.
    EXPECT_EQ(merc_release(), MERC_RET_OK);
    for (auto &device : devices)
        EXPECT_TRUE(device->waitOpenSessions(0, 2000));
}

TEST_F(MercLibrary, PortZeroConnectsToTheDefaultPort)
{
    // A loopback address of this test's own, so the fixed port is free.
    FakeMercDevice::Options options;
    options.address = "127.61.0.9";
    options.port = MERC_DEFAULT_PORT;
    auto device = startDevice(options);
    // Port 0 goes into the record while the device listens on MERC_DEFAULT_PORT, so the log-in
    // succeeds only if the library substitutes that port.
    const merc_connect_param_s p = connectParam(options.address, 0, nullptr);
    merc_handle_t handle = nullptr;
    ASSERT_EQ(merc_connect(&p, &handle), MERC_RET_OK);
    EXPECT_TRUE(device->waitLoggedIn(1, 2000));
    EXPECT_EQ(merc_disconnect(handle), MERC_RET_OK);
}
