// Connecting where no route leads. The test process runs in a private network
// namespace that has only a loopback interface, so the attempt fails at once
// and nothing leaves the machine.
#include "merc.h"
#include "netns_isolation.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(MercUnreachable, NoRouteIsAFailedConnection)
{
    QUILLET_REQUIRE_NETNS();
    merc_init_param_s init{};
    init.log_level = 5;
    ASSERT_EQ(merc_init(&init), MERC_RET_OK);
    merc_connect_param_s p{};
    p.version = MERC_PROTOCOL_VERSION;
    std::strcpy(p.ip, "198.18.0.99");
    p.port = 34567;
    std::strcpy(p.user, "admin");
    std::strcpy(p.password, "s3cret");
    p.timeout = 2;
    merc_handle_t handle = nullptr;
    EXPECT_EQ(merc_connect(&p, &handle), MERC_RET_CONNECT_FAILED);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(merc_release(), MERC_RET_OK);
}
