// fleet_program_bench: the real program with a measuring user, for a fleet of
// simulated cameras (run_fleet_program.sh makes them and runs this inside the
// program's network namespace). Prints the time until every camera is
// connected, each mass re-addressing from Apply to every camera connected
// again at its new address against the lower bound the program's rules
// allow, the program's memory after each step and its idle CPU.
//
//   fleet_program_bench --cameras N --plan-base A.B.0.0 [--rounds R] [--batch B]
//                       [--idle-seconds S] [--settle-seconds S] [--wait-seconds S]
//
// Exit status 0 when every step passed and the program ended cleanly, 1
// when a step failed, 2 for bad usage.
#include <QApplication>

#include <cstdio>
#include <memory>

#include "fleet_road.h"
#include "frm_ipc_quillet.h"
#include "program_main.h"
#include "quihelper.h"
#include "setup_lifecycle.h"
#include "showcase_prompts.h"
#include "worker_lifecycle.h"

namespace
{

void usage(FILE *to)
{
    std::fprintf(to, "usage: fleet_program_bench --cameras N --plan-base A.B.0.0 [--rounds R] [--batch B]\n"
                     "                           [--idle-seconds S] [--settle-seconds S] [--wait-seconds S]\n"
                     "The plans of reconnect r take A.B.(10*r+1+b).1 on for batch b (B cameras each, at most\n"
                     "254, the room of one plan); defaults: 3 rounds, batches of 128, 10 s idle, 3 s settle,\n"
                     "180 s for each step.\n");
}

bool intValue(const QString &value, int low, int high, int &out)
{
    bool ok = false;
    const int parsed = value.toInt(&ok);
    if (!ok || parsed < low || parsed > high)
        return false;
    out = parsed;
    return true;
}

bool parse(int argc, char **argv, FleetOptions &options, int &exitCode)
{
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == "-h" || arg == "--help") {
            usage(stdout);
            exitCode = 0;
            return false;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "fleet_program_bench: %s needs a value\n", argv[i]);
            exitCode = 2;
            return false;
        }
        const QString value = QString::fromLocal8Bit(argv[++i]);
        bool ok = true;
        if (arg == "--cameras") {
            ok = intValue(value, 1, 1000, options.cameras);
        } else if (arg == "--plan-base") {
            ok = QUIHelper::isIP(value);
            options.planBase = QUIHelper::ipv4StringToInt(value) & 0xFFFF0000u;
            ok = ok && options.planBase != 0;
        } else if (arg == "--rounds") {
            ok = intValue(value, 1, 20, options.rounds);
        } else if (arg == "--batch") {
            ok = intValue(value, 1, 254, options.batchSize);
        } else if (arg == "--idle-seconds") {
            ok = intValue(value, 1, 600, options.idleSeconds);
        } else if (arg == "--settle-seconds") {
            ok = intValue(value, 0, 600, options.settleSeconds);
        } else if (arg == "--wait-seconds") {
            ok = intValue(value, 1, 3600, options.waitSeconds);
        } else {
            std::fprintf(stderr, "fleet_program_bench: unknown option %s\n", argv[i - 1]);
            exitCode = 2;
            return false;
        }
        if (!ok) {
            std::fprintf(stderr, "fleet_program_bench: bad value '%s' for %s\n", argv[i], argv[i - 1]);
            exitCode = 2;
            return false;
        }
    }
    if (options.cameras == 0 || options.planBase == 0) {
        usage(stderr);
        exitCode = 2;
        return false;
    }
    // The third byte of the last plan's start must stay a byte.
    const int batches = (options.cameras + options.batchSize - 1) / options.batchSize;
    if (10 * options.rounds + batches > 255) {
        std::fprintf(stderr, "fleet_program_bench: %d rounds of %d plans do not fit in A.B.x.0\n", options.rounds,
                     batches);
        exitCode = 2;
        return false;
    }
    return true;
}

} // namespace

// Qt's X11 platform keeps a D-Bus connection buffer for the life of the
// process; LeakSanitizer would report it at exit.
extern "C" __attribute__((visibility("default"), used)) const char *__lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

int main(int argc, char *argv[])
{
    FleetOptions options;
    options.sinceMain.start();
    int exitCode = 0;
    if (!parse(argc, argv, options, exitCode))
        return exitCode;
    registerSetupWorkerParts();
    registerDeviceWorkerParts();
    ShowcasePrompts prompts;
    MainWindowPrompts::install(&prompts);
    FrmIpcQuillet *window = nullptr;
    std::unique_ptr<FleetRoad> road;
    int loopResult = 1;
    bool passed = false;
    ProgramHooks hooks;
    hooks.makeMainWindow = [&window] {
        window = new FrmIpcQuillet;
        return window;
    };
    hooks.afterStart = [&] { road = std::make_unique<FleetRoad>(options, window, &prompts); };
    hooks.beforeExit = [&](int result) {
        passed = road && road->passed();
        road.reset();
        loopResult = result;
    };
    runProgram(argc, argv, hooks);
    MainWindowPrompts::install(nullptr);
    std::printf("fleet: the program ended with %d\n", loopResult);
    return passed && loopResult == 0 ? 0 : 1;
}
