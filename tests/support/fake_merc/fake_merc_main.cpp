// A fake MERC device on a loopback address, for trying the library by hand:
//   fake_merc_device [address] [port] [user] [password] [seconds]
// It serves until the given number of seconds (default 60) has passed.
#include "fake_merc_device.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char **argv)
{
    quillet::test::FakeMercDevice::Options options;
    if (argc > 1)
        options.address = argv[1];
    if (argc > 2)
        options.port = uint16_t(std::atoi(argv[2]));
    if (argc > 3)
        options.user = argv[3];
    if (argc > 4)
        options.password = argv[4];
    int seconds = argc > 5 ? std::atoi(argv[5]) : 60;
    if (seconds <= 0 || seconds > 3600)
        seconds = 60;
    quillet::test::FakeMercDevice device(options);
    std::string error;
    if (!device.start(&error)) {
        std::fprintf(stderr, "fake_merc_device: %s\n", error.c_str());
        return 1;
    }
    std::printf("fake MERC device on %s:%u for %d s\n", device.address().c_str(), unsigned(device.port()), seconds);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    device.stop();
    return 0;
}
