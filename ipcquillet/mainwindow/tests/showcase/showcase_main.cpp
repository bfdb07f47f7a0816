// ipcquillet_showcase: the desktop program with a scripted user, for a
// machine without a display (scripts/desktop-demo.sh runs it under Xvfb) and
// for the end-to-end test. It runs the real program with its workers and
// goes along the installer's road (showcase_road.h), one screenshot per step
// into --out and one line per step, then closes the program.
//
//   ipcquillet_showcase --out DIR --journals DIR --firmware FILE.rom
//                       --start A.B.C.D --cameras N [--wait-seconds S]
//
// --journals holds SERIAL.log of each simulated camera the batch steps take
// (the cameras write them); --cameras counts every row that must connect.
// Exit status 0 when every step passed and the program ended cleanly, 1
// when a step failed, 2 for bad usage.
#include <QApplication>
#include <QFileInfo>

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "frm_ipc_quillet.h"
#include "program_main.h"
#include "quihelper.h"
#include "setup_lifecycle.h"
#include "showcase_prompts.h"
#include "showcase_road.h"
#include "worker_lifecycle.h"

namespace
{

void usage(FILE *to)
{
    std::fprintf(to, "usage: ipcquillet_showcase --out DIR --journals DIR --firmware FILE.rom --start A.B.C.D "
                     "--cameras N [--wait-seconds S]\n");
}

bool parse(int argc, char **argv, ShowcaseOptions &options, int &exitCode)
{
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == "-h" || arg == "--help") {
            usage(stdout);
            exitCode = 0;
            return false;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "ipcquillet_showcase: %s needs a value\n", argv[i]);
            exitCode = 2;
            return false;
        }
        const QString value = QString::fromLocal8Bit(argv[++i]);
        bool ok = true;
        if (arg == "--out") {
            options.out = value;
        } else if (arg == "--journals") {
            options.journals = value;
            ok = QFileInfo(value).isDir();
        } else if (arg == "--firmware") {
            options.firmware = value;
            ok = QFileInfo(value).isFile();
        } else if (arg == "--start") {
            ok = QUIHelper::isIP(value);
            options.start = QUIHelper::ipv4StringToInt(value);
        } else if (arg == "--cameras") {
            options.cameras = value.toInt(&ok);
            ok = ok && options.cameras >= 1 && options.cameras <= 250;
        } else if (arg == "--wait-seconds") {
            options.waitSeconds = value.toInt(&ok);
            ok = ok && options.waitSeconds >= 1 && options.waitSeconds <= 600;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "ipcquillet_showcase: bad value '%s' for %s\n", argv[i], argv[i - 1]);
            exitCode = 2;
            return false;
        }
    }
    if (options.out.isEmpty() || options.journals.isEmpty() || options.firmware.isEmpty() || options.start == 0 ||
        options.cameras == 0) {
        usage(stderr);
        exitCode = 2;
        return false;
    }
    return true;
}

// The GL driver that Qt's X11 platform loads through GLX is unloaded when
// the X connection closes, before LeakSanitizer checks at exit. What the
// driver keeps in its own globals for the life of the process then has
// nothing left pointing at it and is reported as a leak of no library
// ("<unknown module>"), now and then. Every library loaded when the run ends
// stays loaded until the process ends, so the check still sees the driver's
// globals, and a leak it does report names its library.
void keepLoadedLibrariesUntilExit()
{
    std::vector<std::string> paths;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] == '/')
                static_cast<std::vector<std::string> *>(data)->emplace_back(info->dlpi_name);
            return 0;
        },
        &paths);
    for (const std::string &path : paths)
        dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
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
    ShowcaseOptions options;
    int exitCode = 0;
    if (!parse(argc, argv, options, exitCode))
        return exitCode;
    registerSetupWorkerParts();
    registerDeviceWorkerParts();
    ShowcasePrompts prompts;
    MainWindowPrompts::install(&prompts);
    FrmIpcQuillet *window = nullptr;
    std::unique_ptr<ShowcaseRoad> road;
    int loopResult = 1;
    bool passed = false;
    ProgramHooks hooks;
    hooks.makeMainWindow = [&window] {
        window = new FrmIpcQuillet;
        return window;
    };
    hooks.afterStart = [&] { road = std::make_unique<ShowcaseRoad>(options, window, &prompts); };
    hooks.beforeExit = [&](int result) {
        keepLoadedLibrariesUntilExit();
        passed = road && road->passed();
        road.reset();
        loopResult = result;
    };
    runProgram(argc, argv, hooks);
    MainWindowPrompts::install(nullptr);
    std::printf("showcase: the program ended with %d\n", loopResult);
    return passed && loopResult == 0 ? 0 : 1;
}
